#include "Common/LogCapture.h"
#include "Common/ScriptlessContent.h"
#include "Common/TemporaryFolder.h"
#include "Host/HostClock.h"
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
bool BuildContent(const std::string& content, const std::string& bundle)
{
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    DataBuildOptions options;
    options.contentFolder = content;
    options.bundleFolder = bundle;
    return BuildBundleData(options);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WriteFileBytes(path, text));
}

GameObject* FindGameObject(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(ClassID(GameObject), &objects);
    for (Object* object : objects)
        if (static_cast<GameObject*>(object)->GetName() == name)
            return static_cast<GameObject*>(object);
    return nullptr;
}
}

// Every setting described in the content reaches the manager read from "mainData", and
// the kit's settings reach the SDK as they are read.
TEST(PhysicsContent, EveryStoredSettingRoundTripsThroughTheDataBuilder)
{
    TemporaryFolder content, bundle;
    WriteText(content / "Bundle.json", R"({"globalManagers": "GlobalManagers.json", "levels": ["Level.json"]})");
    WriteText(content / "Level.json", R"({"objects": []})");
    std::string matrix = "[";
    for (int i = 0; i < 32; ++i)
        matrix += std::string(i ? ", " : "") + (i == 3 ? "4294967039" : i == 8 ? "4294967287" : "4294967295");
    matrix += "]";
    WriteText(content / "GlobalManagers.json",
              R"({"objects": [{"class": "PhysicsManager", "fields": {
                  "m_Gravity": [1, -4, 0.5], "m_BounceThreshold": 1.25, "m_SleepVelocity": 0.3,
                  "m_SleepAngularVelocity": 0.35, "m_MaxAngularVelocity": 11, "m_MinPenetrationForPenalty": 0.02,
                  "m_SolverIterationCount": 250, "m_RaycastsHitTriggers": false, "m_LayerCollisionMatrix": )" +
                  matrix + "}}]}");
    LogCapture log;
    ASSERT_TRUE(BuildContent(content.Path(), bundle.Path()));
    EXPECT_EQ(log.Count(), 0u) << log.Entries()[0].message;

    // The kit is up, as in the player when the global managers are loaded.
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(bundle / "Data/mainData", ResourceImageGroup(), 4096, 4, kNoTransferOptions));
    Object* object = nullptr;
    file.ReadObject(kPhysicsManagerIndex + 1, 0, kCreateDefault, false, object);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetClassID(), ClassID(PhysicsManager));
    PhysicsManager& manager = *static_cast<PhysicsManager*>(object);
    EXPECT_EQ(manager.GetGravity(), Vector3f(1, -4, 0.5f));
    EXPECT_FLOAT_EQ(manager.GetBounceThreshold(), 1.25f);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(NX_BOUNCE_THRESHOLD), -1.25f);
    EXPECT_FLOAT_EQ(manager.GetSleepVelocity(), 0.3f);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED), 0.09f);
    EXPECT_FLOAT_EQ(manager.GetSleepAngularVelocity(), 0.35f);
    EXPECT_FLOAT_EQ(manager.GetMaxAngularVelocity(), 11);
    EXPECT_FLOAT_EQ(manager.GetMinPenetrationForPenalty(), 0.02f);
    EXPECT_EQ(manager.GetSolverIterationCount(), 100);  // clamped on reading
    EXPECT_FALSE(manager.GetRaycastsHitTriggers());
    // Layers 3 and 8 do not collide; the rest do.
    EXPECT_EQ(manager.GetLayerCollisionMatrix()[3], 0xFFFFFFFFu & ~(1u << 8));
    EXPECT_EQ(manager.GetLayerCollisionMatrix()[8], 0xFFFFFFFFu & ~(1u << 3));
    EXPECT_EQ(manager.GetLayerCollisionMatrix()[0], 0xFFFFFFFFu);
    DestroySingleObject(object);
    // Back to the kit's defaults for the next test.
    GetPhysicsSDK()->setParameter(NX_BOUNCE_THRESHOLD, -2);
    GetPhysicsSDK()->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.15f * 0.15f);
    GetPhysicsSDK()->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.14f * 0.14f);
    GetPhysicsSDK()->setParameter(NX_MAX_ANGULAR_VELOCITY, 7);
}

namespace
{
// The player started as the shell starts it (no window, the frame clock moved by hand
// 1/30 s a frame) on content built by the data builder; torn down at the end of the scope.
class PlayerOnContent
{
public:
    // The default content, without its script fields (nothing here runs a script). Given
    // files (name and text), they are written into its level folder, and its ".json" ones
    // replace its levels.
    explicit PlayerOnContent(const std::vector<std::pair<std::string, std::string>>& levelFiles = {})
        : m_Home("TOLVU_HOME", m_HomeFolder.Path().c_str())
    {
        const std::string copy = CopyContentWithoutScriptFields(TOLVU_CONTENT_DIR, m_Content.Path());
        if (!levelFiles.empty())
        {
            std::string list;
            for (const auto& file : levelFiles)
            {
                WriteText(copy + "/Levels/" + file.first, file.second);
                if (std::filesystem::path(file.first).extension() == ".json")
                    list += std::string(list.empty() ? "" : ", ") + "\"Levels/" + file.first + "\"";
            }
            WriteText(copy + "/Bundle.json", R"({"globalManagers": "GlobalManagers.json", "levels": [)" + list +
                                                 R"(], "defaultResources": "DefaultResources.json"})");
        }
        {
            LogCapture log;
            m_Built = BuildContent(copy, m_Bundle.Path());
        }
        HostUseVirtualClock(HostAbsoluteTime());
        ResetPlayerHooks();
        ResetPlayerLoopState();
        ResetEngineGraphicsInitialized();
        Object::ClearClassRegistry();
        InstallEngineHooks();
        m_Started = m_Built && PlayerInitEngineNoGraphics(m_Bundle / "Data", m_Bundle.Path()) &&
                    PlayerInitEngineGraphics();
        if (m_Started)
            PlayerLoadFirstLevel();
    }
    ~PlayerOnContent()
    {
        DeletePreloadManager();
        DestroyAllObjects();
        delete GetPersistentManagerPtr();
        ResetLoadedLevelState(-1);
        SetCurrentDirectory("");
        ResetPlayerHooks();
        ResetPlayerLoopState();
        HostSetClockSource(nullptr);
    }
    bool Started() const { return m_Started; }
    void Frames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            HostAdvanceVirtualTime(HostSecondsToNanoseconds(1.0 / 30));
            PlayerLoop(false, true);
        }
    }

private:
    TemporaryFolder m_Bundle, m_HomeFolder, m_Content;
    ScopedEnvironment m_Home;
    bool m_Built = false, m_Started = false;
};
}

// The default content's box falls in the fixed steps, its transform follows its body, and
// it comes to rest on the ground.
TEST(PhysicsContent, TheDefaultContentsFallingBoxFallsInThePlayerLoop)
{
    PlayerOnContent player;
    LogCapture log;
    ASSERT_TRUE(player.Started());

    ASSERT_NE(GetPhysicsManagerPtr(), nullptr);
    GameObject* box = FindGameObject("Falling Box");
    ASSERT_NE(box, nullptr);
    Transform& transform = *box->QueryComponent<Transform>();
    Rigidbody& body = *box->QueryComponent<Rigidbody>();
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_FLOAT_EQ(transform.GetPosition().y, 6);

    float previous = transform.GetPosition().y;
    int fell = 0;
    for (int frame = 0; frame < 15; ++frame)
    {
        player.Frames(1);
        const float y = transform.GetPosition().y;
        fell += y < previous ? 1 : 0;
        previous = y;
        EXPECT_NEAR(y, body.GetActor()->getGlobalPosition().y, 1e-5) << frame;
    }
    // Half a second of frames: the box has fallen for most of them and about g t^2 / 2.
    EXPECT_GE(fell, 12);
    EXPECT_LT(transform.GetPosition().y, 6 - 0.5f);
    // Three more seconds: it lies on the ground, whose top is at y = 0.5.
    player.Frames(90);
    EXPECT_NEAR(transform.GetPosition().y, 1.0f, 0.02f);
    EXPECT_EQ(log.Count(), 0u) << log.Entries()[0].message;
}

// A floor quad written as an OBJ file and built by the data builder into a mesh, under a mesh
// collider: a sphere of radius 0.5 dropped on it from y = 2 comes to rest at its radius above
// it, as a second one does on a box floor whose top is at y = 0 beside it.
TEST(PhysicsContent, ASphereRestsOnATriangleMeshFloorBuiltFromAnObjFileAsOnABoxFloor)
{
    // Counter-clockwise seen from above in the file's right-handed axes: the face looks up.
    const std::string floor = "v -10 0 -10\nv -10 0 10\nv 10 0 10\nv 10 0 -10\nf 1 2 3 4\n";
    const std::string level = R"({"objects": [
        {"id": "Mesh Floor", "class": "GameObject", "fields": {"m_Name": "Mesh Floor", "m_IsActive": 1,
         "m_Component": [[4, {"ref": "Mesh Floor/Transform"}], [64, {"ref": "Mesh Floor/Collider"}]]}},
        {"id": "Mesh Floor/Transform", "class": "Transform", "fields": {"m_GameObject": {"ref": "Mesh Floor"}}},
        {"id": "Mesh Floor/Collider", "class": "MeshCollider",
         "fields": {"m_GameObject": {"ref": "Mesh Floor"}, "m_Mesh": {"ref": "Floor Mesh"}}},
        {"id": "Box Floor", "class": "GameObject", "fields": {"m_Name": "Box Floor", "m_IsActive": 1,
         "m_Component": [[4, {"ref": "Box Floor/Transform"}], [65, {"ref": "Box Floor/Collider"}]]}},
        {"id": "Box Floor/Transform", "class": "Transform",
         "fields": {"m_GameObject": {"ref": "Box Floor"}, "m_LocalPosition": [40, -0.5, 0], "m_LocalScale": [20, 1, 20]}},
        {"id": "Box Floor/Collider", "class": "BoxCollider",
         "fields": {"m_GameObject": {"ref": "Box Floor"}, "m_Size": [1, 1, 1], "m_Center": [0, 0, 0]}},
        {"id": "On Mesh", "class": "GameObject", "fields": {"m_Name": "On Mesh", "m_IsActive": 1,
         "m_Component": [[4, {"ref": "On Mesh/Transform"}], [135, {"ref": "On Mesh/Collider"}],
                         [54, {"ref": "On Mesh/Body"}]]}},
        {"id": "On Mesh/Transform", "class": "Transform",
         "fields": {"m_GameObject": {"ref": "On Mesh"}, "m_LocalPosition": [2, 2, 3]}},
        {"id": "On Mesh/Collider", "class": "SphereCollider",
         "fields": {"m_GameObject": {"ref": "On Mesh"}, "m_Radius": 0.5, "m_Center": [0, 0, 0]}},
        {"id": "On Mesh/Body", "class": "Rigidbody", "fields": {"m_GameObject": {"ref": "On Mesh"}}},
        {"id": "On Box", "class": "GameObject", "fields": {"m_Name": "On Box", "m_IsActive": 1,
         "m_Component": [[4, {"ref": "On Box/Transform"}], [135, {"ref": "On Box/Collider"}],
                         [54, {"ref": "On Box/Body"}]]}},
        {"id": "On Box/Transform", "class": "Transform",
         "fields": {"m_GameObject": {"ref": "On Box"}, "m_LocalPosition": [42, 2, 3]}},
        {"id": "On Box/Collider", "class": "SphereCollider",
         "fields": {"m_GameObject": {"ref": "On Box"}, "m_Radius": 0.5, "m_Center": [0, 0, 0]}},
        {"id": "On Box/Body", "class": "Rigidbody", "fields": {"m_GameObject": {"ref": "On Box"}}}
      ],
      "assets": [{"id": "Floor Mesh", "class": "Mesh", "geometry": "Floor.obj", "fields": {"m_Name": "Floor"}}]})";
    PlayerOnContent player({{"Floor.obj", floor}, {"Drop.json", level}});
    LogCapture log;
    ASSERT_TRUE(player.Started());
    GameObject* onMesh = FindGameObject("On Mesh");
    GameObject* onBox = FindGameObject("On Box");
    ASSERT_NE(onMesh, nullptr);
    ASSERT_NE(onBox, nullptr);
    GameObject* meshFloor = FindGameObject("Mesh Floor");
    ASSERT_NE(meshFloor, nullptr);
    MeshCollider* collider = meshFloor->QueryComponent<MeshCollider>();
    ASSERT_NE(collider, nullptr);
    ASSERT_NE(collider->GetKitShape(), nullptr);
    EXPECT_NE(collider->GetKitShape()->isTriangleMesh(), nullptr);
    // Five seconds: a fall of 1.5 takes about 0.55 s, the rest settles it.
    player.Frames(150);
    const float meshY = onMesh->QueryComponent<Transform>()->GetPosition().y;
    const float boxY = onBox->QueryComponent<Transform>()->GetPosition().y;
    EXPECT_NEAR(meshY, 0.5f, 1e-3);
    EXPECT_NEAR(boxY, 0.5f, 1e-3);
    EXPECT_NEAR(meshY, boxY, 1e-3);
    // It lies where it fell: the floor pushed it straight up.
    EXPECT_NEAR(onMesh->QueryComponent<Transform>()->GetPosition().x, 2, 1e-3);
    EXPECT_EQ(log.Count(), 0u) << log.Entries()[0].message;
}

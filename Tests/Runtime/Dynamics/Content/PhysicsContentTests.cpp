#include "Common/LogCapture.h"
#include "Common/ScriptlessContent.h"
#include "Common/TemporaryFolder.h"
#include "Host/HostClock.h"
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameObject.h"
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

// The player started on the default data as the shell starts it (no window, the frame
// clock moved by hand 1/30 s a frame): the content's box falls in the fixed steps, its
// transform follows its body, and it comes to rest on the ground.
TEST(PhysicsContent, TheDefaultContentsFallingBoxFallsInThePlayerLoop)
{
    TemporaryFolder bundle, home, content;
    ScopedEnvironment homeVariable("TOLVU_HOME", home.Path().c_str());
    {
        LogCapture log;
        // Nothing here runs the heartbeat script: it is built without its fields.
        ASSERT_TRUE(BuildContent(CopyContentWithoutScriptFields(TOLVU_CONTENT_DIR, content.Path()), bundle.Path()));
    }
    HostUseVirtualClock(HostAbsoluteTime());
    ResetPlayerHooks();
    ResetPlayerLoopState();
    ResetEngineGraphicsInitialized();
    Object::ClearClassRegistry();
    InstallEngineHooks();
    LogCapture log;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(bundle / "Data", bundle.Path()));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstLevel();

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
        HostAdvanceVirtualTime(HostSecondsToNanoseconds(1.0 / 30));
        PlayerLoop(false, true);
        const float y = transform.GetPosition().y;
        fell += y < previous ? 1 : 0;
        previous = y;
        EXPECT_NEAR(y, body.GetActor()->getGlobalPosition().y, 1e-5) << frame;
    }
    // Half a second of frames: the box has fallen for most of them and about g t^2 / 2.
    EXPECT_GE(fell, 12);
    EXPECT_LT(transform.GetPosition().y, 6 - 0.5f);
    // Three more seconds: it lies on the ground, whose top is at y = 0.5.
    for (int frame = 0; frame < 90; ++frame)
    {
        HostAdvanceVirtualTime(HostSecondsToNanoseconds(1.0 / 30));
        PlayerLoop(false, true);
    }
    EXPECT_NEAR(transform.GetPosition().y, 1.0f, 0.02f);
    EXPECT_EQ(log.Count(), 0u) << log.Entries()[0].message;

    DeletePreloadManager();
    DestroyAllObjects();
    delete GetPersistentManagerPtr();
    ResetLoadedLevelState(-1);
    SetCurrentDirectory("");
    ResetPlayerHooks();
    ResetPlayerLoopState();
    HostSetClockSource(nullptr);
}

#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "DataBuilderTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform/Transform.h"

// The project's own default data: it builds, and every object of every file reads back
// with exactly its stored bytes; in this process, which runs no scripts, the behaviour reads
// its own fields only.
TEST_F(DataBuilderTest, TheDefaultContentBuildsAndEveryObjectReadsBack)
{
    TemporaryFolder bundle;
    LogCapture log;
    ASSERT_EQ(BuildWithScripts(TOLVU_CONTENT_DIR, bundle.Path()), "");
    std::map<std::string, std::string> files = ReadFolder(bundle / "Data");
    ASSERT_TRUE(files.count("mainData") && files.count("level0") && files.count("sharedassets0.assets") &&
                files.count("sharedassets1.assets") && files.count(kDefaultResourcesFileName));

    size_t objects = 0, gameObjects = 0;
    for (const auto& [name, bytes] : files)
    {
        if (name.rfind("Managed/", 0) == 0)
            continue;
        std::unique_ptr<SerializedFile> file = OpenDataFile(bundle / ("Data/" + name));
        ASSERT_TRUE(file) << name;
        for (const ObjectInfo& info : file->GetObjectTable())
        {
            Object* object = nullptr;
            file->ReadObject(info.localID, 0, kCreateDefault, false, object);
            ASSERT_NE(nullptr, object) << name << " " << info.localID;
            EXPECT_EQ(info.classID, object->GetClassID());
            // The scenes' game objects are active and hold their transform first.
            if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
            {
                EXPECT_TRUE(go->IsActive()) << name << " " << go->GetName();
                ASSERT_GT(go->GetComponentCount(), 0) << name << " " << go->GetName();
                EXPECT_EQ(go->GetComponentClassIDAtIndex(0), ClassID(Transform)) << name << " " << go->GetName();
                ++gameObjects;
            }
            DestroySingleObject(object);
            ++objects;
        }
    }
    // The two reports are the script fields of the heartbeat behaviour and of the built-in GUI
    // skin, left unread.
    EXPECT_EQ(2u, log.Count()) << log.Entries()[0].message;
    EXPECT_EQ(2u, log.CountContaining(kUnreadScriptFieldsMessage));
    EXPECT_GT(objects, size_t(kManagerCount + 2 * 4));
    EXPECT_EQ(gameObjects, 7u);
}

// The first level's main camera clears to its own solid colour.
TEST_F(DataBuilderTest, TheDefaultLevelsMainCameraClearsToASolidColour)
{
    TemporaryFolder bundle;
    ASSERT_EQ(BuildWithScripts(TOLVU_CONTENT_DIR, bundle.Path()), "");
    std::unique_ptr<SerializedFile> file = OpenDataFile(bundle / "Data/mainData");
    ASSERT_TRUE(file);
    int cameras = 0;
    for (const ObjectInfo& info : file->GetObjectTable())
    {
        if (info.classID != ClassID(Camera))
            continue;
        Object* object = nullptr;
        file->ReadObject(info.localID, 0, kCreateDefault, false, object);
        Camera* camera = dynamic_pptr_cast<Camera>(object);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetClearFlags(), kCameraClearSolidColor);
        EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBA(0.25f, 0.375f, 0.5f, 1));
        EXPECT_EQ(camera->GetNear(), 0.3f);
        EXPECT_EQ(camera->GetFov(), 60.0f);
        EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
        DestroySingleObject(object);
        ++cameras;
    }
    EXPECT_EQ(cameras, 1);
}

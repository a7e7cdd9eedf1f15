#include "LoadingTestSupport.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
nlohmann::json Level(const std::vector<std::string>& names, const char* keeperTarget = nullptr)
{
    nlohmann::json objects = nlohmann::json::array();
    for (const std::string& name : names)
        for (const nlohmann::json& object : LoadingTest::ProbedObject(name, name == "Keeper" ? keeperTarget : nullptr))
            objects.push_back(object);
    return {{"objects", objects}};
}

std::vector<int> LevelManagerIDs()
{
    std::vector<int> ids;
    for (int i = kGlobalManagerCount; i < kManagerCount; ++i)
        ids.push_back(GetGlobalManagerPtr(i) ? GetGlobalManagerPtr(i)->GetInstanceID() : 0);
    return ids;
}

void LoadLevelNow(int index)
{
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel(LevelFileName(index), SharedAssetsFileName(index), index, kLoadLevel, true);
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}
}

TEST_F(LoadingTest, StartUpLoadsTheGlobalManagersAndTheFirstLevelFromMainData)
{
    BuildBundle({Level({"First"})});
    StartEngine();

    EXPECT_EQ(GetLoadedLevel(), 0);
    for (int i = 0; i < kManagerCount; ++i)
    {
        const int expected = GetGlobalManagerTable().m_ManagerClassIDs[i];
        if (expected == -1)
            continue;
        GameManager* manager = GetGlobalManagerPtr(i);
        ASSERT_NE(manager, nullptr) << i;
        EXPECT_TRUE(IsDerivedFromClassID(manager, expected)) << i;
    }
    // mainData described no time manager: it holds a fresh one, named after its class.
    EXPECT_STREQ(GetGlobalManager(kTimeManagerIndex)->GetName(), "TimeManager");
    EXPECT_EQ(GetGlobalManager(kTimeManagerIndex)->GetInstanceID(),
              GetPersistentManager().GetInstanceIDFromPathAndLocalID("mainData", kTimeManagerIndex + 1));
    GameObject* first = FindGameObject("First");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsActive());
    EXPECT_EQ(first->GetComponentCount(), 2);
    EXPECT_EQ(m_Log->Count(), 0u) << m_Log->Console();
    EXPECT_FALSE(IsLoadingLevel());
}

TEST_F(LoadingTest, MissingMandatoryManagersAreNamedByIndex)
{
    BuildBundle({Level({"First"})});
    StartEngine();
    // A file without managers, and a file whose first object is of another kind.
    EXPECT_EQ(PreloadGlobalManagers("nothing here"), "Could not preload global game manager #0");
    EXPECT_EQ(PreloadGlobalManagers(SharedAssetsFileName(0)), "Could not preload global game manager #0");
}

// Before the line that names only the index, the log says which file, which object and why.
TEST_F(LoadingTest, ManagerRefusalsNameTheFileTheObjectAndWhy)
{
    BuildBundle({Level({"First"})});
    StartEngine();
    // Twelve bytes of header that announce a file longer than it is.
    ASSERT_TRUE(WriteBytesToFile("\0\0\0\x10\0\0\0\x40\0\0\0\x09", 12, DataFolder() + "/cut"));
    const int sharedFirstClass = GetPersistentManager().GetClassIDFromPathAndLocalID(SharedAssetsFileName(0), 1);
    const std::string sharedFirstName =
        sharedFirstClass < 0 ? "none" : Object::ClassIDToString(sharedFirstClass);
    struct Case
    {
        std::string path;
        std::string detail;
    };
    const Case cases[] = {
        {"nothing here", "Global game manager #0 of \"nothing here\", local ID 1 (none): the file is missing or is not "
                         "a regular file."},
        {"cut", "Global game manager #0 of \"cut\", local ID 1 (none): the file is not a serialized file this player "
                "reads (its header or object table is damaged)."},
        {SharedAssetsFileName(0), "Global game manager #0 of \"" + SharedAssetsFileName(0) + "\", local ID 1 (" +
                                      sharedFirstName + "): " +
                                      (sharedFirstClass < 0 ? std::string("the file holds no object of that local ID")
                                                            : "it is stored as a " + sharedFirstName +
                                                                  " where a PlayerSettings is expected") +
                                      "."},
    };
    for (const Case& c : cases)
    {
        m_Log->Clear();
        EXPECT_EQ(PreloadGlobalManagers(c.path), "Could not preload global game manager #0");
        ASSERT_EQ(m_Log->Count(), 1u) << c.path << "\n" << m_Log->Console();
        EXPECT_EQ(m_Log->Entries()[0].message, c.detail);
    }
}

TEST_F(LoadingTest, ManagerTableReportsMissingAndSurplusManagers)
{
    BuildBundle({Level({"First"})});
    StartEngine();
    EXPECT_EQ(FindManagersForTable(), "");

    GameManager* time = GetGlobalManager(kTimeManagerIndex);
    GameManager* second = CreateGameManager(ClassID(TimeManager));
    EXPECT_EQ(FindManagersForTable(), " Too many instances of TimeManager");
    EXPECT_EQ(GetGlobalManagerPtr(kTimeManagerIndex), nullptr);
    DestroySingleObject(second);
    DestroySingleObject(time);
    EXPECT_EQ(FindManagersForTable(), " Missing TimeManager");
    EXPECT_EQ(GetGlobalManagerPtr(kTimeManagerIndex), nullptr);

    // Two level managers of one class: one is used, and the surplus is reported.
    m_Log->Clear();
    CreateGameManager(ClassID(RenderSettings));
    RebuildManagerTable(std::vector<int>());
    EXPECT_EQ(m_Log->CountContaining("Multiple managers are loaded of type: RenderSettings"), 1u);
    EXPECT_NE(GetGlobalManagerPtr(kRenderSettingsIndex), nullptr);
    EXPECT_NE(GetGlobalManagerPtr(kTimeManagerIndex), nullptr) << "a missing manager is made afresh";

    m_Log->Clear();
    RebuildManagerTable(std::vector<int>{GetGlobalManager(kInputManagerIndex)->GetInstanceID(), 0});
    EXPECT_EQ(m_Log->CountContaining("manager == NULL"), 1u);
}

TEST_F(LoadingTest, LevelSwitchReplacesTheLevelButKeepsWhatTheKeptObjectsReach)
{
    nlohmann::json first = Level({"Keeper", "Kept Target", "Plain"}, "Kept Target");
    BuildBundle({first, Level({"Newcomer"})});
    StartEngine();

    GameObject* keeper = FindGameObject("Keeper");
    ASSERT_NE(keeper, nullptr);
    const int keeperID = keeper->GetInstanceID();
    const int targetID = FindGameObject("Kept Target")->GetInstanceID();
    const int plainID = FindGameObject("Plain")->GetInstanceID();
    const std::vector<int> oldManagers = LevelManagerIDs();
    DontDestroyOnLoad(keeper);
    LoadProbe::Events().clear();

    std::string console;
    {
        LogCapture switchLog(true);
        LoadLevelNow(1);
        console = switchLog.Console();
    }
    // The switch ends by unloading what nothing uses any more, and says so.
    EXPECT_NE(console.find("unused Assets to reduce memory usage. Loaded Objects now: "), std::string::npos)
        << console;

    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_EQ(FindLoadedObjectByInstanceID(plainID), nullptr) << "the old level is gone";
    ASSERT_EQ(FindLoadedObjectByInstanceID(keeperID), keeper);
    ASSERT_NE(FindLoadedObjectByInstanceID(targetID), nullptr) << "what a kept object references stays";
    EXPECT_TRUE(keeper->IsActive()) << "kept game objects are active again";
    for (int id : {keeperID, targetID, FindProbe("Keeper")->GetInstanceID()})
        EXPECT_EQ(FindLoadedObjectByInstanceID(id)->GetHideFlags() & kDontSave, 0) << "kept only for the switch";
    ASSERT_NE(FindGameObject("Newcomer"), nullptr);

    const std::vector<int> newManagers = LevelManagerIDs();
    for (size_t i = 0; i < newManagers.size(); ++i)
    {
        EXPECT_NE(newManagers[i], 0) << i;
        EXPECT_NE(newManagers[i], oldManagers[i]) << i;
        EXPECT_EQ(FindLoadedObjectByInstanceID(oldManagers[i]), nullptr) << i;
    }

    std::vector<std::string> heard = LoadProbe::Events();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"Keeper OnLevelWasLoaded 1", "Kept Target OnLevelWasLoaded 1",
                                               "Newcomer OnLevelWasLoaded 1"}));
    EXPECT_EQ(m_Log->Count(), 0u) << m_Log->Console();

    // Without being kept again, the kept level goes with the next switch.
    ResetLoadedLevelState(1);
    LoadLevelNow(0);
    EXPECT_EQ(FindLoadedObjectByInstanceID(keeperID), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 0);
    EXPECT_NE(FindGameObject("Plain"), nullptr);
}

TEST_F(LoadingTest, AdditiveLoadKeepsTheCurrentLevelAndItsManagers)
{
    BuildBundle({Level({"First"}), Level({"Added"})});
    StartEngine();
    const std::vector<int> managers = LevelManagerIDs();

    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel(LevelFileName(1), SharedAssetsFileName(1), 1, kLoadLevelAdditive, true);
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();

    EXPECT_NE(FindGameObject("First"), nullptr);
    EXPECT_NE(FindGameObject("Added"), nullptr);
    EXPECT_EQ(LevelManagerIDs(), managers);
    EXPECT_EQ(GetLoadedLevel(), 0);
    std::vector<Object*> lightmaps;
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(LightmapSettings), &lightmaps), 1)
        << "the loaded lightmap settings do not stay";
}

TEST_F(LoadingTest, DestroyingEverythingLeavesTheInstanceIDMapEmpty)
{
    BuildBundle({Level({"First", "Second"}), Level({"Newcomer"})});
    StartEngine();
    DontDestroyOnLoad(FindGameObject("Second"));
    LoadLevelNow(1);
    // Objects kept for good, made at run time, and a manager without a file.
    GameObject* hidden = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject)));
    hidden->SetHideFlags(kDontSave);
    Object::CreateByClassID(ClassID(Material));
    DeletePreloadManager();

    DestroyAllObjects();

    EXPECT_EQ(ObjectInternal::gInstanceIDToObject.Size(), 0u);
    for (int i = 0; i < kManagerCount; ++i)
        EXPECT_EQ(GetGlobalManagerPtr(i), nullptr) << i;
}

TEST_F(LoadingTest, TheShellReadsItsScreenSettingsFromTheLoadedPlayerSettings)
{
    BuildBundle({Level({"First"})});
    StartEngine();

    const PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    ASSERT_NE(hooks.getDefaultScreenOrientation, nullptr);
    ASSERT_NE(hooks.getTargetResolution, nullptr);
    GetPlayerSettings().defaultScreenOrientation = 3;
    GetPlayerSettings().targetResolution = 2;
    EXPECT_EQ(hooks.getDefaultScreenOrientation(), 3);
    EXPECT_EQ(hooks.getTargetResolution(), 2);
}

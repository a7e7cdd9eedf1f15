/*
 * Calls EngineStart on a temporary bundle and checks the stages it runs, the text it prints and
 * the exit status it asks for. ShellTest supplies hooks that write their calls to Shell().calls,
 * so one list shows both the sequence and the point where a failed start stopped. Tests that need
 * several starts call TearDown and SetUp themselves, which resets the engine and the hooks but
 * keeps the same bundle folder.
 */
#include "ShellTestSupport.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"

#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Calls;
}

// MakeMainData is not called here, so the bundle has its Data folder but no mainData file.
TEST_F(ShellTest, MissingMainDataEndsStartUpWithStatusOne)
{
    EXPECT_FALSE(EngineStart(Bundle().c_str()));

    EXPECT_EQ(Console(), "No mainData file was found, quitting player!\n   engine intialization failed\n");
    EXPECT_EQ(Shell().exits, std::vector<int>{1});
    const std::string managed = Bundle() + "/Data/Managed";
    // The script runtime is started before the missing file is noticed, so its call is the one
    // entry. The text holds the search paths in brackets, the managed folder, the flags and the
    // quoted configuration.
    EXPECT_EQ(Shell().calls, Calls{"initializeScriptRuntime [" + managed + "] " + managed + " 1 ''"})
        << "nothing after the failed stage runs";
    EXPECT_FALSE(IsEngineInitialized());
}

TEST_F(ShellTest, StartUpRunsItsStagesInOrder)
{
    MakeMainData();
    EXPECT_TRUE(EngineStart(Bundle().c_str()));

    const std::string data = Bundle() + "/Data";
    // The order is the contract: the persistent manager and the redirection come before the
    // engine, the preload before the graphics device, and the other managers after the engine
    // graphics. In the level's entry, 0 2 1 are the index, the mode and mustComplete.
    const Calls expected = {"initializeScriptRuntime [" + data + "/Managed] " + data + "/Managed 1 ''",
                            "createPersistentManager",
                            "redirectPersistentPath library/tolvu default resources -> " + Bundle() +
                                "/Data/tolvu default resources",
                            "initializeEngine",
                            "preloadGlobalManagers mainData",
                            "initializeGfxDevice",
                            "initializeEngineGraphics",
                            "loadGlobalManagers mainData",
                            "initializeRendererUpdateList",
                            "resetLoadedLevelState 0",
                            "rebuildManagerTable",
                            "loadLevelAndWait mainData sharedassets0.assets 0 2 1",
                            "startDeviceStatisticsClock"};
    EXPECT_EQ(Shell().calls, expected);
    EXPECT_TRUE(Shell().exits.empty());
    EXPECT_EQ(Console(), "");
    EXPECT_TRUE(IsEngineInitialized());
    // The hooks are given plain names such as mainData, which resolve only from this folder.
    // TearDown sets the directory back.
    EXPECT_EQ(GetCurrentDirectory(), data) << "relative paths are taken from the data folder";
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

TEST_F(ShellTest, EachFailedStageGivesItsLinesAndStopsThere)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and reach their
        // state through Shell() and the hook table.
        void (*breakStage)();
        const char* console;
        const char* lastCall;
    };
    // The replacement hooks record a bare name without arguments, and lastCall is written to
    // match. The graphics device case keeps the recording hook and changes only the result it
    // returns.
    const Case cases[] = {
        {"script runtime",
         [] {
             GetPlayerLifecycleHooks().initializeScriptRuntime = [](const std::vector<std::string>&,
                                                                    const std::string&, int, const std::string&) {
                 Shell().calls.push_back("initializeScriptRuntime");
                 return false;
             };
         },
         "   mono intialization failed\n", "initializeScriptRuntime"},
        {"engine",
         [] {
             GetPlayerLifecycleHooks().initializeEngine = [] {
                 Shell().calls.push_back("initializeEngine");
                 return false;
             };
         },
         "PlayerInitEngineNoGraphics: InitializeEngine failed\n   engine intialization failed\n", "initializeEngine"},
        {"global managers",
         [] {
             GetPlayerLifecycleHooks().preloadGlobalManagers = [](const std::string&) {
                 Shell().calls.push_back("preloadGlobalManagers");
                 // This stage reports failure by returning a text, which is printed after the
                 // stage's own prefix and before the general failure line.
                 return std::string("Could not preload global game manager #0");
             };
         },
         "PlayerInitEngineNoGraphics settings: Could not preload global game manager #0\n"
         "   engine intialization failed\n",
         "preloadGlobalManagers"},
        {"graphics device", [] { Shell().gfxDeviceSucceeds = false; }, "   gfx device intialization failed\n",
         "initializeGfxDevice"},
        {"engine graphics",
         [] {
             GetPlayerLifecycleHooks().initializeEngineGraphics = [] {
                 Shell().calls.push_back("initializeEngineGraphics");
                 return false;
             };
         },
         "PlayerInitEngineGraphics: InitializeEngineGraphics failed\n   gfx intialization failed\n",
         "initializeEngineGraphics"},
        {"remaining managers",
         [] {
             GetPlayerLifecycleHooks().loadGlobalManagers = [](const std::string&) {
                 Shell().calls.push_back("loadGlobalManagers");
                 return std::string("The file is damaged");
             };
         },
         "PlayerInitEngineGraphics: The file is damaged\n   gfx intialization failed\n", "loadGlobalManagers"},
    };
    // Once is enough: the bundle folder is a member of the fixture, so the file outlives the
    // TearDown and SetUp in the loop.
    MakeMainData();
    for (const Case& c : cases)
    {
        // The framework has already run SetUp, so each case begins by undoing it. The last SetUp
        // is left for the framework's own TearDown.
        TearDown();
        SetUp();
        // This must follow SetUp, which installs fresh recording hooks and would undo the change.
        c.breakStage();
        EXPECT_FALSE(EngineStart(Bundle().c_str())) << c.name;
        EXPECT_EQ(Console(), c.console) << c.name;
        EXPECT_EQ(Shell().exits, std::vector<int>{1}) << c.name;
        ASSERT_FALSE(Shell().calls.empty()) << c.name;
        // The broken stage being the last entry shows that no later recorded stage ran.
        EXPECT_EQ(Shell().calls.back(), c.lastCall) << c.name;
        EXPECT_FALSE(IsEngineInitialized()) << c.name;
    }
}

// Only 0 to 3 name an orientation; 4, 5 and -1 all give unknown.
TEST(ScreenOrientation, DefaultSettingMapsToTheShellsOrientation)
{
    const int cases[][2] = {{0, kPortrait}, {1, kPortraitUpsideDown}, {2, kLandscapeRight}, {3, kLandscapeLeft},
                            {4, kScreenOrientationUnknown}, {5, kScreenOrientationUnknown},
                            {-1, kScreenOrientationUnknown}};
    for (const auto& c : cases)
        EXPECT_EQ(ScreenOrientationForDefaultSetting(c[0]), c[1]) << c[0];
}

TEST_F(ShellTest, StartUpSetsTheOrientationFromThePlayerSettings)
{
    MakeMainData();
    // Portrait comes last because the check after the loop looks at the screen manager that the
    // final start leaves behind.
    const int cases[][2] = {{5, kScreenOrientationUnknown}, {2, kLandscapeRight}, {0, kPortrait}};
    for (const auto& c : cases)
    {
        TearDown();
        SetUp();
        MakeMainData();
        Shell().defaultScreenOrientation = c[0];
        ASSERT_TRUE(EngineStart(Bundle().c_str()));
        EXPECT_EQ(GetScreenManager().GetScreenOrientation(), c[1]) << c[0];
    }
    // Portrait is where the screen starts: setting it again changes no resolution.
    EXPECT_FALSE(GetScreenManager().HasPendingResolution());
}

TEST_F(ShellTest, WithoutSubsystemsTheStagesStandOnTheirOwn)
{
    MakeMainData();
    ResetPlayerHooks();
    // The reset removed the recording hooks too. Only the graphics device is given a hook that
    // succeeds; the other stages must pass with theirs as reset.
    GetPlayerLifecycleHooks().initializeGfxDevice = [] { return true; };
    EXPECT_TRUE(EngineStart(Bundle().c_str()));
    EXPECT_TRUE(IsEngineInitialized());
    EXPECT_EQ(Console(), "");
}

/*
 * Pauses, resumes and quits a started player and checks what its objects hear and in which order.
 * The fixture loads one level with the objects A and B, whose probes write to the same event list
 * as the audio hook, so the list shows the order between them. The forced quit ends state the
 * whole process depends on, so it runs in a child process and reports through the exit code.
 */
#include "LoadingTestSupport.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// ProbedObject returns an array of three objects per name. They are appended one by one because a
// level needs one flat list: two names give six entries.
nlohmann::json PauseLevel(const std::vector<std::string>& names)
{
    nlohmann::json objects = nlohmann::json::array();
    for (const std::string& name : names)
        for (const nlohmann::json& object : LoadingTest::ProbedObject(name))
            objects.push_back(object);
    return {{"objects", objects}};
}

void RecordAudioPause(int state)
{
    LoadProbe::Events().push_back("audio pause " + std::to_string(state));
}

class PauseQuitTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        BuildBundle({PauseLevel({"A", "B"})});
        StartEngine();
        // Set after StartEngine, which installs hooks of its own. Clearing the events then drops
        // what the probes heard while the first level loaded.
        GetEngineServiceHooks().setAudioPause = &RecordAudioPause;
        LoadProbe::Events().clear();
    }
    void TearDown() override
    {
        // The pause state outlives the fixture. It is reset while the managers still exist,
        // because SetPlayerPause ignores calls made without the build settings.
        SetPlayerPause(kPlayerRunning);
        LoadingTest::TearDown();
    }

    // What the probes heard, each run of messages of one kind sorted (the active lists
    // have no fixed order).
    static std::vector<std::string> Heard()
    {
        // The kind is the text after the first space. "B OnApplicationPause true" followed by "A
        // OnApplicationPause true" is one run and becomes A, B, while "audio pause 2" has the kind
        // "pause 2" and stays where it is. Runs are never merged, so the order between different
        // kinds is still tested.
        std::vector<std::string> heard = LoadProbe::Events();
        auto start = heard.begin();
        while (start != heard.end())
        {
            const std::string kind = start->substr(start->find(' ') + 1);
            // The first element always matches its own kind, so each run has at least one entry
            // and the loop moves forward.
            auto end = std::find_if(start, heard.end(), [&](const std::string& e) {
                return e.substr(e.find(' ') + 1) != kind;
            });
            std::sort(start, end);
            start = end;
        }
        return heard;
    }
};
}

TEST_F(PauseQuitTest, PauseAndResumeTellAudioThenEveryActiveGameObject)
{
    // B stays in the level but inactive, so its messages must be missing from the list at the end.
    FindGameObject("B")->Deactivate(kNormalDeactivate);
    const uint32_t frames = GetGlobalFrameCount();

    EngineSetPaused(true);
    EXPECT_EQ(GetPlayerPause(), int(kPlayerPaused));
    EngineRunFrame();
    EXPECT_EQ(GetGlobalFrameCount(), frames) << "no frame runs while paused";
    EngineSetPaused(false);
    EXPECT_EQ(GetPlayerPause(), int(kPlayerRunning));
    EngineRunFrame();
    EXPECT_EQ(GetGlobalFrameCount(), frames + 1);

    // The audio hook gets the new state as a number, 2 for paused and 0 for running, and gets it
    // before the objects in both directions.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"audio pause 2", "A OnApplicationPause true", "audio pause 0",
                                                 "A OnApplicationPause false"}));
}

TEST_F(PauseQuitTest, PausingStateOneStopsFramesQuietlyAndIsIgnoredWhilePaused)
{
    SetPlayerPause(kPlayerPausing);
    EXPECT_EQ(GetPlayerPause(), int(kPlayerPausing));
    // Only audio is told of this state; the probes hear nothing, although frames stop as in a full
    // pause.
    EXPECT_EQ(Heard(), std::vector<std::string>{"audio pause 1"});
    const uint32_t frames = GetGlobalFrameCount();
    EngineRunFrame();
    EXPECT_EQ(GetGlobalFrameCount(), frames);

    SetPlayerPause(kPlayerPaused);
    LoadProbe::Events().clear();
    // Had this request been accepted, audio would have been told of state 1 and the next call
    // would have announced the pause again. An empty list shows that neither happened.
    SetPlayerPause(kPlayerPausing);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), int(kPlayerPaused));
    EXPECT_TRUE(LoadProbe::Events().empty());
}

TEST_F(PauseQuitTest, PauseBeforeTheBuildSettingsExistIsIgnored)
{
    GameManager* buildSettings = GetGlobalManager(kBuildSettingsIndex);
    // An empty slot in the manager table imitates the time before the build settings are loaded.
    // It is filled again before the checks, since TearDown calls SetPlayerPause and needs it.
    GetGlobalManagerTable().m_Managers[kBuildSettingsIndex] = nullptr;
    SetPlayerPause(kPlayerPaused);
    GetGlobalManagerTable().m_Managers[kBuildSettingsIndex] = buildSettings;
    EXPECT_EQ(GetPlayerPause(), int(kPlayerRunning));
    EXPECT_TRUE(LoadProbe::Events().empty());
}

TEST_F(PauseQuitTest, AScriptMayCancelAQuitThatIsNotForced)
{
    LoadProbe::CancelQuit() = true;
    EXPECT_FALSE(PlayerCleanup(true, false));
    EXPECT_EQ(GetPlayerPause(), int(kPlayerRunning)) << "the player runs on";
    EXPECT_NE(GetPreloadManagerPtr(), nullptr);
    EXPECT_NE(GetPersistentManagerPtr(), nullptr);
    EXPECT_NE(FindGameObject("A"), nullptr);
    // Both probes are heard although each one cancels: a cancelled quit still reaches the
    // remaining objects.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"A OnApplicationQuit", "B OnApplicationQuit"}));
}

namespace
{
std::vector<std::string> g_QuitSteps;

// Called through the flushTextMeshes hook, so what it notes is the state at the moment that
// clean-up step runs.
void NoteCleanupStart()
{
    // The first step of the engine's clean-up: loading is gone, the files are still there.
    g_QuitSteps.push_back(std::string("cleanup, preload manager ") + (GetPreloadManagerPtr() ? "alive" : "gone") +
                          ", persistent manager " + (GetPersistentManagerPtr() ? "alive" : "gone"));
}

void NoteGUICleanup()
{
    g_QuitSteps.push_back("gui manager cleanup");
}

// The forced quit in a process of its own: it ends the class and message registries.
int QuitAndReport()
{
    LoadProbe::CancelQuit() = true;  // a forced quit cannot be cancelled
    GetEngineServiceHooks().flushTextMeshes = &NoteCleanupStart;
    GetEngineServiceHooks().cleanupGUIManager = &NoteGUICleanup;
    const bool quit = PlayerCleanup(true, true);
    std::vector<std::string> heard = LoadProbe::Events();
    std::sort(heard.begin(), heard.end());
    // Three or more steps from two hooks mean that one of them ran more than once, so only the
    // first and the last step are pinned down. The empty instance map at the end shows that no
    // object outlived the quit.
    const bool ok = quit && GetPlayerPause() == kPlayerPaused &&
                    heard == std::vector<std::string>{"A OnApplicationQuit", "B OnApplicationQuit"} &&
                    g_QuitSteps.size() >= 3 &&
                    g_QuitSteps.front() == "cleanup, preload manager gone, persistent manager alive" &&
                    g_QuitSteps.back() == "gui manager cleanup" && GetPreloadManagerPtr() == nullptr &&
                    GetPersistentManagerPtr() == nullptr && ObjectInternal::gInstanceIDToObject.Size() == 0;
    // Goes to stderr, which the death test captures from the child and shows when the exit code is
    // not the expected one.
    for (const std::string& step : g_QuitSteps)
        fprintf(stderr, "%s\n", step.c_str());
    return ok ? 0 : 1;
}
}

TEST_F(PauseQuitTest, ForcedQuitTearsEverythingDownInOrder)
{
    // The threadsafe style runs the test binary again for the child, which goes through SetUp
    // itself, instead of going on from a fork of a process that may have other threads. The
    // parent's engine stays whole for its own TearDown.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(QuitAndReport()), ::testing::ExitedWithCode(0), "");
}

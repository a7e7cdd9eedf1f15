// The player's own messages reach scripts with their arguments: the level switch a script asks
// for, the application pausing and resuming around a resign, and the quit at the end.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

TEST(PlayerRunMessages, LevelLoadPauseAndQuitReachScriptsWithTheirArguments)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Messages/Levels", {"MessagesFirst.json", "MessagesSecond.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::filesystem::path input = bundle.Root() / "input.txt";
    std::ofstream(input) << "6 resign-active\n8 become-active\n";
    const CommandRun run = bundle.Run(12, "--input '" + input.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;

    // The listener, kept across the switch, and the level's own behaviour both hear the load
    // of level 1; pausing sends true, resuming false; terminating the run sends the quit.
    EXPECT_EQ(FindInOrder(run.output, {"MessagesListener loads level 1", "MessagesListener OnLevelWasLoaded 1",
                                       "MessagesListener OnApplicationPause True",
                                       "MessagesListener OnApplicationPause False", "MessagesListener OnApplicationQuit"}),
              "")
        << run.output;
    EXPECT_EQ(FindInOrder(run.output, {"MessagesArrival OnLevelWasLoaded 1", "MessagesArrival OnApplicationPause True",
                                       "MessagesArrival OnApplicationPause False", "MessagesArrival OnApplicationQuit"}),
              "")
        << run.output;
    for (const char* once : {"OnLevelWasLoaded 1", "OnApplicationPause True", "OnApplicationPause False",
                             "OnApplicationQuit"})
        EXPECT_EQ(CountOccurrences(run.output, std::string("MessagesListener ") + once), 1u) << once;
    // The layer change stays with the engine's components; nothing in the run sends a focus change.
    EXPECT_EQ(CountOccurrences(run.output, "OnLayersChanged"), 0u);
    EXPECT_EQ(CountOccurrences(run.output, "OnApplicationFocus"), 0u);
}

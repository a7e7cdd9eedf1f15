// A script coroutine that yields an asynchronous level load resumes once the level is loaded,
// in the same frame in every headless run.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>

TEST(PlayerRunWeb, ACoroutineYieldingLoadLevelAsyncResumesWhenTheLevelIsLoaded)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Web/Levels", {"WebLoader.json", "WebLoaded.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    // The script quits once resumed; the frame count only bounds the run.
    const CommandRun run = bundle.Run(200000);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;
    // Before the wait the first level is the scene; after it, the loaded one, and the
    // operation is complete.
    EXPECT_EQ("", FindInOrder(run.output, {"WebLevelLoader waits: done False, level 0, marker False",
                                           "WebLevelLoader resumed: done True, progress 1, level 1, marker True, frames waited True"}))
        << run.output;
    EXPECT_EQ(1u, CountOccurrences(run.output, "WebLevelLoader resumed"));
    // Headless, the load asked for in frame 0's Start ends in frame 1, however far the loading
    // thread got by then: the coroutine resumes there, after one Update, in every run.
    for (int again = 0; again < 3; ++again)
    {
        const CommandRun next = again == 0 ? run : bundle.Run(200000);
        EXPECT_EQ(1u, CountOccurrences(next.output, "WebLevelLoader resumed: done True, progress 1, level 1, marker "
                                                    "True, frames waited True (1)\n"))
            << next.output;
    }
}

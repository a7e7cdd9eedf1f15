// C# scripts in a test level walk a character controller into a wall and read a wheel's
// ground in the real player.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// The walker (radius 0.3, skin 0.08) starts at x = 0 and moves 0.25 a frame towards a wall
// whose face is at x = 1.5: four free moves to x = 1, then each move stops 0.38 short of the
// face, at 1.12, touches a side and tells the script's handler about the wall. The car, a
// body of mass 2 on one wheel 0.5 below it (radius 0.3, travel 0.4, spring 200), rests with
// its spring compressed by m g / k = 0.0981: at 0.5 + 0.3 + 0.4 - 0.0981 = 1.1019, with the
// floor under the wheel carrying the weight, 19.62.
TEST(PlayerRunControllers, AWalkerHearsTheWallItMeetsAndAWheelRestsOnTheFloor)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Controllers/Levels", {"WalkAndRoll.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(90);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    EXPECT_EQ(FindInOrder(run.output, {"ControllersWalker move 4 flags 0 x 1.000", "ControllersWalker hit Wall",
                                       "ControllersWalker move 5 flags 1 x 1.12", "ControllersWalker move 8 flags 1 x 1.12"}),
              "")
        << run.output;
    const std::string hit = "ControllersWalker hit Wall same controller True body none normal -1.000 0.000 0.000 "
                            "direction 1.000 0.000 0.000 length 0.250";
    EXPECT_EQ(CountOccurrences(run.output, hit), 4u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "ControllersWalker hit"), 4u) << run.output;

    std::smatch match;
    const std::string number = "(-?[0-9.]+)";
    ASSERT_TRUE(std::regex_search(run.output, match,
                                  std::regex("ControllersCar grounded True hit True on Floor normal 0.000 1.000 0.000 "
                                             "force " + number + " height " + number)))
        << run.output;
    EXPECT_NEAR(std::stod(match[1].str()), 19.62, 0.3) << run.output;
    EXPECT_NEAR(std::stod(match[2].str()), 1.1019, 0.005) << run.output;
}

// The level flow's milestone: a two-throw level played through its start button at 30 frames
// per second, steered by one frame of the right arrow. The first throw lands in a goal, which
// moves the lever to the goal's marker; the second lands in the exit, which loads LevelDone
// (Milestone/Scripts/MilestoneDriver.cs). The weight's x offset (2.5) keeps it over the
// plank's right end when the lever moves.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(GameMilestoneRun, TheFirstThrowReachesTheGoalTheLeverMovesAndTheSecondReachesTheExit)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.BuildGame(TOLVU_GAME_RUNS_CONTENT "/Milestone/Levels",
                               {{"Level01.json", "Level01"}, {"LevelDone.json", "LevelDone"}}, TOLVU_GAME_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(900);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The goal (centred at x 22) has its marker 60 along from the lever's start at the origin:
    // the lever moves there in x alone, the plank keeping its height of 2.5.
    EXPECT_EQ(FindInOrder(run.output, {"MilestoneDriver in Level01", "MilestoneDriver throw 1 from plank x 0 y 2.5 z 0",
                                       "LevelController: a goal is reached", "LevelController: the attempt succeeded at (22.0, ",
                                       "MilestoneDriver throw 2 from plank x 60 y 2.5 z 0", "MilestoneDriver in LevelDone"}),
              "")
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "LevelController: a goal is reached"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "MilestoneDriver throw"), 2u) << run.output;
    EXPECT_EQ(run.output.find("the attempt failed"), std::string::npos) << run.output;
}

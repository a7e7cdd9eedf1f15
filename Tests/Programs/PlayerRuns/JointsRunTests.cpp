// A level's hinged plank and a weight held by a breaking fixed joint, run by the player with
// their scripts: the values the scripts report are checked against the geometry of the level.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

TEST(PlayerRunJoints, AHingedPlankSettlesAtAQuarterTurnAndABrokenJointIsHeardOnce)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Joints/Levels", {"Plank.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    // 120 frames at 1/30 s are 4 s, more than the 150 fixed steps of 0.02 s the plank waits.
    const CommandRun run = bundle.Run(120);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;

    // The stored anchor and axis, and no angle in the pose the frames were made in.
    const std::vector<double> start = NumbersAfter(run.output, "JointsPlank start: ", 7);
    ASSERT_EQ(start.size(), 7u) << run.output;
    const double stored[] = {-0.5, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(start[i], stored[i]) << i;
    EXPECT_NEAR(start[6], 0, 0.01);

    // The plank of length 2 hangs from its left end at (0, 5, 0): stopped by the limit a
    // quarter turn down, its centre 1 below the hinge.
    const std::vector<double> settled = NumbersAfter(run.output, "JointsPlank settled: ", 4);
    ASSERT_EQ(settled.size(), 4u) << run.output;
    EXPECT_NEAR(std::fabs(settled[0]), 90, 3);
    EXPECT_NEAR(settled[1], 0, 5);
    EXPECT_NEAR(settled[2], 0, 0.05);
    EXPECT_NEAR(settled[3], 4, 0.05);

    // 9.81 N pull on the weight, over one step of 0.02 s, breaks the limit of 5 N.
    EXPECT_EQ(CountOccurrences(run.output, "JointsBreak heard: "), 1u) << run.output;
    const std::vector<double> impulse = NumbersAfter(run.output, "JointsBreak heard: ", 1);
    ASSERT_EQ(impulse.size(), 1u);
    EXPECT_NEAR(impulse[0], 9.81 * 0.02, 0.02);
    EXPECT_EQ(FindInOrder(run.output, {"JointsBreak heard: ", "JointsBreak joint gone"}), "") << run.output;
}

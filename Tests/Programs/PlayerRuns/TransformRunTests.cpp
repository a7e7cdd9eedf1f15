// A script moves its transform in every frame of a player run; the poses it reports are
// computed here independently.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace
{
struct Pose
{
    double world[3], local[3], rotation[4];
};

bool ReadPose(const std::string& output, int frame, Pose& pose)
{
    const std::string number = "(-?[0-9.eE+-]+)";
    std::string pattern = "TransformMover " + std::to_string(frame) + ": world";
    for (int i = 0; i < 3; ++i)
        pattern += " " + number;
    pattern += " local";
    for (int i = 0; i < 3; ++i)
        pattern += " " + number;
    pattern += " rotation";
    for (int i = 0; i < 4; ++i)
        pattern += " " + number;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(pattern)))
        return false;
    double* values[] = {&pose.world[0], &pose.world[1], &pose.world[2], &pose.local[0], &pose.local[1],
                        &pose.local[2], &pose.rotation[0], &pose.rotation[1], &pose.rotation[2], &pose.rotation[3]};
    for (int i = 0; i < 10; ++i)
        *values[i] = std::stod(match[i + 1].str());
    return true;
}
} // namespace

TEST(PlayerRunTransform, AScriptThatTurnsAndStepsEachFrameEndsAtTheComputedPose)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Transform/Levels", {"Mover.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const CommandRun run = bundle.Run(12);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;

    // The mover starts at the parent's origin, world (10, 0, 0) under a parent scaled by 2.
    // In frame k it turns to 90k degrees about +y, then steps along its forward
    // (sin 90k, 0, cos 90k): +x, -z, -x, +z, +x, -z. A step is one world unit whatever the
    // parent's scale, so the local position is half the world offset. The rotation is a
    // half-angle quaternion (0, sin 45k, 0, cos 45k), up to its sign.
    struct Expected
    {
        int frame;
        double world[3], local[3], rotation[4];
    };
    const double h = std::sqrt(0.5);
    const Expected cases[] = {
        {5, {11, 0, 0}, {0.5, 0, 0}, {0, -h, 0, -h}},
        {6, {11, 0, -1}, {0.5, 0, -0.5}, {0, -1, 0, 0}},
    };
    for (const Expected& expected : cases)
    {
        SCOPED_TRACE(expected.frame);
        Pose pose;
        ASSERT_TRUE(ReadPose(run.output, expected.frame, pose)) << run.output;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(pose.world[i], expected.world[i], 1e-5) << i;
            EXPECT_NEAR(pose.local[i], expected.local[i], 1e-5) << i;
        }
        double dot = 0;
        for (int i = 0; i < 4; ++i)
            dot += pose.rotation[i] * expected.rotation[i];
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5);
    }
}

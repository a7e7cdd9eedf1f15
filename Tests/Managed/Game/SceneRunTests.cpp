// Player runs of the game's small scene behaviours over the game's content: the reset button's
// key line puts objects back to their start poses, and the press tween's entry points, sent
// as a press clip's events would, ease an object to z -0.1 and back.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
CommandRun RunScene(const TemporaryFolder& folder, const char* level, const char* name, int frames,
                    const std::string& input = std::string())
{
    PlayerBundle bundle(folder.Path());
    const std::string built = bundle.BuildGame(TOLVU_GAME_RUNS_CONTENT "/Scene/Levels", {{level, name}}, TOLVU_GAME_RUNS_SCRIPTS);
    if (!built.empty())
        return CommandRun{-1, built};
    std::string arguments;
    if (!input.empty())
    {
        const fs::path script = fs::path(folder.Path()) / "input.txt";
        std::ofstream(script) << input;
        arguments = "--input '" + script.string() + "'";
    }
    return bundle.Run(frames, arguments);
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}
} // namespace

TEST(GameSceneRun, TheResetButtonPutsObjectsBackToTheirStartPoses)
{
    TemporaryFolder folder;
    const CommandRun run = RunScene(folder, "Resets.json", "Resets", 45, "20 key r down\n22 key r up\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // Knocked away at frame 5: the box moved and turned, the free body falling and spinning,
    // the kinematic one moved by hand.
    const double turn = 40 * 3.14159265358979323846 / 180;
    ExpectNear(NumbersAfter(run.output, "SceneResets 19 Box at ", 6), {5, 5, 5, std::sin(turn), 0, std::cos(turn)}, 1e-4,
               "box before");
    // After the button: the box and the free body at their starts facing +z, the free body at
    // rest without gravity, still there at frame 40; the kinematic body left where it was put.
    for (const char* frame : {"21", "40"})
    {
        const std::string at = std::string("SceneResets ") + frame + " ";
        ExpectNear(NumbersAfter(run.output, at + "Box at ", 6), {1, 2, 3, 0, 0, 1}, 1e-4, at + "box");
        ExpectNear(NumbersAfter(run.output, at + "Thrown at ", 6), {-2, 5, 0, 0, 0, 1}, 1e-4, at + "thrown");
        ExpectNear(NumbersAfter(run.output, at + "Held at ", 3), {9, 9, 9}, 1e-4, at + "held");
        ExpectNear(NumbersAfter(run.output, at + "Thrown moving ", 2), {0, 0}, 1e-4, at + "at rest");
        EXPECT_NE(run.output.find(at + "Thrown moving 0 0 gravity False"), std::string::npos) << run.output;
    }
}

// PressIn at frame 10, PressOut at frame 60, each over the default second (30 frames).
TEST(GameSceneRun, ThePressTweenEasesToMinusATenthAndBackOverASecond)
{
    TemporaryFolder folder;
    const CommandRun run = RunScene(folder, "Press.json", "Press", 100);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::vector<double> half = NumbersAfter(run.output, "PressTween frame 25 at ", 3);
    ASSERT_EQ(half.size(), 3u) << run.output;
    EXPECT_LT(half[2], 0) << run.output;
    EXPECT_GT(half[2], -0.1) << run.output;
    ExpectNear(NumbersAfter(run.output, "PressTween frame 45 at ", 3), {1, 2, -0.1}, 1e-6, "pressed");
    const std::vector<double> back = NumbersAfter(run.output, "PressTween frame 75 at ", 3);
    ASSERT_EQ(back.size(), 3u) << run.output;
    EXPECT_LT(back[2], 0) << run.output;
    EXPECT_GT(back[2], -0.1) << run.output;
    ExpectNear(NumbersAfter(run.output, "PressTween frame 95 at ", 3), {1, 2, 0}, 1e-6, "released");
}

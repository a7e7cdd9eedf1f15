// A level whose cube plays its default clip automatically: the poses a script reports are
// the clip evaluated here at the state's time, and the clip's event reaches the script once
// per loop.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

namespace
{
// The clip's y: 1 at 0 s, 1.2 at 1 s, 1 at 2 s, flat slopes (a smoothstep each way), looping.
double ClipY(double t)
{
    t = std::fmod(t, 2.0);
    double s = t <= 1.0 ? t : 2.0 - t;
    return 1.0 + 0.2 * (3 * s * s - 2 * s * s * s);
}

std::vector<std::smatch> AllMatches(const std::string& text, const std::regex& pattern)
{
    std::vector<std::smatch> matches;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        matches.push_back(*it);
    return matches;
}
} // namespace

TEST(PlayerRunAnimation, TheDefaultClipPlaysAutomaticallyAndItsEventReachesTheScriptOncePerLoop)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Animation/Levels", {"Bob.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    // Headless frames are 1/30 s apart: 150 frames cover two and a half loops of 2 s.
    const CommandRun run = bundle.Run(150);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;
    EXPECT_EQ(run.output.find("updateAnimation"), std::string::npos) << run.output;

    const std::string number = "(-?[0-9.eE+-]+)";
    std::smatch awake;
    ASSERT_TRUE(std::regex_search(run.output, awake, std::regex("AnimationWatcher awake at " + number))) << run.output;
    // The state starts at the level's load, when the script awakes too.
    const double start = std::stod(awake[1].str());

    const std::vector<std::smatch> poses =
        AllMatches(run.output, std::regex("AnimationWatcher frame ([0-9]+) at " + number + ": " + number + " " +
                                          number + " " + number));
    ASSERT_EQ(poses.size(), 2u) << run.output;
    for (const std::smatch& pose : poses)
    {
        SCOPED_TRACE(pose[1].str());
        const double t = std::stod(pose[2].str()) - start;
        EXPECT_GT(t, 0.0);
        EXPECT_NEAR(std::stod(pose[3].str()), -0.2, 1e-5);
        EXPECT_NEAR(std::stod(pose[4].str()), ClipY(t), 1e-4);
        EXPECT_NEAR(std::stod(pose[5].str()), 0.0, 1e-6);
    }
    // Not standing still: the two frames are at different heights.
    EXPECT_GT(std::fabs(std::stod(poses[0][4].str()) - std::stod(poses[1][4].str())), 1e-3);

    // The event at 0.5 s: once in each loop the run reaches (0.5, 2.5, 4.5 s), with its float,
    // in the frame whose update passes it.
    const std::vector<std::smatch> events =
        AllMatches(run.output, std::regex("AnimationWatcher event " + number + " at " + number));
    ASSERT_EQ(events.size(), 3u) << run.output;
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::stod(events[i][1].str()), 0.5);
        const double t = std::stod(events[i][2].str()) - start;
        const double due = 0.5 + 2.0 * double(i);
        EXPECT_GE(t, due - 1e-4);
        EXPECT_LT(t, due + 1.0 / 30.0 + 1e-4);
    }
}

namespace
{
// The script's curve: 0 at 0 s, 1 at 2 s, flat ends (a smoothstep), held after.
double ScriptCurve(double t)
{
    double s = std::min(std::max(t / 2.0, 0.0), 1.0);
    return 3 * s * s - 2 * s * s * s;
}
} // namespace

TEST(PlayerRunAnimation, AScriptMadeClipMovesTheChildAlongItsCurveAndItsEventHandlerGetsTheState)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Animation/Levels", {"Scripted.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(40);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;

    const std::string number = "(-?[0-9.eE+-]+)";
    std::smatch pose;
    ASSERT_TRUE(std::regex_search(run.output, pose,
                                  std::regex("AnimationScripter frame 30 state time " + number + ": " + number + " " +
                                             number + " " + number)))
        << run.output;
    const double t = std::stod(pose[1].str());
    EXPECT_GT(t, 0.5);
    EXPECT_LT(t, 2.0);
    EXPECT_NEAR(std::stod(pose[2].str()), ScriptCurve(t), 1e-5);
    // A curve of x alone makes the position curve's other components 0.
    EXPECT_EQ(std::stod(pose[3].str()), 0.0);
    EXPECT_EQ(std::stod(pose[4].str()), 0.0);

    const std::vector<std::smatch> events =
        AllMatches(run.output, std::regex("AnimationScripter event ([a-z]+) of state ([a-z]+) at " + number));
    ASSERT_EQ(events.size(), 1u) << run.output;
    EXPECT_EQ(events[0][1].str(), "halfway");
    EXPECT_EQ(events[0][2].str(), "reach");
    // Delivered in the update that passes 0.5 s: the state has reached it, by less than a frame.
    const double at = std::stod(events[0][3].str());
    EXPECT_GE(at, 0.5 - 1e-6);
    EXPECT_LT(at, 0.5 + 1.0 / 30.0 + 1e-6);
}

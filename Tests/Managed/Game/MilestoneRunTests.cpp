// The level flow's milestone: a two-throw level played through its start button at 30 frames
// per second, steered by one frame of the right arrow. The first throw lands in a goal, which
// moves the lever to the goal's marker; the second lands in the exit, which loads LevelDone
// (Milestone/Scripts/MilestoneDriver.cs). The weight's x offset (2.5) keeps it over the
// plank's right end when the lever moves.
#include "CapturedFrame.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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

namespace
{
struct Point
{
    double x, y, z;
};

Point Minus(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point Cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Point Unit(Point a)
{
    const double n = std::sqrt(Dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

// The screen pixel (origin bottom left) of a world point seen by a camera at eye looking at
// look with world up: a vertical view of 60 degrees over the 480 x 320 landscape screen.
std::pair<int, int> Project(Point eye, Point look, Point world)
{
    const Point forward = Unit(Minus(look, eye));
    const Point right = Unit(Cross({0, 1, 0}, forward));
    const Point up = Cross(forward, right);
    const Point d = Minus(world, eye);
    const double scale = 160.0 / std::tan(30.0 * 3.14159265358979 / 180.0) / Dot(d, forward);
    return {int(std::floor(240 + Dot(d, right) * scale)), int(std::floor(160 + Dot(d, up) * scale))};
}
}

// The milestone level's two views, its pieces drawn in flat colours: the overview during the
// countdown and the follow view on the actor at its spawn point before the first throw (the
// lever settles 80 frames there). Where the camera stands and looks comes from the follow
// camera's rules: the overview from the centre (41, 1.25, 0) of the plank (0, 2.5, 0) and the
// destination (82, 0, 0), pulled back by their span 82.04 x 0.77596629 at the height 10 + 5;
// the follow view 10 above and 45 before the actor (-2.5, 3, 0), looking 10 above it. Both have
// converged by the captured frames (a rate of 5 or 2 a second over 80 frames or more).
TEST(GameMilestoneRun, TheOverviewAndTheFollowViewShowThePiecesWhereTheCameraRulesPutThem)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.BuildGame(TOLVU_GAME_RUNS_CONTENT "/Milestone/Levels",
                               {{"Level01.json", "Level01"}, {"LevelDone.json", "LevelDone"}}, TOLVU_GAME_RUNS_SCRIPTS),
              "");
    const std::filesystem::path root = folder.Path();
    std::ofstream(root / "bundle" / "MilestoneSettle.txt") << "80\n";
    const std::string overview = (root / "overview.png").string(), follow = (root / "follow.png").string();
    const CommandRun run = bundle.Run(168, "--capture 85:'" + overview + "' --capture 165:'" + follow + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("MilestoneDriver throw"), std::string::npos) << run.output;

    // The capture's column is the screen's y, its row the screen's x (the portrait surface).
    const auto expectAt = [](const RGBAImage& image, std::pair<int, int> at, int r, int g, int b, const char* what) {
        ExpectColor(image, at.second, at.first, r, g, b, what);
    };
    const int kClear[] = {49, 77, 121}, kGround[] = {64, 128, 64}, kWeight[] = {128, 128, 128}, kActor[] = {255, 64, 64};
    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(overview, "Game/milestone_overview.png", 320, 480, frame, reference));
    ExpectMatchesReference(frame, reference, "milestone_overview");
    const Point overviewEye = {41, 15, -82.038101 * 0.77596629}, overviewLook = {41, 1.25, 0};
    // The ground's top face halfway along it, the weight's centre, and the sky above the centre.
    expectAt(frame, Project(overviewEye, overviewLook, {41, 0, 0}), kGround[0], kGround[1], kGround[2], "the ground");
    expectAt(frame, Project(overviewEye, overviewLook, {2.5, 7, 0}), kWeight[0], kWeight[1], kWeight[2], "the weight");
    expectAt(frame, Project(overviewEye, overviewLook, {41, 20, 0}), kClear[0], kClear[1], kClear[2], "the sky");

    ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(follow, "Game/milestone_follow.png", 320, 480, frame, reference));
    ExpectMatchesReference(frame, reference, "milestone_follow");
    const Point followEye = {-2.5, 13, -45}, followLook = {-2.5, 13, 0};
    expectAt(frame, Project(followEye, followLook, {-2.5, 0, 0}), kGround[0], kGround[1], kGround[2], "the ground");
    expectAt(frame, Project(followEye, followLook, {2.5, 7, 0}), kWeight[0], kWeight[1], kWeight[2], "the weight");
    expectAt(frame, Project(followEye, followLook, {-2.5, 3, 0}), kActor[0], kActor[1], kActor[2], "the actor");
    expectAt(frame, Project(followEye, followLook, {-2.5, 25, 0}), kClear[0], kClear[1], kClear[2], "the sky");
}

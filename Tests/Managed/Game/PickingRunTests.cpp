// Player runs of the touch buttons at 30 frames per second: a release of touch 0 over a
// button's collider box, seen through the main camera, fires it. The level select's buttons
// arm it and the armed level loads 1.25 s after the last tap; overlapping option buttons both
// toggle their bits. A probe logs the select's state, each level's start and the option bits
// (Picking/Scripts/PickProbe.cs); touches are given in the game's screen pixels.
#include "Common/GameRun.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// The camera looks along +z from 10 units away with a vertical view of 60 degrees: a unit at
// the buttons' depth is 160 / (10 tan 30) pixels (kMenuPixelsPerUnit).

class GamePickingRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder();
        s_Bundle = new PlayerBundle(s_Folder->Path());
        std::vector<BundleLevel> scenes = {{"Select.json", "Select"}};
        for (int l = 1; l <= 10; ++l)
        {
            const std::string name = std::string(l < 10 ? "Level0" : "Level") + std::to_string(l);
            scenes.push_back({name + ".json", name});
        }
        scenes.push_back({"Overlap.json", "Overlap"});
        scenes.push_back({"BadSelect.json", "BadSelect"});
        scenes.push_back({"Paused.json", "Paused"});
        scenes.push_back({"PausedTurned.json", "PausedTurned"});
        scenes.push_back({"BadPause.json", "BadPause"});
        s_Built = s_Bundle->BuildGame(TOLVU_GAME_RUNS_CONTENT "/Picking/Levels", scenes, TOLVU_GAME_RUNS_SCRIPTS);
    }
    static void TearDownTestSuite()
    {
        delete s_Bundle;
        delete s_Folder;
    }

    static CommandRun RunScene(const std::string& scene, const std::vector<ScreenTouch>& touches, int frames)
    {
        return RunGameScene(*s_Bundle, s_Folder->Path(), "PickScene.txt", scene, touches, frames);
    }

    static bool Logged(const std::string& output, int frame, const std::string& what)
    {
        return output.find("PickProbe " + std::to_string(frame) + ": " + what + "\n") != std::string::npos;
    }

    static size_t Count(const std::string& output, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = output.find(what); at != std::string::npos; at = output.find(what, at + 1))
            ++count;
        return count;
    }

    static TemporaryFolder* s_Folder;
    static PlayerBundle* s_Bundle;
    static std::string s_Built;
};

TemporaryFolder* GamePickingRun::s_Folder = nullptr;
PlayerBundle* GamePickingRun::s_Bundle = nullptr;
std::string GamePickingRun::s_Built;

// Button "3" is at (0, 1.5), "5" at (4.5, 1.5), "8" at (0, -1.5); nothing is at (0, 5).
const float kOffX = MenuScreenX(0), kOffY = MenuScreenY(5);
}

TEST_F(GamePickingRun, OnlyTouchZerosReleaseOverAButtonFiresItAndTheLastTapLoadsItsLevelOnce)
{
    ASSERT_EQ(s_Built, "");
    const float x3 = MenuScreenX(0), y3 = MenuScreenY(1.5f), x5 = MenuScreenX(4.5f), y5 = MenuScreenY(1.5f);
    const CommandRun run = RunScene("Select",
                                    {// Begun on "3", ended off it: nothing.
                                     {10, 1, "began", x3, y3},
                                     {11, 1, "moved", kOffX, kOffY},
                                     {12, 1, "ended", kOffX, kOffY},
                                     // A second finger's release over "5": nothing.
                                     {20, 2, "began", kOffX, kOffY},
                                     {21, 3, "began", x5, y5},
                                     {22, 3, "ended", x5, y5},
                                     {23, 2, "ended", kOffX, kOffY},
                                     // Begun off, ended on "3": it fires.
                                     {30, 4, "began", kOffX, kOffY},
                                     {31, 4, "moved", x3, y3},
                                     {32, 4, "ended", x3, y3},
                                     // "5" within 1.25 s: level 5 loads 1.25 s after it.
                                     {40, 5, "began", x5, y5},
                                     {41, 5, "ended", x5, y5}},
                                    100);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Logged(run.output, 31, "armed 0 delay off")) << run.output;
    EXPECT_TRUE(Logged(run.output, 32, "armed 3 delay on")) << run.output;
    EXPECT_TRUE(Logged(run.output, 41, "armed 5 delay on")) << run.output;
    EXPECT_EQ(Count(run.output, ": scene Level"), 1u) << run.output;
    EXPECT_EQ(run.output.find("scene Level03"), std::string::npos) << run.output;
    // 1.25 s is 37.5 frames: the load comes at the end of frame 78 or 79.
    EXPECT_TRUE(Logged(run.output, 79, "scene Level05") || Logged(run.output, 80, "scene Level05")) << run.output;
    EXPECT_TRUE(Logged(run.output, 77, "armed 5 delay on")) << run.output;
}

TEST_F(GamePickingRun, OneReleaseFiresBothOfTwoOverlappingButtons)
{
    ASSERT_EQ(s_Built, "");
    const float x = MenuScreenX(0.25f), y = MenuScreenY(0);
    const CommandRun run = RunScene("Overlap", {{10, 1, "began", x, y}, {11, 1, "ended", x, y}}, 15);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Logged(run.output, 10, "bits False False")) << run.output;
    EXPECT_TRUE(Logged(run.output, 11, "bits True True")) << run.output;
}

TEST_F(GamePickingRun, ALevelSelectWithoutAButtonSaysItsNameAndTheOthersStillWork)
{
    ASSERT_EQ(s_Built, "");
    const float x8 = MenuScreenX(0), y8 = MenuScreenY(-1.5f);
    const CommandRun run = RunScene("BadSelect", {{10, 1, "began", x8, y8}, {11, 1, "ended", x8, y8}}, 60);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "finds no object \"7\""), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "finds no object"), 1u) << run.output;
    EXPECT_TRUE(Logged(run.output, 11, "armed 8 delay on")) << run.output;
    EXPECT_NE(run.output.find(": scene Level08"), std::string::npos) << run.output;
}

// The menu's items are children of the menu: "Resume" at its centre, so on the camera's axis
// once the menu stands 15 units before the camera, (0, 0, 5).
TEST_F(GamePickingRun, ThePauseMenuStandsBeforeTheCameraIgnoresTouchesForTwoAndAHalfSecondsThenResumes)
{
    ASSERT_EQ(s_Built, "");
    const float x = MenuScreenX(0), y = MenuScreenY(0);
    const CommandRun run = RunScene("Paused", {{30, 1, "began", x, y}, {31, 1, "ended", x, y},
                                               {90, 2, "began", x, y}, {91, 2, "ended", x, y}},
                                    95);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("no item"), std::string::npos) << run.output;
    EXPECT_TRUE(Logged(run.output, 31, "halted True menu (0.0, 0.0, 5.0)")) << run.output;
    EXPECT_TRUE(Logged(run.output, 90, "halted True menu (0.0, 0.0, 5.0)")) << run.output;
    EXPECT_TRUE(Logged(run.output, 91, "halted False menu gone")) << run.output;
}

// Under a camera turned 60 degrees down about x, the menu stands 15 along its forward,
// (0, -15 sin 60, -10 + 15 cos 60), and faces it, so that its items keep their places on the
// screen: retry, 3 left of its middle, is where it is under a straight camera.
TEST_F(GamePickingRun, ThePauseMenuFacesATurnedCamera)
{
    ASSERT_EQ(s_Built, "");
    const float x = MenuScreenX(-3 * 10.0f / 15), y = MenuScreenY(0);
    const CommandRun run = RunScene("PausedTurned", {{90, 1, "began", x, y}, {91, 1, "ended", x, y}}, 95);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Logged(run.output, 31, "halted True menu (0.0, -13.0, -2.5)")) << run.output;
    EXPECT_TRUE(Logged(run.output, 31, "facing the camera True")) << run.output;
    // Retry was hit (the scene has no level to restart).
    EXPECT_NE(run.output.find("GameSession: no level to restart"), std::string::npos) << run.output;
}

TEST_F(GamePickingRun, APauseMenuWithoutTwoItemsNamesThemAndItsOtherItemsStillWork)
{
    ASSERT_EQ(s_Built, "");
    const float x = MenuScreenX(0), y = MenuScreenY(0);
    const CommandRun run = RunScene("BadPause", {{90, 1, "began", x, y}, {91, 1, "ended", x, y}}, 95);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "no item \"PauseRetry\""), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "no item \"PauseQuit\""), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "no item"), 2u) << run.output;
    EXPECT_TRUE(Logged(run.output, 91, "halted False menu gone")) << run.output;
}

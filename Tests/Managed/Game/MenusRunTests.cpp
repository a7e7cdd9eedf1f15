// Player runs of the game's own menu scenes (Content/Game/Levels) at 30 frames per second:
// the main menu's items press, highlight, play their clip and then act; the level select, the
// options and the way back. A probe scene first goes to the scene under test and logs the play
// item after every frame (Menus/Scripts/MenuProbe.cs); stub scenes stand for level 1 and the
// practice level. Touches are given in the game's screen pixels.
#include "Common/GameRun.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "GameScenes.h"

#include <gtest/gtest.h>

namespace
{
std::vector<ScreenTouch> Tap(int frame, float worldX, float worldY)
{
    return {{frame, 1, "began", MenuScreenX(worldX), MenuScreenY(worldY)}, {frame + 1, 1, "ended", MenuScreenX(worldX), MenuScreenY(worldY)}};
}

std::vector<ScreenTouch> Taps(std::initializer_list<std::vector<ScreenTouch>> taps)
{
    std::vector<ScreenTouch> all;
    for (const std::vector<ScreenTouch>& tap : taps)
        all.insert(all.end(), tap.begin(), tap.end());
    return all;
}

class GameMenusRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder();
        s_Bundle = new PlayerBundle(s_Folder->Path());
        // The probe's scene first; level 1 must be build index 1, the others load by name.
        s_Built = s_Bundle->BuildGame(TOLVU_GAME_RUNS_CONTENT "/Menus/Levels",
                                      {{"Start.json", "Start"},
                                       {"Level01.json", "Level01"},
                                       {kGameScenes + "Menu.json", "Menu"},
                                       {kGameScenes + "LevelSelect.json", "LevelSelect"},
                                       {kGameScenes + "Options.json", "Options"},
                                       {kGameScenes + "LevelDone.json", "LevelDone"},
                                       {kGameScenes + "GameOver.json", "GameOver"},
                                       {"Practice.json", "Practice"}},
                                      TOLVU_GAME_RUNS_SCRIPTS);
    }
    static void TearDownTestSuite()
    {
        delete s_Bundle;
        delete s_Folder;
    }

    static CommandRun RunScene(const std::string& scene, const std::vector<ScreenTouch>& touches, int frames)
    {
        return RunGameScene(*s_Bundle, s_Folder->Path(), "MenuScene.txt", scene, touches, frames);
    }

    static bool Logged(const std::string& output, int frame, const std::string& what)
    {
        return output.find("MenuProbe " + std::to_string(frame) + ": " + what + "\n") != std::string::npos;
    }

    static TemporaryFolder* s_Folder;
    static PlayerBundle* s_Bundle;
    static std::string s_Built;
};

TemporaryFolder* GameMenusRun::s_Folder = nullptr;
PlayerBundle* GameMenusRun::s_Bundle = nullptr;
std::string GameMenusRun::s_Built;

// The items' places in the menu: play (0, 1.2), practice (0, -0.4), options (0, -2), quit
// (0, -3.6); every item is 4 by 1 units, its face tinted (0.9, 0.92, 1) as authored.
const float kPlayY = 1.2f, kPracticeY = -0.4f, kOptionsY = -2.0f, kQuitY = -3.6f;
}

TEST_F(GameMenusRun, PressingPlayGrowsItShowsItPressedPlaysItsClipAndOpensTheLevelSelect)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Menu", Tap(10, 0.3f, kPlayY), 15);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_TRUE(Logged(run.output, 10, "play scale 4.000 1.000 1.000 face 0.90 0.92 1.00 1.00 highlight 1.00 1.00 1.00 1.00 press False"))
        << run.output;
    // Grown by (0.1, 0.05, 0.025), the face white, the highlight red, the clip playing.
    EXPECT_TRUE(Logged(run.output, 11, "play scale 4.100 1.050 1.025 face 1.00 1.00 1.00 1.00 highlight 1.00 0.00 0.00 1.00 press True"))
        << run.output;
    EXPECT_NE(run.output.find(": scene LevelSelect\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("has no child"), std::string::npos) << run.output;
}

TEST_F(GameMenusRun, EachMenuItemOpensItsSceneAndTheWayBackReturnsToTheMenu)
{
    ASSERT_EQ(s_Built, "");
    struct Case
    {
        float y;
        const char* scene;
    };
    for (const Case& c : {Case{kPracticeY, "Practice"}, Case{kOptionsY, "Options"}})
    {
        // The item, then the way back of the scene it opened (at (0, -3.6) in the options).
        const CommandRun run = RunScene("Menu", Taps({Tap(10, 0, c.y), Tap(20, 0, kQuitY)}), 30);
        EXPECT_EQ(run.status, 0) << c.scene << run.output;
        EXPECT_EQ(FindInOrder(run.output, {": scene Menu\n", std::string(": scene ") + c.scene + "\n"}), "")
            << c.scene << run.output;
        const bool back = std::string(c.scene) == "Options";
        EXPECT_EQ(CountOccurrences(run.output, ": scene Menu\n"), back ? 2u : 1u) << c.scene << run.output;
    }
}

TEST_F(GameMenusRun, QuitEndsThePlayerWithStatusZero)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Menu", Tap(10, -1.5f, kQuitY), 100);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Logged(run.output, 11, "quits")) << run.output;
    EXPECT_EQ(run.output.find("MenuProbe 20:"), std::string::npos) << run.output;
}

TEST_F(GameMenusRun, TheLevelSelectLoadsTheTappedLevelAndItsBackItemReturnsToTheMenu)
{
    ASSERT_EQ(s_Built, "");
    // "1" at (-5, 1.5); "Back" at (0, -3.6).
    CommandRun run = RunScene("LevelSelect", Tap(10, -5, 1.5f), 60);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(": scene Level01\n"), std::string::npos) << run.output;
    run = RunScene("LevelSelect", Tap(10, 0, kQuitY), 20);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(": scene Menu\n"), std::string::npos) << run.output;
}

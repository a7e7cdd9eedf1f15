// Player runs of the game's progress and level flow: the session's scene loads and tries, and
// the level controller's attempt cycle at 30 frames per second. A driver in every scene runs
// a program of session calls and display bits by scene, visit and frame, and logs the flow's
// state after every frame (Flow/Scripts/FlowDriver.cs).
#include "CapturedFrame.h"
#include "Common/GameRun.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// The build order of the flow's scenes: the game's indices, then two broken levels.
const std::vector<BundleLevel> kFlowScenes = {
    {"Menu.json", "Menu"},         {"Level01.json", "Level01"},       {"Level02.json", "Level02"},
    {"Level03.json", "Level03"},   {"Level04.json", "Level04"},       {"Level05.json", "Level05"},
    {"Level06.json", "Level06"},   {"Level07.json", "Level07"},       {"Level08.json", "Level08"},
    {"Level09.json", "Level09"},   {"Level10.json", "Level10"},       {"LevelDone.json", "LevelDone"},
    {"GameOver.json", "GameOver"}, {"LevelSelect.json", "LevelSelect"}, {"Options.json", "Options"},
    {"Practice.json", "Practice"}, {"NoHud.json", "NoHud"},           {"NoDestination.json", "NoDestination"}};

class GameFlowRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder();
        s_Bundle = new PlayerBundle(s_Folder->Path());
        s_Built = s_Bundle->BuildGame(TOLVU_GAME_RUNS_CONTENT "/Flow/Levels", kFlowScenes, TOLVU_GAME_RUNS_SCRIPTS);
    }
    static void TearDownTestSuite()
    {
        delete s_Bundle;
        delete s_Folder;
    }

    // Runs the program (and the input script, when given) for the frames.
    static CommandRun RunProgram(const std::string& program, int frames, const std::string& input = std::string())
    {
        const fs::path root(s_Folder->Path());
        std::ofstream(root / "bundle" / "FlowProgram.txt") << program;
        std::string arguments;
        if (!input.empty())
        {
            std::ofstream(root / "input.txt") << input;
            arguments = "--input '" + (root / "input.txt").string() + "'";
        }
        return s_Bundle->Run(frames, arguments);
    }

    // The state the driver logged after the frame of the scene's visit ("Level01:1"), or "".
    static std::string State(const std::string& output, const std::string& visit, int frame)
    {
        const std::string prefix = "FlowDriver " + visit + " " + std::to_string(frame) + ": started ";
        const size_t at = output.find(prefix);
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + prefix.size() - std::string("started ").size();
        return output.substr(start, output.find('\n', start) - start);
    }

    static TemporaryFolder* s_Folder;
    static PlayerBundle* s_Bundle;
    static std::string s_Built;
};

TemporaryFolder* GameFlowRun::s_Folder = nullptr;
PlayerBundle* GameFlowRun::s_Bundle = nullptr;
std::string GameFlowRun::s_Built;

std::string Line(const std::string& visit, int frame, const std::string& what)
{
    return "FlowDriver " + visit + " " + std::to_string(frame) + ": " + what;
}

void ExpectCleanFlowRun(const CommandRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("unknown command"), std::string::npos) << run.output;
}
}

TEST_F(GameFlowRun, SceneIndicesAndOptionBitsFollowTheirRules)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 1 sceneIndex 3 2\n"
                                      "Menu:1 1 sceneIndex 1 1\n"
                                      "Menu:1 2 bits 0 0 32 -1 31\n"
                                      "Menu:1 2 bits 31 0 32 -1 31\n",
                                      8);
    ExpectCleanFlowRun(run);
    // Level + (chapter - 1) x 10.
    EXPECT_NE(run.output.find("FlowDriver sceneIndex 3 2 = 13\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("FlowDriver sceneIndex 1 1 = 1\n"), std::string::npos) << run.output;
    // Bit numbers modulo 32: 32 is bit 0 and -1 is bit 31.
    EXPECT_NE(run.output.find("FlowDriver bits set 0: 0=True 32=True -1=False 31=False\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("FlowDriver bits set 31: 0=False 32=False -1=True 31=True\n"), std::string::npos)
        << run.output;
}

TEST_F(GameFlowRun, NextLevelGoesToTheFollowingIndexUntilTheLastLevelReturnsToTheMenu)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 2 load 9 1\n"
                                      "Level09:1 5 next\n"
                                      "Level10:1 5 tries 2\n"
                                      "Level10:1 6 next\n",
                                      60);
    ExpectCleanFlowRun(run);
    EXPECT_EQ(FindInOrder(run.output, {Line("Level09:1", 0, "scene Level09 index 9 level 9 tries 3"),
                                       Line("Level10:1", 0, "scene Level10 index 10 level 10 tries 3"),
                                       Line("Level10:1", 6, "next"), Line("Menu:2", 0, "scene Menu index 0 level 11 tries 3")}),
              "")
        << run.output;
}

// Three tries to a level: a hazard costs one and restarts the attempt after 2 s, the last
// one ends the game; restarting and the menu give three again, moving on keeps the count.
TEST_F(GameFlowRun, TriesAreCountedAcrossLevelLoads)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 2 menu\n"
                                      "Menu:2 2 load 1 1\n"
                                      "Level01:1 5 tries 2\n"
                                      "Level01:1 10 loseTry\n"
                                      "Level01:1 100 loseTry\n"
                                      "GameOver:1 5 restart\n"
                                      "Level01:2 5 tries 2\n"
                                      "Level01:2 10 next\n"
                                      "Level02:1 5 load 5 1\n"
                                      "Level05:1 5 menu\n",
                                      260);
    ExpectCleanFlowRun(run);
    // The menu before any keeper exists: no tries to reset, no error.
    EXPECT_NE(run.output.find(Line("Menu:2", 0, "scene Menu index 0 level 0 tries none")), std::string::npos)
        << run.output;
    // With 2 left: 1 left, and the attempt ends 2 s (60 frames) after the hazard.
    EXPECT_NE(State(run.output, "Level01:1", 11).find("ending True tries 1"), std::string::npos) << run.output;
    EXPECT_NE(State(run.output, "Level01:1", 65).find("ending True tries 1"), std::string::npos) << run.output;
    EXPECT_EQ(FindInOrder(run.output, {State(run.output, "Level01:1", 65), "LevelController: the attempt failed",
                                       State(run.output, "Level01:1", 75)}),
              "")
        << run.output;
    EXPECT_NE(State(run.output, "Level01:1", 75).find("ending False tries 1"), std::string::npos) << run.output;
    EXPECT_EQ(FindInOrder(run.output, {Line("Level01:1", 100, "loseTry"), Line("GameOver:1", 0, "scene GameOver index 12 level 1 tries 0"),
                                       Line("Level01:2", 0, "scene Level01 index 1 level 1 tries 3"),
                                       Line("Level02:1", 0, "scene Level02 index 2 level 2 tries 2"),
                                       Line("Level05:1", 0, "scene Level05 index 5 level 5 tries 2"),
                                       Line("Menu:3", 0, "scene Menu index 0 level 5 tries 3")}),
              "")
        << run.output;
}

// The last level's exit goes back to the menu as ReturnToMenu does: with the tries reset.
TEST_F(GameFlowRun, FinishingALevelGoesOnByWhereItIs)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 2 practice\n"
                                      "Practice:1 5 finish\n"
                                      "Practice:1 100 load 3 1\n"
                                      "Level03:1 5 finish\n"
                                      "LevelDone:1 5 load 10 1\n"
                                      "Level10:1 4 tries 1\n"
                                      "Level10:1 5 finish\n",
                                      200);
    ExpectCleanFlowRun(run);
    // The unnumbered scene loads nothing: its attempt restarts after the end delay.
    EXPECT_NE(State(run.output, "Practice:1", 60).find("ending True"), std::string::npos) << run.output;
    EXPECT_EQ(FindInOrder(run.output, {State(run.output, "Practice:1", 60), "LevelController: the attempt failed",
                                       State(run.output, "Practice:1", 70), Line("Practice:1", 100, "load 3 1")}),
              "")
        << run.output;
    EXPECT_EQ(run.output.find("FlowDriver Practice:2"), std::string::npos) << run.output;
    EXPECT_EQ(FindInOrder(run.output, {Line("Level03:1", 5, "finish"), Line("LevelDone:1", 0, "scene LevelDone index 11"),
                                       Line("Level10:1", 5, "finish"), Line("Menu:2", 0, "scene Menu index 0 level 10 tries 3")}),
              "")
        << run.output;
}

// The start button (button 0 released) acts only after the 3 s countdown and not in flight.
TEST_F(GameFlowRun, TheStartButtonWaitsForTheCountdownAndIsIgnoredInFlight)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 2 load 1 1\n"
                                      "Level01:1 30 release 0\n"
                                      "Level01:1 88 release 0\n"
                                      "Level01:1 95 running true\n"
                                      "Level01:1 100 release 0\n"
                                      "Level01:1 110 running false\n"
                                      "Level01:1 115 release 0\n",
                                      140);
    ExpectCleanFlowRun(run);
    for (int frame : {30, 88})
        EXPECT_NE(State(run.output, "Level01:1", frame).find("started False attempt False"), std::string::npos)
            << frame << run.output;
    EXPECT_NE(State(run.output, "Level01:1", 92).find("started True attempt False"), std::string::npos) << run.output;
    EXPECT_NE(State(run.output, "Level01:1", 100).find("attempt False running True"), std::string::npos) << run.output;
    EXPECT_NE(State(run.output, "Level01:1", 115).find("attempt True running False"), std::string::npos) << run.output;
}

TEST_F(GameFlowRun, AnImmediateEndActsInTheNextFrameAndTheLaterOfTwoEndsDecides)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 2 load 1 1\n"
                                      "Level01:1 100 end immediate failure\n"
                                      "Level01:1 120 goal\n"
                                      "Level01:1 150 end delayed failure\n",
                                      260);
    ExpectCleanFlowRun(run);
    EXPECT_EQ(FindInOrder(run.output, {State(run.output, "Level01:1", 100), "LevelController: the attempt failed",
                                       State(run.output, "Level01:1", 101)}),
              "")
        << run.output;
    // The goal's success would act 60 frames after frame 120; the hazard 30 frames later starts
    // the 2 s again and fails the attempt 60 frames after it.
    EXPECT_NE(State(run.output, "Level01:1", 185).find("ending True"), std::string::npos) << run.output;
    EXPECT_EQ(FindInOrder(run.output, {State(run.output, "Level01:1", 205), "LevelController: the attempt failed",
                                       State(run.output, "Level01:1", 215)}),
              "")
        << run.output;
    EXPECT_EQ(run.output.find("the attempt succeeded"), std::string::npos) << run.output;
}

TEST_F(GameFlowRun, AHaltedLevelCountsNothingDown)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 2 load 1 1\n"
                                      "Level01:1 30 halt\n"
                                      "Level01:1 200 resume\n"
                                      "Level01:1 280 end delayed failure\n"
                                      "Level01:1 290 halt\n"
                                      "Level01:1 400 resume\n",
                                      500);
    ExpectCleanFlowRun(run);
    // The countdown had 59 frames to go at the halt, and goes on after the resume.
    EXPECT_NE(State(run.output, "Level01:1", 190).find("started False"), std::string::npos) << run.output;
    EXPECT_NE(State(run.output, "Level01:1", 250).find("started False"), std::string::npos) << run.output;
    EXPECT_NE(State(run.output, "Level01:1", 265).find("started True"), std::string::npos) << run.output;
    // The end had 50 frames to go at the halt.
    EXPECT_NE(State(run.output, "Level01:1", 440).find("halted False ending True"), std::string::npos) << run.output;
    EXPECT_EQ(FindInOrder(run.output, {State(run.output, "Level01:1", 445), "LevelController: the attempt failed",
                                       State(run.output, "Level01:1", 455)}),
              "")
        << run.output;
    // Each halt brings up one pause menu.
    EXPECT_EQ(CountOccurrences(run.output, ": a pause menu"), 2u) << run.output;
}

// A touch on the pause button halts the level once; releasing the back button returns to the menu.
TEST_F(GameFlowRun, ThePauseButtonHaltsOnceAndTheBackButtonReturnsToTheMenu)
{
    ASSERT_EQ(s_Built, "");
    const WindowPoint pause = GameScreenPixelToWindowPoint(440, 280);
    std::ostringstream input;
    input << "40 touch 1 began " << pause.x << ' ' << pause.y << "\n41 touch 1 moved " << pause.x << ' ' << pause.y
          << "\n43 touch 1 ended " << pause.x << ' ' << pause.y << "\n";
    const CommandRun paused = RunProgram("Menu:1 2 load 1 1\n", 60, input.str());
    ExpectCleanFlowRun(paused);
    EXPECT_EQ(CountOccurrences(paused.output, ": a pause menu"), 1u) << paused.output;
    EXPECT_NE(paused.output.find("halted True"), std::string::npos) << paused.output;

    const CommandRun back = RunProgram("Menu:1 2 load 1 1\n", 60, "30 key escape down\n32 key escape up\n");
    ExpectCleanFlowRun(back);
    EXPECT_EQ(FindInOrder(back.output, {Line("Level01:1", 0, "scene Level01"), Line("Menu:2", 0, "scene Menu index 0")}),
              "")
        << back.output;
    EXPECT_EQ(back.output.find(": a pause menu"), std::string::npos) << back.output;
}

TEST_F(GameFlowRun, ALevelWithoutItsDisplayOrDestinationSaysSoOnceAndStaysStill)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunProgram("Menu:1 2 load 16 1\n"
                                      "NoHud:1 30 load 17 1\n",
                                      70);
    ExpectCleanFlowRun(run);
    EXPECT_EQ(CountOccurrences(run.output, "LevelController: the scene \"NoHud\" has no object Hud; the level does not run"),
              1u)
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output,
                               "LevelController: the scene \"NoDestination\" has no object Destination; the level does "
                               "not run"),
              1u)
        << run.output;
    EXPECT_NE(State(run.output, "NoDestination:1", 20).find("started False"), std::string::npos) << run.output;
}

// The captions: "Chapter c Level l" in the numbered levels, the practice level's own label, none
// in a level scene past the chapter's ten; the tries left ("3 tries") in the numbered levels
// only. The immediate-mode labels draw them at (70, 5, 200, 40) and (10, 5, 100, 40) of the GUI's
// screen (origin top left), and nothing else is drawn over the clear colour.
TEST_F(GameFlowRun, TheCaptionsNameTheLevelAndTheTriesLeftAndAreDrawnInTheirPlaces)
{
    ASSERT_EQ(s_Built, "");
    const fs::path root(s_Folder->Path());
    struct Case
    {
        const char* program;
        const char* caption;
        const char* tries;
        const char* reference;
    };
    const Case cases[] = {
        {"Menu:1 2 load 3 1\nLevel03:1 3 caption\n", "\"Chapter 1 Level 3\"", "\"3 tries\"", "Game/caption_level_3.png"},
        {"Menu:1 2 practice\nPractice:1 3 caption\n", "\"Practice\"", "none", "Game/caption_practice.png"},
        {"Menu:1 2 load 16 1\nNoHud:1 3 caption\n", "none", "none", "Game/caption_none.png"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reference);
        const std::string capture = (root / "caption.png").string();
        std::ofstream(root / "bundle" / "FlowProgram.txt") << c.program;
        const CommandRun run = s_Bundle->Run(12, "--capture 10:'" + capture + "'");
        ExpectCleanFlowRun(run);
        EXPECT_NE(run.output.find(std::string("FlowDriver caption ") + c.caption + " tries " + c.tries + "\n"),
                  std::string::npos)
            << run.output;
        RGBAImage frame, reference;
        ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(capture, c.reference, 320, 480, frame, reference));
        ExpectMatchesReference(frame, reference, fs::path(c.reference).stem().string());
        // A camera's clear colour as it is reset: (49, 77, 121), with no skybox in the level.
        ExpectColor(frame, 160, 240, 49, 77, 121, "the clear colour");
        // The portrait surface holds the landscape screen turned: the screen pixel (x, y)
        // (origin bottom left, GUI row 319 - y) is the capture's column y, row x. Beyond the
        // two labels' boxes and the rig's pause button (408, 248, 64, 64) every pixel keeps the
        // clear colour; white text lies left of the caption's box only for the tries, right of
        // the tries' box only for the caption.
        const uint8_t* clear = Pixel(frame, 160, 240);
        size_t outside = 0, triesLit = 0, captionLit = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x)
            {
                const uint8_t* p = Pixel(frame, y, x);
                const bool differs =
                    std::abs(p[0] - clear[0]) > 8 || std::abs(p[1] - clear[1]) > 4 || std::abs(p[2] - clear[2]) > 8;
                const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
                const int guiY = 319 - y;
                const bool row = guiY >= 5 && guiY < 45;
                const bool pause = x >= 408 && x < 472 && y >= 248 && y < 312;
                if (row && x >= 10 && x < 70)
                    triesLit += white;
                else if (row && x >= 110 && x < 270)
                    captionLit += white;
                else if (!(row && x >= 10 && x < 270) && !pause)
                    outside += differs;
            }
        EXPECT_EQ(outside, 0u);
        EXPECT_EQ(triesLit > 20, std::string(c.tries) != "none") << triesLit;
        EXPECT_EQ(captionLit > 20, std::string(c.caption) != "none") << captionLit;
    }
}

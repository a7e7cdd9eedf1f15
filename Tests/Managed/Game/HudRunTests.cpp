// Player runs of the heads-up display and the gesture reader at 30 frames per second: the
// six buttons' bits from touch sequences, their layout for the control mode, and drags,
// pinches and double taps. A probe logs the display after every frame
// (Hud/Scripts/HudProbe.cs); touches are given in the game's screen pixels.
#include "Common/GameRun.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
class GameHudRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new TemporaryFolder();
        s_Bundle = new PlayerBundle(s_Folder->Path());
        s_Built = s_Bundle->BuildGame(TOLVU_GAME_RUNS_CONTENT "/Hud/Levels", {{"Buttons.json", "Buttons"}, {"Touch.json", "Touch"}},
                                      TOLVU_GAME_RUNS_SCRIPTS);
    }
    static void TearDownTestSuite()
    {
        delete s_Bundle;
        delete s_Folder;
    }

    static CommandRun RunScene(const std::string& scene, const std::vector<ScreenTouch>& touches, int frames)
    {
        return RunGameScene(*s_Bundle, s_Folder->Path(), "HudScene.txt", scene, touches, frames);
    }

    // The probe's line of the frame, from after the frame number's colon; "" when absent.
    static std::string Frame(const std::string& output, int frame, const std::string& what)
    {
        const std::string prefix = "HudProbe " + std::to_string(frame) + ": " + what;
        const size_t at = output.find(prefix);
        if (at == std::string::npos)
            return "";
        const size_t end = output.find('\n', at);
        return output.substr(at + prefix.size(), end - at - prefix.size());
    }

    static std::string Bits(const std::string& output, int frame)
    {
        const std::string line = Frame(output, frame, "held ");
        return line.substr(0, line.find(" any"));
    }

    static TemporaryFolder* s_Folder;
    static PlayerBundle* s_Bundle;
    static std::string s_Built;
};

TemporaryFolder* GameHudRun::s_Folder = nullptr;
PlayerBundle* GameHudRun::s_Bundle = nullptr;
std::string GameHudRun::s_Built;

void ExpectCleanHudRun(const CommandRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
}
}

// Button 0 (the start button) lies at (240, 0, 64, 64) in button mode.
TEST_F(GameHudRun, ATouchPressesInItsFirstFrameHoldsAfterAndReleasesInItsLiftFrame)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Buttons",
                                    {{10, 1, "began", 270, 30},
                                     {12, 1, "moved", 275, 30},
                                     {13, 1, "ended", 275, 30},
                                     // Slide off: everything clears in that frame.
                                     {40, 2, "began", 270, 30},
                                     {41, 2, "moved", 200, 160},
                                     {42, 2, "ended", 200, 160},
                                     // Slide on: held, never pressed.
                                     {80, 3, "began", 200, 160},
                                     {81, 3, "moved", 270, 30},
                                     {82, 3, "ended", 270, 30}},
                                    90);
    ExpectCleanHudRun(run);
    EXPECT_EQ(Bits(run.output, 9), "0 pressed 0 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 10), "0 pressed 1 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 11), "1 pressed 0 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 12), "1 pressed 0 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 13), "0 pressed 0 released 1") << run.output;
    EXPECT_EQ(Bits(run.output, 14), "0 pressed 0 released 0") << run.output;
    // A touched button takes the highlight colour (red), an untouched one its own.
    EXPECT_NE(Frame(run.output, 11, "held").find("colour 1"), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 14, "held").find("colour 0.5"), std::string::npos) << run.output;

    EXPECT_EQ(Bits(run.output, 40), "0 pressed 1 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 41), "0 pressed 0 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 42), "0 pressed 0 released 0") << run.output;

    EXPECT_EQ(Bits(run.output, 80), "0 pressed 0 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 81), "1 pressed 0 released 0") << run.output;
    EXPECT_EQ(Bits(run.output, 82), "0 pressed 0 released 1") << run.output;
}

TEST_F(GameHudRun, ALaterFingerThatMissesClearsNothingOfAHeldButton)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Buttons",
                                    {{10, 1, "began", 270, 30},
                                     {12, 2, "began", 100, 200},
                                     {14, 2, "ended", 100, 200},
                                     {16, 1, "ended", 270, 30}},
                                    20);
    ExpectCleanHudRun(run);
    for (int frame : {12, 13, 14, 15})
        EXPECT_EQ(Bits(run.output, frame), "1 pressed 0 released 0") << frame << run.output;
    EXPECT_EQ(Bits(run.output, 16), "0 pressed 0 released 1") << run.output;
}

// Button mode: (480 x fraction, 320 x fraction) with button 0's authored size (64 x 64) for
// buttons 0 and 1 and button 2's (48 x 48) for the arrows; touch mode keeps two.
TEST_F(GameHudRun, TheLayoutFollowsTheControlModeAndIsMadeAgainWhenItToggles)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Buttons", {}, 102);
    ExpectCleanHudRun(run);
    const std::vector<std::pair<std::string, std::string>> start = {
        {"ActionButton", "240 0 64 64"}, {"SecondButton", "240 240 64 64"}, {"LeftButton", "0 0 48 48"},
        {"RightButton", "60 0 48 48"},   {"UpButton", "420 80 48 48"},      {"DownButton", "420 0 48 48"}};
    const size_t toggled = run.output.find("HudProbe 100: buttons 2");
    ASSERT_NE(toggled, std::string::npos) << run.output;
    const std::string before = run.output.substr(0, toggled);
    const std::string after = run.output.substr(toggled);
    EXPECT_NE(before.find(": buttons 6"), std::string::npos) << run.output;
    for (const auto& [button, rect] : start)
        EXPECT_NE(before.find(": " + button + " " + rect + "\n"), std::string::npos) << button << run.output;
    const std::vector<std::pair<std::string, std::string>> touch = {
        {"ActionButton", "0 0 64 64"}, {"SecondButton", "360 0 64 64"}, {"LeftButton", "none"},
        {"RightButton", "none"},       {"UpButton", "none"},            {"DownButton", "none"}};
    for (const auto& [button, rect] : touch)
        EXPECT_NE(after.find(": " + button + " " + rect + "\n"), std::string::npos) << button << run.output;
}

// A finger holding the up arrow (420, 80, 48, 48) while the options switch to touch mode: the
// arrow is gone and so is its held bit, so a hanging actor climbs no further.
TEST_F(GameHudRun, AnArrowHeldWhenTouchModeRemovesItHoldsNothingMore)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Buttons", {{90, 1, "began", 440, 100}, {92, 1, "moved", 441, 100},
                                                {106, 1, "ended", 441, 100}},
                                    108);
    ExpectCleanHudRun(run);
    for (int frame : {93, 99})
        EXPECT_EQ(Bits(run.output, frame), "16 pressed 0 released 0") << frame << run.output;
    for (int frame : {101, 105, 106, 107})
        EXPECT_EQ(Bits(run.output, frame), "0 pressed 0 released 0") << frame << run.output;
}

// Touch mode: button 0 at (0, 0, 64, 64), button 1 at (360, 0, 64, 64).
TEST_F(GameHudRun, DragsAndPinchesFollowTheFingersAndBlockTheButtons)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Touch",
                                    {{10, 1, "began", 100, 100},
                                     {11, 1, "moved", 120, 110},
                                     {12, 1, "moved", 150, 110},
                                     {13, 1, "ended", 150, 110},
                                     {50, 2, "began", 100, 160},
                                     {50, 3, "began", 200, 160},
                                     {51, 3, "moved", 250, 160},
                                     {52, 2, "moved", 50, 160},
                                     {53, 2, "ended", 50, 160},
                                     {53, 3, "ended", 250, 160},
                                     // A drag onto button 0: the button does not react.
                                     {80, 4, "began", 150, 100},
                                     {81, 4, "moved", 120, 60},
                                     {82, 4, "moved", 40, 40},
                                     {83, 4, "ended", 40, 40}},
                                    90);
    ExpectCleanHudRun(run);
    EXPECT_NE(Frame(run.output, 11, "held").find("drag 20 10 pinch 0"), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 12, "held").find("drag 30 0 pinch 0"), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 13, "held").find("drag 0 0 pinch 0"), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 50, "held").find("pinch 0 "), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 51, "held").find("pinch 50 "), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 52, "held").find("pinch 50 "), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 54, "held").find("pinch 0 "), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 81, "held").find("drag -30 -40"), std::string::npos) << run.output;
    for (int frame : {82, 83})
        EXPECT_EQ(Bits(run.output, frame), "0 pressed 0 released 0") << frame << run.output;
}

// A second tap within 0.95 s of the first lift halts the level, though frames without a touch
// come between; taps 1.2 s apart do not.
TEST_F(GameHudRun, TwoTapsHalfASecondApartHaltTheLevelButNotTapsFartherApart)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunScene("Touch",
                                    {{120, 1, "began", 200, 200},
                                     {121, 1, "ended", 200, 200},
                                     {156, 2, "began", 200, 200},
                                     {157, 2, "ended", 200, 200},
                                     {200, 3, "began", 200, 200},
                                     {201, 3, "ended", 200, 200},
                                     {215, 4, "began", 200, 200},
                                     {216, 4, "ended", 200, 200}},
                                    220);
    ExpectCleanHudRun(run);
    EXPECT_NE(Frame(run.output, 157, "held").find("halted False"), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 214, "held").find("taps 1 halted False"), std::string::npos) << run.output;
    EXPECT_NE(Frame(run.output, 215, "held").find("halted True"), std::string::npos) << run.output;
}

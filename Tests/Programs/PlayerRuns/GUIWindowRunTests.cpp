// An in-game window in the headless player: a drag on an empty part of it moves it, a drag of
// its scroll view's thumb scrolls the 20 labels; the script logs both, and the capture shows the
// window where the rects put it.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

// The window (20, 40, 200, 220) is dragged from (170, 80) to (210, 110): by (40, 30) to (60, 70).
// Its scroll view (10, 65, 180, 140) of 480 px of labels has a vertical bar at x 174 (163 px of
// clip, a 1 px margin) with 16 px end buttons: a 108 px trough for 0 ... 480, 0.225 px a pixel of
// content, the thumb 140 x 0.225 = 31.5 long from y 81. Dragged 45 px from (242, 160) (window at
// (60, 70): inside the thumb at 234 ... 250, 151 ... 182.5) it scrolls 45 / 0.225 = 200.
TEST(PlayerRunGUIWindow, DragsMoveTheWindowAndScrollItsLabels)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GUIWindow/Levels", {"Window.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::filesystem::path input = bundle.Root() / "input.txt";
    std::ofstream(input) << "5 touch 1 began 170 80\n6 touch 1 moved 190 95\n7 touch 1 moved 210 110\n"
                            "8 touch 1 ended 210 110\n10 touch 2 began 242 160\n11 touch 2 moved 242 185\n"
                            "12 touch 2 moved 242 205\n13 touch 2 ended 242 205\n";
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame16.png").string();
    const CommandRun run = bundle.Run(18, "--input '" + input.string() + "' --capture 16:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    EXPECT_NE(run.output.find("GUIWindowShowcase rect (20, 40, 200, 220) scroll 0 in frame"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("GUIWindowShowcase rect (60, 70, 200, 220) scroll 0 in frame"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("GUIWindowShowcase rect (60, 70, 200, 220) scroll 200 in frame"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("menu pressed"), std::string::npos) << run.output;

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(capture, "GUI/player_window_dragged.png", 320, 480, frame, reference));
    // The focused window's on look (32 texels: a one-texel edge (180, 180, 220), 18 rows of title
    // (96, 96, 140) and the fill (52, 52, 60), both at alpha 250 over black) at (60, 70).
    ExpectColor(reference, 60, 70, 180, 180, 220, "window corner");
    ExpectColor(reference, 66, 80, 94, 94, 137, "window title");
    ExpectColor(reference, 63, 280, 51, 51, 59, "window fill");
    ExpectColor(reference, 59, 150, 0, 0, 0, "left of the window");
    ExpectColor(reference, 30, 50, 0, 0, 0, "where the window was");
    ExpectColor(reference, 260, 150, 0, 0, 0, "right of the window");
    // The scroll bar's thumb, scrolled 200: from 151 + 200 x 0.225 = 196 to 227.5; the trough
    // (fill (40, 40, 40) at alpha 200 over the window's fill) above it.
    ExpectColor(reference, 242, 210, 150, 150, 150, "scroll thumb");
    ExpectColor(reference, 242, 170, 42, 42, 44, "scroll trough above the thumb");
    ExpectMatchesReference(frame, reference, "player_window_dragged");
}

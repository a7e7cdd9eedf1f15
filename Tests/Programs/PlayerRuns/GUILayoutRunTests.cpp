// The GUI milestone in the headless player: a camera with a GUI layer draws a screen texture
// and a screen text; a behaviour draws a button at a fixed rect and a laid-out column in the
// built-in skin. A first run reads what the skin measures; the column's rects follow from the
// layout rules; a second run taps the second button of the column at its computed centre.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

// The area (20, 100, 200, 320) is a column without style: its children's common margins (the
// skin's 4 all round) become its own, so each child starts at x 0 and, stretching, is 200 wide.
// Down the column each keeps its own height (none stretches), the first at y 0, each next one
// the larger of the facing margins (4) below the one before.
TEST(PlayerRunGUILayout, TheColumnFollowsTheLayoutRulesAndATapPressesItsSecondButtonOnce)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GUILayout/Levels", {"Menu.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const CommandRun measure = bundle.Run(4, "");
    ASSERT_EQ(measure.status, 0) << measure.output;
    EXPECT_FALSE(std::regex_search(measure.output, std::regex("\\b[Ee]rror|Exception"))) << measure.output;
    const std::vector<double> heights = NumbersAfter(measure.output, "GUILayoutShowcase heights", 6);
    const std::vector<double> rects = NumbersAfter(measure.output, "GUILayoutShowcase rects", 24);
    ASSERT_EQ(heights.size(), 6u) << measure.output;
    ASSERT_EQ(rects.size(), 24u) << measure.output;
    double y = 0;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(rects[4 * i], 0.0) << "control " << i;
        EXPECT_EQ(rects[4 * i + 1], y) << "control " << i;
        EXPECT_EQ(rects[4 * i + 2], 200.0) << "control " << i;
        EXPECT_EQ(rects[4 * i + 3], heights[i]) << "control " << i;
        y += heights[i] + 4;
    }
    ASSERT_GT(heights[2], 10.0);
    // A word-wrapped label placed 100 wide gets the height of its text wrapped at 100: more
    // than one line's.
    const std::vector<double> wrapped = NumbersAfter(measure.output, "GUILayoutShowcase wrapped", 4);
    ASSERT_EQ(wrapped.size(), 4u) << measure.output;
    EXPECT_EQ(wrapped[0], 100.0);
    EXPECT_EQ(wrapped[1], wrapped[2]);
    EXPECT_GT(wrapped[1], wrapped[3]);

    // The second button of the column, on the screen.
    const double top = 100 + rects[9], bottom = top + heights[2];
    const int tapY = int(top + heights[2] / 2);
    const std::filesystem::path input = bundle.Root() / "input.txt";
    std::ofstream(input) << "8 touch 1 began 120 " << tapY << "\n9 touch 1 ended 120 " << tapY << "\n";
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame5.png").string();
    const CommandRun run = bundle.Run(12, "--input '" + input.string() + "' --capture 5:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "GUILayoutShowcase options pressed in frame"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "play pressed") + CountOccurrences(run.output, "quit pressed"), 0u)
        << run.output;

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(capture, "GUI/player_layout_menu.png", 320, 480, frame, reference));
    // The button's normal look (edge 200, fill 96) over its computed rect, black between the
    // buttons; the slider's bar, texel rows 6 to 9 of 16 (110) stretched over its 12 rows
    // sampled nearest: row r takes texel (r + 0.5) * 16 / 12, so rows 5 and 6 (7.3, 8.7) are
    // bar and row 1 (2.0) is clear (rows 4 and 7 fall on texel edges and are not checked); the
    // red screen texture at the viewport's (0.9, 0.9), 32 px square: 272 ... 304, 32 ... 64.
    ExpectColor(reference, 20, int(top), 200, 200, 200, "options button edge");
    ExpectColor(reference, 24, int(top + heights[2] / 2), 96, 96, 96, "options button fill");
    ExpectColor(reference, 219, int(bottom) - 1, 200, 200, 200, "options button corner");
    ExpectColor(reference, 120, int(top) - 2, 0, 0, 0, "between the buttons");
    ExpectColor(reference, 19, int(top + 3), 0, 0, 0, "left of the column");
    const double slider = 100 + rects[21];
    ExpectColor(reference, 150, int(slider) + 5, 110, 110, 110, "slider bar");
    ExpectColor(reference, 150, int(slider) + 6, 110, 110, 110, "slider bar, lower row");
    ExpectColor(reference, 150, int(slider) + 1, 0, 0, 0, "above the slider bar");
    ExpectColor(reference, 288, 48, 255, 0, 0, "screen texture");
    ExpectColor(reference, 268, 48, 0, 0, 0, "left of the screen texture");
    ExpectColor(reference, 288, 66, 0, 0, 0, "below the screen texture");
    ExpectColor(reference, 200, 400, 200, 200, 200, "fixed button edge");
    // The screen text's glyphs begin 0.05 of the width in (x 16) and below 0.97 of the height
    // (y 14): something lit there, nothing above it.
    size_t lit = 0, litAbove = 0;
    for (int py = 0; py < 40; ++py)
        for (int px = 0; px < 100; ++px)
            if (Pixel(reference, px, py)[0] > 60)
                ++(py < 14 || px < 16 ? litAbove : lit);
    EXPECT_GT(lit, 20u);
    EXPECT_EQ(litAbove, 0u);
    ExpectMatchesReference(frame, reference, "player_layout_menu");
}

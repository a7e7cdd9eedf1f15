// The built-in skin in the headless player: a behaviour's repaint draws the skin's box, a
// button off and on, and a label cut by a pushed clip, over a black clear. The captured frame
// matches its reference, and the reference shows each piece where the skin's textures, the
// snapped rects and the clip put it.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace
{
int Brightness(const uint8_t* p)
{
    return p[0] + p[1] + p[2];
}
} // namespace

TEST(PlayerRunGUISkin, TheBuiltinSkinsBoxButtonsAndAClippedLabelMatchTheirReference)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GUISkin/Levels", {"Showcase.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame5.png").string();
    const CommandRun run = bundle.Run(7, "--capture 5:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    EXPECT_NE(run.output.find("GUISkinShowcase skin GameSkin box border EdgeOffsets (l:3 r:3 t:3 b:3) label line"),
              std::string::npos)
        << run.output;

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capture, "GUI/player_skin_showcase.png", 320, 480, frame, reference));

    // The box (20, 20, 200, 100): its one-texel edge (160) at the corners, its fill (64 at
    // alpha 224/255 over black: 56) inside, black outside.
    ExpectColor(reference, 20, 20, 160, 160, 160, "box corner");
    ExpectColor(reference, 219, 119, 160, 160, 160, "box far corner");
    ExpectColor(reference, 120, 21, 56, 56, 56, "box fill under its top edge");
    ExpectColor(reference, 19, 20, 0, 0, 0, "left of the box");
    ExpectColor(reference, 220, 70, 0, 0, 0, "right of the box");
    // The buttons (20, 140, 120, 30) off and (160, 140, 120, 30) on: their fills beside the
    // centred words.
    ExpectColor(reference, 25, 155, 96, 96, 96, "button off");
    ExpectColor(reference, 165, 155, 60, 90, 160, "button on");
    ExpectColor(reference, 20, 140, 200, 200, 200, "button off's edge");
    ExpectColor(reference, 159, 155, 0, 0, 0, "between the buttons");
    // The label's row of W's runs far past the clip (20, 200, 100, 40): there is text inside
    // the clip and none from its right edge on.
    int inside = 0, outside = 0;
    for (int y = 200; y < 240; ++y)
    {
        for (int x = 20; x < 120; ++x)
            inside += Brightness(Pixel(reference, x, y)) > 200;
        for (int x = 120; x < 320; ++x)
            outside += Brightness(Pixel(reference, x, y)) > 30;
    }
    EXPECT_GT(inside, 100) << "the label's text inside its clip";
    EXPECT_EQ(outside, 0) << "nothing past the clip's right edge";

    // Every channel within one 5-6-5 step, at most 0.1% of the pixels beyond.
    ExpectMatchesReference(frame, reference, "player_skin_showcase");
}

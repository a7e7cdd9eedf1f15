// The stand-alone GUI controls in the headless player: a button, a toggle, a label and a box
// in the built-in skin, tapped through the input script. The press is logged once, the toggle's
// new value once, and the captures before, during the press and after the toggle's tap show
// the skin's looks where the rects put them.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

// The button (20, 20, 120, 40) is tapped at (80, 40) in frames 8 to 10, the toggle (20, 80,
// 160, 30) at (60, 95) in frames 14 to 15, its 14 x 14 check box in the rect's top-left corner.
TEST(PlayerRunGUIControls, TapsPressTheButtonOnceAndFlipTheToggleAsTheSkinShows)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GUIControls/Levels", {"Controls.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::filesystem::path input = bundle.Root() / "input.txt";
    std::ofstream(input) << "8 touch 1 began 80 40\n10 touch 1 ended 80 40\n14 touch 2 began 60 95\n"
                            "15 touch 2 ended 60 95\n";
    auto capture = [&](int frame) { return (std::filesystem::path(folder.Path()) / ("frame" + std::to_string(frame) + ".png")).string(); };
    const CommandRun run = bundle.Run(20, "--input '" + input.string() + "' --capture 5:" + capture(5) + " --capture 9:" +
                                              capture(9) + " --capture 18:" + capture(18));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "GUIControlsShowcase pressed in frame"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "GUIControlsShowcase sound True changed True"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "GUIControlsShowcase sound"), 1u) << run.output;

    const char* names[] = {"player_controls_before", "player_controls_pressed", "player_controls_toggled"};
    const int frames[] = {5, 9, 18};
    RGBAImage frame[3], reference[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(capture(frames[i]), std::string("GUI/") + names[i] + ".png", 320,
                                                        480, frame[i], reference[i]));

    // The button's 16-texel textures have a one-texel edge and a fill, stretched over the
    // rect with 3-texel borders: before the tap the normal look (edge 200, fill 96), held
    // under the finger the active one (edge 255, fill 48).
    ExpectColor(reference[0], 20, 20, 200, 200, 200, "button edge before");
    ExpectColor(reference[0], 25, 40, 96, 96, 96, "button fill before");
    ExpectColor(reference[1], 20, 20, 255, 255, 255, "button edge pressed");
    ExpectColor(reference[1], 25, 40, 48, 48, 48, "button fill pressed");
    ExpectColor(reference[0], 19, 40, 0, 0, 0, "left of the button");
    ExpectColor(reference[2], 25, 40, 96, 96, 96, "button fill after its release");
    // The toggle's box: its 14 x 14 frame at (20, 80) (edge 200, fill 40), nothing below it
    // in the rect; once on, with the mouse left where the finger lifted, the on-hover look:
    // edge 220, fill 70 and a mark over texels 4 to 9 of (140, 220, 140).
    ExpectColor(reference[0], 20, 80, 200, 200, 200, "toggle edge off");
    ExpectColor(reference[0], 26, 86, 40, 40, 40, "toggle box off");
    ExpectColor(reference[0], 22, 100, 0, 0, 0, "below the toggle's box");
    ExpectColor(reference[2], 20, 80, 220, 220, 220, "toggle edge on");
    ExpectColor(reference[2], 31, 91, 70, 70, 70, "toggle box fill on");
    ExpectColor(reference[2], 26, 86, 140, 220, 140, "toggle mark on");
    ExpectColor(reference[2], 185, 86, 0, 0, 0, "right of the toggle");
    // The rest of the rect stretches the box texture's two transparent texels: nothing shows
    // beside the box, below it, or at the rect's far edge (the texels next to them are drawn
    // texel by texel and clamped, never blended in).
    for (int i : {0, 2})
    {
        ExpectColor(reference[i], 35, 86, 0, 0, 0, "just right of the toggle's box");
        ExpectColor(reference[i], 26, 95, 0, 0, 0, "just below the toggle's box");
        ExpectColor(reference[i], 175, 88, 0, 0, 0, "the toggle rect's far edge");
        ExpectColor(reference[i], 26, 108, 0, 0, 0, "the toggle rect's bottom edge");
    }
    // The box (20, 180, 200, 100): edge 160 and fill 56 as in the skin's own run.
    ExpectColor(reference[0], 20, 180, 160, 160, 160, "box corner");
    ExpectColor(reference[0], 120, 260, 56, 56, 56, "box fill");

    for (int i = 0; i < 3; ++i)
        ExpectMatchesReference(frame[i], reference[i], names[i]);
}

// A tap on the name field opens the keyboard; the typed name, cut to the field's 12 characters,
// reaches the script once, when return closes the keyboard.
TEST(PlayerRunGUIControls, ATappedTextFieldGetsTheTypedTextWhenTheKeyboardIsDone)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GUIControls/Levels", {"TextField.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::filesystem::path input = bundle.Root() / "input.txt";
    std::ofstream(input) << "5 touch 1 began 60 35\n6 touch 1 ended 60 35\n8 type Rowan Ashgrove\n"
                            "10 return\n";
    const CommandRun run = bundle.Run(14, "--input '" + input.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception|[Ww]arning"))) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "GUITextFieldShowcase name 'Rowan Ashgro' in frame"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "GUITextFieldShowcase name"), 1u) << run.output;

    // The editor's drawing: the skin's text field pads 4 each side, so 60 px leave 52 inside. A
    // text narrower than that keeps its scroll at 0; at the end of a longer one the caret sits
    // at the inner right edge: scroll = caret x - 52.
    std::smatch m;
    const std::string number = "(-?[0-9.]+)";
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex("short scroll " + number + " caret " + number + " inner " +
                                                            number + " width " + number)))
        << run.output;
    EXPECT_EQ(std::stof(m[1]), 0.0f);
    EXPECT_EQ(std::stof(m[3]), 52.0f);
    EXPECT_LT(std::stof(m[4]), 52.0f);
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex("long scroll " + number + " caret " + number + " inner " +
                                                            number + " width " + number)))
        << run.output;
    EXPECT_GT(std::stof(m[2]), 52.0f);
    EXPECT_NEAR(std::stof(m[1]), std::stof(m[2]) - 52.0f, 1e-3f);
}

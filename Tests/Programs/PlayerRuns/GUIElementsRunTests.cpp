// The component GUI in the headless player: a camera's GUI layer draws a bordered screen
// texture from a content PNG and two screen texts, anchored at their upper left and at their
// centre. The captured frame matches its reference, whose key pixels follow from the pixel
// inset, the nine-slice borders and the anchors; a script hit-tests taps against the layer.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace
{
bool IsBright(const RGBAImage& image, int x, int y)
{
    const uint8_t* p = Pixel(image, x, y);
    return p[0] > 100 && p[1] > 100 && p[2] > 100;
}

// The lit pixels' box in the window's rows and columns [x0, x1) x [y0, y1).
struct LitBox
{
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};

LitBox FindLit(const RGBAImage& image, int x0, int y0, int x1, int y1)
{
    LitBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (IsBright(image, x, y))
            {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    return box;
}
} // namespace

// The level (320 x 480): "Panel" at (0, 0) with scale 0 and pixel inset (40, 60, 100, 50),
// borders 8 on a 32 x 32 texture whose outer 8 texels are red and whose middle is blue, so
// it covers window columns 40 ... 139 and rows 480 - 110 ... 480 - 61 (370 ... 419), red on
// the outer 8 pixels and blue inside; "Title" ("Score", anchor 0, upper left) at (0.05, 0.9),
// whose text starts at column 16 and row 48; "Centre" ("Ready", anchor 4) at (0.5, 0.5),
// centred on (160, 240). Taps on the panel's middle, on the centred text and on empty
// screen hit the panel, the text and nothing.
TEST(PlayerRunGUIElements, TheLayerDrawsABorderedTextureAndAnchoredTextsAndHitTestsTaps)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(
        bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GUIElements/Levels", {"Elements.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::filesystem::path input = bundle.Root() / "input.txt";
    std::ofstream(input) << "8 touch 1 began 90 395\n9 touch 1 ended 90 395\n"
                         << "10 touch 1 began 160 240\n11 touch 1 ended 160 240\n"
                         << "12 touch 1 began 250 100\n13 touch 1 ended 250 100\n";
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame5.png").string();
    const CommandRun run = bundle.Run(15, "--input '" + input.string() + "' --capture 5:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    // Touch positions are the screen's, y from the bottom.
    EXPECT_NE(run.output.find("GUIElementsProbe touch at 90 85 hits Panel"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("GUIElementsProbe touch at 160 240 hits Centre"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("GUIElementsProbe touch at 250 380 hits nothing"), std::string::npos) << run.output;

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capture, "GUI/player_gui_elements.png", 320, 480, frame, reference));
    // The panel: its borders keep the texture's 8 red texels on 8 pixels at every side, the
    // middle stretches the blue texels; black around it. (Pixels next to a piece's edge mix
    // two texels under filtering and are not checked.)
    struct KeyPixel
    {
        int x, y, r, g, b;
        const char* what;
    };
    const KeyPixel panel[] = {
        {43, 395, 255, 0, 0, "left border"},          {136, 395, 255, 0, 0, "right border"},
        {90, 373, 255, 0, 0, "top border"},           {90, 416, 255, 0, 0, "bottom border"},
        {43, 373, 255, 0, 0, "upper left corner"},    {136, 416, 255, 0, 0, "lower right corner"},
        {60, 395, 0, 0, 255, "middle near the left"}, {90, 395, 0, 0, 255, "middle"},
        {120, 380, 0, 0, 255, "middle near the upper right"},
        {37, 395, 0, 0, 0, "left of the panel"},      {142, 395, 0, 0, 0, "right of the panel"},
        {90, 367, 0, 0, 0, "above the panel"},        {90, 422, 0, 0, 0, "below the panel"},
    };
    for (const KeyPixel& p : panel)
        ExpectColor(reference, p.x, p.y, p.r, p.g, p.b, p.what);
    // The upper-left text: lit pixels only right of column 16 and below row 48.
    const LitBox title = FindLit(reference, 0, 0, 160, 120);
    EXPECT_GT(title.count, 20);
    EXPECT_GE(title.left, 16);
    EXPECT_GE(title.top, 48);
    EXPECT_LT(title.left, 16 + 6) << "the text begins at its anchor";
    EXPECT_LT(title.top, 48 + 12) << "the text hangs from its anchor";
    // The centred text: its ink is centred on (160, 240) across, and spans the centre row.
    const LitBox centre = FindLit(reference, 80, 200, 240, 280);
    EXPECT_GT(centre.count, 20);
    EXPECT_LE(std::abs((centre.left + centre.right) / 2 - 160), 3) << centre.left << " " << centre.right;
    EXPECT_LT(centre.top, 240);
    EXPECT_GT(centre.bottom, 232);
    EXPECT_LT(centre.bottom - centre.top, 30);

    ExpectMatchesReference(frame, reference, "player_gui_elements");
}

// The immediate-drawing milestone: a camera's script draws in its OnPostRender message, after
// LoadPixelMatrix, a quad and two lines at given pixel coordinates; the captured frame shows
// them there and the background around them.
#include "CapturedFrame.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "ReferenceImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace
{
// The level (GLDraw/Levels/GLDraw.json): a 320 x 480 frame cleared to (0.1, 0.1, 0.4). The
// pixel matrix counts rows from the bottom, the captured image from the top: row = 479 - y.
struct GLDrawPixel
{
    const char* what;
    int x, yFromBottom;
    double r, g, b;
};

const GLDrawPixel kGLDrawPixels[] = {
    {"quad's middle", 80, 140, 1, 0, 0},
    {"quad's inner corner", 41, 101, 1, 0, 0},
    {"quad's far inner corner", 119, 179, 1, 0, 0},
    {"left of the quad", 38, 140, 0.1, 0.1, 0.4},
    {"above the quad", 80, 182, 0.1, 0.1, 0.4},
    {"horizontal line", 20, 300, 1, 1, 0},
    {"horizontal line far right", 310, 300, 1, 1, 0},
    {"beside the horizontal line", 20, 302, 0.1, 0.1, 0.4},
    {"vertical line", 200, 20, 0, 1, 0},
    {"vertical line high up", 200, 460, 0, 1, 0},
    {"beside the vertical line", 202, 20, 0.1, 0.1, 0.4},
    {"crossing, the later line on top", 200, 300, 0, 1, 0},
    {"elsewhere", 280, 60, 0.1, 0.1, 0.4},
};
} // namespace

TEST(PlayerRunGLDraw, LinesAndAQuadDrawnAfterThePixelMatrixLandOnTheirPixels)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/GLDraw/Levels", {"GLDraw.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame2.png").string();
    const CommandRun run = bundle.Run(3, "--capture 2:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "GLOverlay: drawn"), 1u) << run.output;

    RGBAImage frame;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    for (const GLDrawPixel& e : kGLDrawPixels)
        ExpectColor(frame, e.x, 479 - e.yFromBottom, int(e.r * 255 + 0.5), int(e.g * 255 + 0.5), int(e.b * 255 + 0.5), e.what);
}

// The render texture and lighting milestone: a script renders a second, disabled camera into a
// render texture, copies it with ReadPixels into a Texture2D and logs its middle pixel, which
// is that camera's background colour; another fades the level's light, and the captured frame
// of the main camera shows the lit cube in the colour the faded light gives it.
#include "CapturedFrame.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "ReferenceImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

namespace
{
// The level (RenderProbe/Levels/RenderProbe.json). The probe camera looks along +z from
// z = 10, away from everything, and clears to (0.2, 0.6, 0.4): bytes 51, 153, 102 in the
// 32-bit texture the script asks for (the device's default is 16-bit, 49 154 99).
// The main camera is orthographic of size 5 at (0, 0, -10), 320 x 480: 48 pixels a unit, the
// origin at pixel (160, 240). The cube of side 2 at the origin covers columns 112 to 207 and
// rows 192 to 287; its face towards the camera has the normal (0, 0, -1). The directional
// light keeps the identity rotation: it shines along +z, so L = (0, 0, -1) and N.L = 1.
// Ambient light is black and the Diffuse shader doubles: a channel c lit by intensity i reads
// min(1, 2 min(1, i c N.L)). The script fades the intensity from 1 by 0.25 a frame to 0.25,
// so the cube's (0.8, 0.4, 0.2) shows as (0.4, 0.2, 0.1).
double ProbeLit(double colour, double intensity) { return std::min(1.0, 2.0 * std::min(1.0, intensity * colour)); }

struct ProbePixel
{
    const char* what;
    int x, y;
    double r, g, b;
};
} // namespace

TEST(PlayerRunRenderProbe, ACameraRenderedIntoATextureReadsItsBackgroundAndAFadedLightLitsTheCube)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/RenderProbe/Levels", {"RenderProbe.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame8.png").string();
    const CommandRun run = bundle.Run(9, "--capture 8:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "ProbeReader: pixel 51 153 102 255"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "LightFade: intensity 0.25"), 1u) << run.output;

    const ProbePixel pixels[] = {
        {"the cube's middle", 160, 240, ProbeLit(0.8, 0.25), ProbeLit(0.4, 0.25), ProbeLit(0.2, 0.25)},
        {"near the cube's upper left corner", 115, 195, ProbeLit(0.8, 0.25), ProbeLit(0.4, 0.25), ProbeLit(0.2, 0.25)},
        {"near the cube's lower right corner", 204, 284, ProbeLit(0.8, 0.25), ProbeLit(0.4, 0.25), ProbeLit(0.2, 0.25)},
        {"left of the cube", 108, 240, 0.1, 0.1, 0.4},
        {"below the cube", 160, 291, 0.1, 0.1, 0.4},
        // The main camera's frame is not the probe's.
        {"a corner of the frame", 5, 5, 0.1, 0.1, 0.4},
    };
    RGBAImage frame;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    for (const ProbePixel& e : pixels)
        ExpectColor(frame, e.x, e.y, int(e.r * 255 + 0.5), int(e.g * 255 + 0.5), int(e.b * 255 + 0.5), e.what);
}

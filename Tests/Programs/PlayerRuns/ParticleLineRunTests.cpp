// The particle and line milestone: a script emits 100 particles at rest with given positions
// and colours (no animator, no automatic emission) and draws a line through four points; ten
// frames later it reports the particles as the engine keeps them, and the captured frame shows
// the line where its points and widths put it.
#include "CapturedFrame.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "ReferenceImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace
{
// The level (ParticleLine/Levels/ParticleLine.json): an orthographic camera of size 5, 320 x
// 480, 48 pixels a unit, the origin at pixel (160, 240), rows from the top. The line runs
// through (-3, 2), (-1, 2), (1, 2) and (3, 2): columns 16 to 304 around row 144. Its width
// goes from 0.5 at the first point to 0.25 at the last, so half of it at x is
// 0.25 - 0.125 (x + 3) / 6. A pixel's centre is at x = (column + 0.5 - 160) / 48 and
// y = (240 - row - 0.5) / 48.
// Column 40: x -2.4896, half width 0.2394 (11.5 pixels): rows 133 to 154 are on the line.
// Column 280: x 2.5104, half width 0.1352 (6.5 pixels): rows 138 to 150.
struct LinePixel
{
    const char* what;
    int x, y;
    double r, g, b;
};

const LinePixel kLinePixels[] = {
    {"the line's middle", 160, 144, 1, 1, 0},
    {"wide end, upper edge inside", 40, 134, 1, 1, 0},
    {"wide end, lower edge inside", 40, 153, 1, 1, 0},
    {"wide end, above", 40, 131, 0.1, 0.1, 0.4},
    {"wide end, below", 40, 156, 0.1, 0.1, 0.4},
    {"narrow end, upper edge inside", 280, 139, 1, 1, 0},
    {"narrow end, lower edge inside", 280, 149, 1, 1, 0},
    {"narrow end, where the wide end is still line", 280, 134, 0.1, 0.1, 0.4},
    {"narrow end, below", 280, 152, 0.1, 0.1, 0.4},
    {"past the last point", 310, 144, 0.1, 0.1, 0.4},
    {"before the first point", 10, 144, 0.1, 0.1, 0.4},
    {"the middle of the frame", 160, 240, 0.1, 0.1, 0.4},
};
} // namespace

TEST(PlayerRunParticleLine, EmittedParticlesStayAsGivenAndTheLineLiesOnItsPoints)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/ParticleLine/Levels", {"ParticleLine.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame12.png").string();
    const CommandRun run = bundle.Run(13, "--capture 12:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    // The first particle: at (-4.5, -4.5, 5), colour (0, 1, 0.5, 1), in bytes 0, 255, 128 (127.5 +
    // 0.5 cut) and 255. Particle 37 of the grid: x 7 - 4.5, y 3 - 4.5; its colour (0.37, 0.63,
    // 0.5, 1) in bytes 94 (94.35 + 0.5 cut), 161, 128, 255. Both at rest, with 100 seconds of
    // energy less the ten frames' time.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        run.output, match,
        std::regex("ParticleLineDriver: 100 particles, the first at -4.5 -4.5 5 size 0.2 energy ([0-9.]+) colour 0 255 "
                   "128 255 velocity 0, particle 37 at 2.5 -1.5 5 size 0.2 energy ([0-9.]+) colour 94 161 128 255 "
                   "velocity 0")))
        << run.output;
    for (int i = 1; i <= 2; ++i)
    {
        const double energy = std::stod(match[i]);
        EXPECT_LE(energy, 100.0);
        EXPECT_GT(energy, 99.0);
    }

    RGBAImage frame;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    for (const LinePixel& e : kLinePixels)
        ExpectColor(frame, e.x, e.y, int(e.r * 255 + 0.5), int(e.g * 255 + 0.5), int(e.b * 255 + 0.5), e.what);
}

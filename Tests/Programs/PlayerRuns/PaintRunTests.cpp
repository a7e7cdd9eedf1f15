// The game's road for materials: a script sets renderer.material.color on one of two cubes
// that share a material, and the captured frame shows only that cube in its new colour.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "ReferenceImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace
{
// The level (Paint/Levels/Paint.json): an orthographic camera of size 5 at (0, 0, -10) looking
// along +z, 320 x 480, so 48 pixels a unit with the origin at pixel (160, 240); the cubes of
// side 2 at x -1.5 (painted) and 1.5. The unlit pass draws the material's colour as it is.
struct PaintPixel
{
    const char* what;
    int x, y;
    double r, g, b;
};

const PaintPixel kPaintPixels[] = {
    {"background", 20, 20, 0.1, 0.1, 0.4},
    {"painted cube's copy", 160 - 72, 240, 0.9, 0.3, 0.1},
    {"painted cube near its edge", 160 - 72 - 40, 240 + 40, 0.9, 0.3, 0.1},
    {"other cube, shared material", 160 + 72, 240, 0.2, 0.6, 0.3},
    {"between the cubes", 160, 240, 0.1, 0.1, 0.4},
};
} // namespace

TEST(PlayerRunPaint, AColourSetThroughOneRenderersMaterialChangesOnlyThatCube)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Paint/Levels", {"Paint.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame2.png").string();
    const CommandRun run = bundle.Run(3, "--capture 2:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "PaintLeftCube: Paint (Instance) shared Paint (Instance)"), 1u)
        << run.output;

    RGBAImage frame;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    for (const PaintPixel& e : kPaintPixels)
    {
        SCOPED_TRACE(e.what);
        const uint8_t* p = &frame.pixels[(size_t(e.y) * size_t(frame.width) + size_t(e.x)) * 4];
        // Within one step of a 5-6-5 frame.
        EXPECT_NEAR(p[0], e.r * 255, 8);
        EXPECT_NEAR(p[1], e.g * 255, 4);
        EXPECT_NEAR(p[2], e.b * 255, 8);
    }
}

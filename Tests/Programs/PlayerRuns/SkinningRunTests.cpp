// A two-bone arm skinned on the CPU in the headless player: the level turns its second bone
// 90 degrees about z, so the forearm stands up from the elbow; frame 2 matches its reference,
// and the reference holds the colours worked out by hand at four pixels.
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
// The level (Skinning/Levels/Arm.json): camera at (1, 0.5, -4) looking along +z (field of
// view 60, 320 x 480), ambient white and no light, so the Diffuse shader (DOUBLE of half the
// ambient times the colour) shows the material's colour (0.8, 0.2, 0.2). The arm is 0.4 wide
// along x from 0 to 2; its shoulder bone at the origin, its elbow bone at (1, 0, 0) turned
// so that the forearm runs from (1, 0) up to (1, 1), x 0.8 .. 1.2.
// Pixels of world (x, y, 0): column 160 + ((x - 1) / 4) / (tan 30 * 2/3) * 160, row from the
// top 240 - ((y - 0.5) / 4) / tan 30 * 240.
struct Expected
{
    const char* what;
    int x, y;
    double r, g, b;
};
const Expected kPixels[] = {
    {"upper arm at (0.5, 0)", 108, 292, 0.8, 0.2, 0.2},
    {"forearm at (1, 0.6)", 160, 229, 0.8, 0.2, 0.2},
    {"where the unturned forearm would be, (1.7, 0)", 232, 292, 0.2, 0.3, 0.6},
    {"above the forearm, (1, 1.3)", 160, 157, 0.2, 0.3, 0.6},
};

int To565(double v, int bits)
{
    return int(std::lround(v * double((1 << bits) - 1)));
}

const uint8_t* Pixel(const RGBAImage& image, int x, int y)
{
    return &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
}
} // namespace

TEST(PlayerRunSkinning, ATwoBoneArmWithItsElbowTurnedMatchesItsReferenceFrame)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Skinning/Levels", {"Arm.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame2.png").string();
    const CommandRun run = bundle.Run(4, "--capture 2:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception|bind poses"))) << run.output;

    RGBAImage frame, reference;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    const std::string referencePath = TOLVU_FIXTURES_DIR "/Filters/player_skinned_arm.png";
    if (std::getenv("TOLVU_UPDATE_REFERENCES") != nullptr)
    {
        ASSERT_TRUE(WriteRGBAPNG(referencePath, frame, error)) << error;
    }
    ASSERT_TRUE(ReadRGBAPNG(referencePath, reference, error)) << error;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    ASSERT_EQ(reference.width, frame.width);
    ASSERT_EQ(reference.height, frame.height);

    for (const Expected& e : kPixels)
    {
        const uint8_t* p = Pixel(reference, e.x, e.y);
        EXPECT_NEAR(p[0] >> 3, To565(e.r, 5), 1) << e.what;
        EXPECT_NEAR(p[1] >> 2, To565(e.g, 6), 1) << e.what;
        EXPECT_NEAR(p[2] >> 3, To565(e.b, 5), 1) << e.what;
    }

    // Every channel within one 5-6-5 step, at most 0.1% of the pixels beyond.
    size_t beyond = 0;
    const size_t count = size_t(frame.width) * size_t(frame.height);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* a = &frame.pixels[i * 4];
        const uint8_t* b = &reference.pixels[i * 4];
        if (std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 4 || std::abs(a[2] - b[2]) > 8)
            ++beyond;
    }
    if (beyond * 1000 > count)
    {
        const std::string differing = TOLVU_BINARY_DIR "/player_skinned_arm.actual.png";
        WriteRGBAPNG(differing, frame, error);
        ADD_FAILURE() << beyond << " of " << count << " pixels differ from the reference; the frame is at "
                      << differing;
    }
}

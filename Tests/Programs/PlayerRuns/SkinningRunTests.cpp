// A two-bone arm skinned on the CPU in the headless player: the level turns its second bone
// 90 degrees about z, so the forearm stands up from the elbow; frame 2 matches its reference,
// and the reference holds the colours worked out by hand at four pixels.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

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
struct SkinPixel
{
    const char* what;
    int x, y;
    double r, g, b;
};
const SkinPixel kSkinPixels[] = {
    {"upper arm at (0.5, 0)", 108, 292, 0.8, 0.2, 0.2},
    {"forearm at (1, 0.6)", 160, 229, 0.8, 0.2, 0.2},
    {"where the unturned forearm would be, (1.7, 0)", 232, 292, 0.2, 0.3, 0.6},
    {"above the forearm, (1, 1.3)", 160, 157, 0.2, 0.3, 0.6},
};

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
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capture, "Filters/player_skinned_arm.png", 320, 480, frame, reference));

    for (const SkinPixel& e : kSkinPixels)
    {
        const uint8_t* p = Pixel(reference, e.x, e.y);
        EXPECT_NEAR(p[0] >> 3, To565(e.r, 5), 1) << e.what;
        EXPECT_NEAR(p[1] >> 2, To565(e.g, 6), 1) << e.what;
        EXPECT_NEAR(p[2] >> 3, To565(e.b, 5), 1) << e.what;
    }

    // Every channel within one 5-6-5 step, at most 0.1% of the pixels beyond.
    ExpectMatchesReference(frame, reference, "player_skinned_arm");
}

// Halos, a light's lens flare and a projector in the headless player: a point light with a
// halo and a flare hangs over a grey ground, a second halo glows beside it, and an
// orthographic projector casts an orange ring and cross on the ground. Frame 30 (the flare
// faded in) matches its reference, and the reference shows each effect where it belongs.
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
// The level (Glow/Levels/Glow.json): camera at (0, 1.2, -5) looking along +z (field of view
// 60, 320 x 480). A world point (x, y, z) lands at column 160 + x / ((z + 5) tan 30 2/3) 160
// and row 240 - (y - 1.2) / ((z + 5) tan 30) 240.
int Column(double x, double z)
{
    return int(std::lround(160 + x / ((z + 5) * std::tan(M_PI / 6) * 2 / 3) * 160));
}
int Row(double y, double z)
{
    return int(std::lround(240 - (y - 1.2) / ((z + 5) * std::tan(M_PI / 6)) * 240));
}

int Sum(const uint8_t* p)
{
    return p[0] + p[1] + p[2];
}
} // namespace

TEST(PlayerRunGlow, AHaloAFlareAndAProjectorMatchTheirReferenceFrame)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Glow/Levels", {"Glow.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame30.png").string();
    const CommandRun run = bundle.Run(32, "--capture 30:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capture, "Camera/player_halo_flare_projector.png", 320, 480, frame, reference));

    // Where each effect must show in the reference.
    const uint8_t* sky = Pixel(reference, 20, 20);
    const uint8_t* lamp = Pixel(reference, Column(1.5, 4), Row(1.8, 4));
    EXPECT_GT(Sum(lamp), Sum(sky) + 300) << "the lamp's halo and flare";
    const uint8_t* spark = Pixel(reference, Column(-2, 3), Row(0.6, 3));
    EXPECT_GT(int(spark[2]), int(sky[2]) + 60) << "the blue halo";
    // The cross of the cookie runs along the projector's axes through (0, 0, 2.5) on the ground;
    // the ring's inside beside it is left grey.
    const uint8_t* cross = Pixel(reference, Column(0, 2.5), Row(0, 2.5));
    const uint8_t* inside = Pixel(reference, Column(0.5, 2.0), Row(0, 2.0));
    EXPECT_GT(int(cross[0]), int(inside[0]) + 60) << "the projected cross";
    EXPECT_LT(std::abs(int(inside[0]) - int(inside[2])), 24) << "grey ground inside the ring";

    // Every channel within one 5-6-5 step, at most 0.1% of the pixels beyond.
    ExpectMatchesReference(frame, reference, "player_halo_flare_projector");
}

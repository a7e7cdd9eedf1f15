// A line and a trail in the headless player on the virtual clock: a script moves an object
// along a circle and its trail follows it, a line joins three fixed points, and the capture at
// frame 60 matches its reference frame, which holds colours worked out by hand.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

TEST(PlayerRunStrips, ATrailFollowsACirclingObjectAndALineJoinsItsPoints)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Strips/Levels", {"Strips.json"}, TOLVU_PLAYER_RUNS_SCRIPTS), "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame60.png").string();
    const CommandRun run = bundle.Run(62, "--capture 60:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
    // The virtual clock puts frame 60 near 2 s: the object is close to half way round, at
    // (-2, 1, 0); the pixels below hold for any time within a frame of it.
    std::smatch time;
    ASSERT_TRUE(std::regex_search(run.output, time, std::regex("StripsCircler at frame 60: time ([0-9.]+)")))
        << run.output;
    EXPECT_NEAR(std::stod(time[1]), 2.0, 1.5 / 30);

    RGBAImage frame, reference;
    ASSERT_NO_FATAL_FAILURE(LoadCaptureAndReference(capture, "Filters/player_strips.png", 320, 480, frame, reference));

    // The reference by hand. The camera at (0, 0, -10) looks along +z (field of view 60,
    // 320 x 480): a point (x, y) at depth 10 lands at column 160 + (x / 10) / (tan 30 x 2/3)
    // x 160 and row 240 - (y / 10) / tan 30 x 240, 41.6 pixels a unit. Both strips use the
    // additive particle material, tint 0.5 doubled: a vertex colour of alpha 1 adds itself to
    // the black background.
    // The trail, 0.4 wide, follows the circle of radius 2 about (0, 1) a quarter turn a second
    // and keeps its samples 1 s: at frame 60 it runs from about 90 to 180 degrees, green in its first
    // three quarters (gradient entries 0 to 3), fading to transparent at its end.
    // The line, 0.3 wide, goes (-3, -3), (0, -2), (3, -3), red to blue.
    struct Expected
    {
        const char* what;
        int x, y;
        int r, g, b;
    };
    const Expected pixels[] = {
        // 135 degrees, half a second behind the object: (-1.414, 2.414) at (101.2, 139.7).
        {"trail half way", 101, 140, 0, 255, 0},
        // 160 degrees: (-1.879, 1.684) at (81.9, 170.0).
        {"trail near the object", 82, 170, 0, 255, 0},
        // 45 degrees, where samples have died 1.5 s ago: (1.414, 2.414) at (218.8, 139.7).
        {"circle without trail", 219, 140, 0, 0, 0},
        // The circle's centre (0, 1) at (160, 198.4): inside the circle, no strip.
        {"circle centre", 160, 198, 0, 0, 0},
        // The line's middle point (0, -2) at (160, 323.1): t = 0.5, (128, 0, 128).
        {"line middle point", 160, 323, 128, 0, 128},
        // A quarter along the first segment, (-2.25, -2.75) at (66.5, 354.3): the colour a
        // quarter of the way from red to the middle's, (223, 0, 32).
        {"line first segment", 66, 354, 223, 0, 32},
        // Below the line's middle, (0, -2.5) at (160, 343.9): black.
        {"below the line", 160, 344, 0, 0, 0},
    };
    for (const Expected& e : pixels)
        ExpectColor(reference, e.x, e.y, e.r, e.g, e.b, e.what);

    ExpectMatchesReference(frame, reference, "player_strips");
}

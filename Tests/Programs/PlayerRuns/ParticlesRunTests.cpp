// A built level with an additive ellipsoid particle system shows in the headless player: its
// capture matches the reference frame, a lone particle of known size and colour is where the
// projection puts it, and loading the level again repeats the same frames (the particle
// generators are seeded again at every level switch).
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{
std::vector<int> StartFrames(const std::string& output)
{
    std::vector<int> frames;
    const std::regex line("ParticlesReloader starts at frame (\\d+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        frames.push_back(std::stoi((*it)[1]));
    return frames;
}
} // namespace

TEST(PlayerRunParticles, AnAdditiveSystemMatchesItsReferenceAndRepeatsAfterTheLevelIsLoadedAgain)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Particles/Levels", {"SparksLobby.json", "Sparks.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    // A lobby level switches to the particle level at once, which switches to itself again at
    // its 33rd update; the frames after the second start are
    // captured too, so the one as far from that start as frame 30 is from the first can be
    // picked once the run has said where the starts were.
    auto capturePath = [&](int frame) {
        return (std::filesystem::path(folder.Path()) / ("frame" + std::to_string(frame) + ".png")).string();
    };
    std::string captures = "--capture 30:" + capturePath(30);
    for (int frame = 50; frame <= 75; ++frame)
        captures += " --capture " + std::to_string(frame) + ":" + capturePath(frame);
    const CommandRun run = bundle.Run(80, captures);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;
    const std::vector<int> starts = StartFrames(run.output);
    ASSERT_EQ(starts.size(), 2u) << run.output;

    RGBAImage frame, reference;
    std::string error;
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capturePath(30), "GfxDevice/player_particles.png", 320, 480, frame, reference));

    // The reference by hand. The camera at (0, 0, -10) looks along +z (field of view 60,
    // 320 x 480): a point (x, y) at depth 10 lands at column 160 + (x / 10) / (tan 30 x 2/3)
    // x 160 and row 240 - (y / 10) / tan 30 x 240. The marker, one white particle of size 1
    // at (2, 3, 0) with no animator, covers columns 222.3 to 263.9 and rows 94.5 to 136.1.
    // Its white vertex colour times the tint 0.5, doubled by the second stage (colour and
    // alpha alike), is white with alpha 1; blended as source alpha plus destination onto
    // black it stays white.
    struct Expected
    {
        const char* what;
        int x, y;
        int r, g, b;
    };
    const Expected pixels[] = {
        {"marker centre", 243, 115, 255, 255, 255}, {"marker inside its left edge", 225, 115, 255, 255, 255},
        {"right of the marker", 268, 115, 0, 0, 0},  {"above the marker", 243, 90, 0, 0, 0},
        {"top left corner", 5, 5, 0, 0, 0},          {"far right", 315, 300, 0, 0, 0},
    };
    for (const Expected& e : pixels)
    {
        const uint8_t* p = Pixel(reference, e.x, e.y);
        EXPECT_NEAR(p[0], e.r, 8) << e.what;
        EXPECT_NEAR(p[1], e.g, 4) << e.what;
        EXPECT_NEAR(p[2], e.b, 8) << e.what;
    }
    // The sparks around (-1, -1.5) light the frame below and left of the centre.
    size_t lit = 0;
    for (int y = 240; y < 480; ++y)
        for (int x = 0; x < 160; ++x)
            lit += Pixel(reference, x, y)[0] > 40 ? 1 : 0;
    EXPECT_GT(lit, 500u);

    ExpectMatchesReference(frame, reference, "player_particles");

    // As far into the second load as frame 30 is into the first: the same picture.
    const int again = 30 + (starts[1] - starts[0]);
    ASSERT_GE(again, 50);
    ASSERT_LE(again, 75);
    RGBAImage repeated;
    ASSERT_TRUE(ReadRGBAPNG(capturePath(again), repeated, error)) << error;
    ASSERT_EQ(repeated.pixels.size(), frame.pixels.size());
    if (std::memcmp(repeated.pixels.data(), frame.pixels.data(), frame.pixels.size()) != 0)
    {
        std::string same;
        for (int k = 50; k <= 75; ++k)
        {
            RGBAImage other;
            if (ReadRGBAPNG(capturePath(k), other, error) && other.pixels == frame.pixels)
                same += " " + std::to_string(k);
        }
        ADD_FAILURE() << "frame " << again << " differs from frame 30 (starts at " << starts[0] << " and "
                      << starts[1] << "; the same:" << same << ")";
    }
}

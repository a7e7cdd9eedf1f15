// A built level where particles rain onto a box collider's top and bounce off it: the capture
// at frame 45 matches its reference, nothing is drawn below the floor's top, and scripts on
// the floor and on the particle system each hear "OnParticleCollision" with the other.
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
const uint8_t* Pixel(const RGBAImage& image, int x, int y)
{
    return &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
}

// Channels within one 5-6-5 step (8 red and blue, 4 green), at most 0.1% of pixels beyond.
size_t CountBeyondTolerance(const RGBAImage& a, const RGBAImage& b)
{
    size_t beyond = 0;
    const size_t count = size_t(a.width) * size_t(a.height);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = &a.pixels[i * 4];
        const uint8_t* q = &b.pixels[i * 4];
        if (std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 4 || std::abs(p[2] - q[2]) > 8)
            ++beyond;
    }
    return beyond;
}
} // namespace

TEST(PlayerRunParticleBounce, ParticlesRainingOnAFloorBounceAndBothObjectsHearTheCollisions)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/ParticleBounce/Levels", {"Bounce.json"},
                           TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const std::string capture = (std::filesystem::path(folder.Path()) / "frame45.png").string();
    const CommandRun run = bundle.Run(62, "--capture 45:" + capture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("ParticleBounceFloor OnParticleCollision from Rain at frame \\d+")))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("ParticleBounceRain OnParticleCollision with Floor")))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("ParticleBounceFloor heard some collisions"))) << run.output;

    RGBAImage frame, reference;
    std::string error;
    ASSERT_TRUE(ReadRGBAPNG(capture, frame, error)) << error;
    const std::string referencePath = TOLVU_FIXTURES_DIR "/GfxDevice/player_particle_bounce.png";
    if (std::getenv("TOLVU_UPDATE_REFERENCES") != nullptr)
    {
        ASSERT_TRUE(WriteRGBAPNG(referencePath, frame, error)) << error;
    }
    ASSERT_TRUE(ReadRGBAPNG(referencePath, reference, error)) << error;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    ASSERT_EQ(reference.width, frame.width);
    ASSERT_EQ(reference.height, frame.height);

    // The reference by hand. The camera at (0, 1, -10) looks along +z (field of view 60,
    // 320 x 480): the floor's top y = 0 at the particles' depth 10 (they are within 1 of it)
    // lands at row 240 + (1 / 10) / tan 30 x 240 = 281.6. Particles are at most 0.3 wide
    // and sit 0.51 x their size above the floor after a bounce, so rows from 300 down are
    // dark (a particle 1 nearer the camera shows 0.34 lower: still above row 300).
    size_t lit = 0, litBelow = 0, litNearFloor = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const bool on = Pixel(reference, x, y)[2] > 40;
            lit += on ? 1 : 0;
            litBelow += on && y >= 300 ? 1 : 0;
            litNearFloor += on && y >= 250 && y < 290 ? 1 : 0;
        }
    EXPECT_GT(lit, 300u);
    EXPECT_EQ(litBelow, 0u) << "particles fell through the floor";
    EXPECT_GT(litNearFloor, 50u) << "particles lie or bounce on the floor";

    const size_t beyond = CountBeyondTolerance(frame, reference);
    if (beyond * 1000 > size_t(frame.width) * size_t(frame.height))
    {
        const std::string differing = TOLVU_BINARY_DIR "/player_particle_bounce.actual.png";
        WriteRGBAPNG(differing, frame, error);
        ADD_FAILURE() << beyond << " pixels differ from the reference; the frame is at " << differing;
    }
}

// A built level where particles rain onto a box collider's top and bounce off it: the capture
// at frame 45 matches its reference, nothing is drawn below the floor's top, and scripts on
// the floor and on the particle system each hear "OnParticleCollision" with the other.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "CapturedFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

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
    ASSERT_NO_FATAL_FAILURE(
        LoadCaptureAndReference(capture, "GfxDevice/player_particle_bounce.png", 320, 480, frame, reference));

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

    ExpectMatchesReference(frame, reference, "player_particle_bounce");
}

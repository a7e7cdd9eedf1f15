// C# scripts in test levels hear physics messages and run physics queries in the real player.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
CommandRun RunCollisionLevel(const TemporaryFolder& folder, const char* level, int frames)
{
    PlayerBundle bundle(folder.Path());
    const std::string built = bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Collisions/Levels", {level}, TOLVU_PLAYER_RUNS_SCRIPTS);
    EXPECT_EQ(built, "");
    if (!built.empty())
        return CommandRun();
    return bundle.Run(frames);
}
} // namespace

// A ball dropped from y = 1 onto a static floor: it touches once, hears a stay in each fixed
// step of the touch, lifts itself away after five and hears the touch end. Its collisions
// name the floor, no body, its own sphere as this collider and the floor's up normal.
TEST(PlayerRunCollisions, ABallDroppedOnAFloorLogsOneEnterItsStaysAndAnExitWhenLifted)
{
    TemporaryFolder folder;
    const CommandRun run = RunCollisionLevel(folder, "Drop.json", 120);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    const std::string touch = "other Floor body none contacts ";
    EXPECT_EQ(FindInOrder(run.output, {"CollisionsBall enter " + touch, "CollisionsBall stay 1 " + touch,
                                       "CollisionsBall stay 5 " + touch, "CollisionsBall lifted",
                                       "CollisionsBall exit Floor"}),
              "")
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "CollisionsBall enter"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "CollisionsBall stay"), 5u) << "none after the lift: " << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "CollisionsBall exit"), 1u) << run.output;
    // Every touch's first contact is the ball's own sphere against the floor's top, normal up.
    EXPECT_EQ(CountOccurrences(run.output, "this Ball normal 0.000 1.000 0.000"), 6u) << run.output;
}

// A box of size 2 at (3, 0, 7) has its near face at z = 6; a ray along +z from (3, 0, 0)
// meets it there after 6 units, with the face's normal (0, 0, -1). Sideways it hits nothing.
TEST(PlayerRunCollisions, AScriptsRaycastHitsTheBoxTheLevelPlaced)
{
    TemporaryFolder folder;
    const CommandRun run = RunCollisionLevel(folder, "Raycast.json", 3);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    std::smatch match;
    const std::string number = "(-?[0-9.eE+-]+)";
    std::string pattern = "CollisionsRaycaster hit Target distance " + number + " point";
    for (int i = 0; i < 3; ++i)
        pattern += " " + number;
    pattern += " normal";
    for (int i = 0; i < 3; ++i)
        pattern += " " + number;
    ASSERT_TRUE(std::regex_search(run.output, match, std::regex(pattern))) << run.output;
    const double expected[] = {6, 3, 0, 6, 0, 0, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(std::stod(match[i + 1].str()), expected[i], 1e-3) << i;
    EXPECT_EQ(CountOccurrences(run.output, "CollisionsRaycaster sideways missed"), 1u) << run.output;
    // The level's physics settings are the default content's.
    EXPECT_NE(run.output.find("CollisionsRaycaster gravity 0 -9.81 0"), std::string::npos) << run.output;
}

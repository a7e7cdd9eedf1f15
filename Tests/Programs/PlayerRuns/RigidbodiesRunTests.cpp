// C# scripts push bodies with AddForce in the real player; the velocities they read back
// are computed here by hand from the masses, the force modes and the fixed step.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
// The numbers after the prefix, in order.
bool ReadBodyNumbers(const std::string& output, const std::string& prefix, int count, double* values)
{
    const std::string number = "(-?[0-9.eE+-]+)";
    std::string pattern = prefix;
    for (int i = 0; i < count; ++i)
        pattern += (i == 0 ? " " : "[a-z ]+") + number;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(pattern)))
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = std::stod(match[i + 1].str());
    return true;
}
} // namespace

// The content's fixed step is 0.02 s. The pushed body (2 kg, no gravity) gets 4 N along x
// in five steps: 4 / 2 * 0.02 * 5 = 0.2 m/s; one impulse of 1 N s along z: 1 / 2 = 0.5 m/s;
// one acceleration of 3 m/s^2 along y for one step, whatever the mass: 3 * 0.02 = 0.06 m/s.
// The hovering body (3 kg, gravity (0, -9.81, 0)) is held by its weight each step, so it
// neither falls nor climbs, and keeps the one velocity change of 1 m/s along x.
TEST(PlayerRunRigidbodies, ScriptsPushBodiesWithAddForceAndReadBackTheComputedVelocities)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Rigidbodies/Levels", {"Push.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(20);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    double pushed[4];
    ASSERT_TRUE(ReadBodyNumbers(run.output, "RigidbodiesPusher mass", 4, pushed)) << run.output;
    EXPECT_DOUBLE_EQ(pushed[0], 2);
    EXPECT_NEAR(pushed[1], 0.2, 1e-5);
    EXPECT_NEAR(pushed[2], 0.06, 1e-5);
    EXPECT_NEAR(pushed[3], 0.5, 1e-5);

    double hover[4];
    ASSERT_TRUE(ReadBodyNumbers(run.output, "RigidbodiesHover velocity", 4, hover)) << run.output;
    EXPECT_NEAR(hover[0], 1, 1e-5);
    EXPECT_NEAR(hover[1], 0, 1e-5);
    EXPECT_NEAR(hover[2], 0, 1e-5);
    EXPECT_NEAR(hover[3], 5, 1e-4);
    EXPECT_EQ(CountOccurrences(run.output, "RigidbodiesPusher mass"), 1u) << run.output;
}

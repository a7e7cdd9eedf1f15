// C# scripts in the real player move bodies as a game does and read back what physics did,
// checked against values worked out by hand (the content's fixed step is 0.02 s).
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
// The numbers after the prefix, each after a word or a space.
bool ReadRuleNumbers(const std::string& output, const std::string& prefix, int count, double* values)
{
    const std::string number = "(-?[0-9.]+)";
    std::string pattern = prefix;
    for (int i = 0; i < count; ++i)
        pattern += "[a-z ]+" + number;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(pattern)))
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = std::stod(match[i + 1].str());
    return true;
}

void ExpectNumbers(const std::string& output, const std::string& prefix, const std::vector<double>& expected,
                   double tolerance)
{
    std::vector<double> values(expected.size());
    ASSERT_TRUE(ReadRuleNumbers(output, prefix, int(expected.size()), values.data())) << prefix << "\n" << output;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], tolerance) << prefix << " " << i;
}
} // namespace

// - A body frozen in x and in rotation, without gravity, given the velocity (3, 1, 0) and
//   the angular velocity (0, 2, 0) by its script, is at (-10, 5 + 0.2, 0) ten steps later and
//   not turned.
// - A box at (1, 0, 0) strikes one at rest: the striker's collision has the relative velocity
//   (-1, 0, 0), the struck box's (1, 0, 0), the velocities they met with.
// - A box asleep on the floor, lifted to y = 5 by its script through its transform, wakes,
//   hears the floor's contact end and falls g dt^2 n (n + 1) / 2 = 9.81 x 0.0004 x 55 =
//   0.21582 in ten steps, to 4.78418.
TEST(PlayerRunPhysicsRules, ScriptsSeeFrozenAxesHoldApproachVelocitiesAndLiftedSleepersWake)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/PhysicsRules/Levels", {"Rules.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(90);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;

    ExpectNumbers(run.output, "PhysicsRulesFrozen", {-10, 5.2, 0, 0, 0, 0, 1}, 1e-4);
    ExpectNumbers(run.output, "PhysicsRulesStriker Striker hit Struck", {-1, 0, 0}, 1e-4);
    ExpectNumbers(run.output, "PhysicsRulesStriker Struck hit Striker", {1, 0, 0}, 1e-4);
    EXPECT_EQ(FindInOrder(run.output, {"PhysicsRulesSleeper asleep", "PhysicsRulesSleeper lifted, sleeping False",
                                       "PhysicsRulesSleeper exit Floor", "PhysicsRulesSleeper height"}),
              "")
        << run.output;
    ExpectNumbers(run.output, "PhysicsRulesSleeper height", {4.78418}, 1e-3);
}

// Player runs of the game's lever: a driver does the level controller's part, throwing the
// actor three times from three weight heights; levels with a lever fault play on after one
// line naming each fault.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
CommandRun RunLeverLevel(const TemporaryFolder& folder, const std::string& level, int frames)
{
    PlayerBundle bundle(folder.Path());
    const std::string built = bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Lever/Levels", {level}, TOLVU_PLAYER_RUNS_SCRIPTS);
    if (!built.empty())
        return CommandRun{-1, built};
    return bundle.Run(frames);
}
} // namespace

// A heavier drop turns the plank faster, so the actor flies farther: the landing points (where
// the actor comes back down to its launch height) keep the order of the weight's heights.
TEST(PlayerRunLever, ThreeWeightHeightsLandTheActorInTheirOrder)
{
    TemporaryFolder folder;
    const CommandRun run = RunLeverLevel(folder, "Milestone.json", 600);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    std::vector<double> landings;
    const std::regex line("LeverMilestone landing (\\d) height \\S+ x (-?[0-9.eE+-]+)");
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), line); it != std::sregex_iterator(); ++it)
        landings.push_back(std::stod((*it)[2].str()));
    ASSERT_EQ(landings.size(), 3u) << run.output;
    EXPECT_LT(landings[0], landings[1]) << run.output;
    EXPECT_LT(landings[1], landings[2]) << run.output;
    // Each attempt starts from the lever's home: thrown over the pivot, past the actor's start.
    EXPECT_GT(landings[0], -2.5);
    EXPECT_NE(run.output.find("LeverMilestone done"), std::string::npos);
}

struct FaultCase
{
    const char* level;
    std::vector<const char*> lines;
};

class PlayerRunLeverFaults : public testing::TestWithParam<FaultCase>
{
};

TEST_P(PlayerRunLeverFaults, EachFaultIsLoggedOnceByNameAndTheLevelPlaysOn)
{
    TemporaryFolder folder;
    const CommandRun run = RunLeverLevel(folder, GetParam().level, 100);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    for (const char* line : GetParam().lines)
        EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("LeverFaults still playing at frame 90"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, PlayerRunLeverFaults,
    testing::Values(FaultCase{"NoWeight.json", {"The lever has no Weight", "The trajectory preview finds no Weight; no dots"}},
                    FaultCase{"BadPreview.json",
                              {"The trajectory preview's dot prefab Plank (BoxCollider) is not a game object; no dots",
                               "The trajectory preview's dot count 65 is outside 0 to 64; no dots",
                               "The trajectory preview's time step 0 is not above 0; no dots"}}),
    [](const testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.level;
        return name.substr(0, name.find('.'));
    });

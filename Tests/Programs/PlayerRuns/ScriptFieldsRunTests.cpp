// A level built with script fields of every supported kind set by name; the script reports
// at Awake what arrived in the player.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>

TEST(PlayerRunScriptFields, FieldsTheLevelSetsArriveInTheScriptAndTheOthersKeepTheScriptsValues)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/ScriptFields/Levels", {"Fields.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(2);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;

    // The values of Levels/Fields.json as the script prints them (floats in their shortest
    // round-trip form). The second stage's number is not given and starts from zero, as a
    // list element the fresh script does not have; its weights and the first stage's are
    // empty arrays. "untouched" is not in the level and keeps the script's 99.
    const char* const main[] = {
        "count: -42",
        "flag: true",
        "speed: 2.5",
        "precise: 0.1",
        "offset: 1 -2 3.5",
        "tint: 0.5 0.25 0 1",
        "turn: 0 0.6 0 0.8",
        "area: 10 20 300 400",
        "mask: 5",
        "mode: Run",
        "target: 3 4 5",
        "partner: partner",
        "steps: [3,1,4,1,5]",
        "names: 3 [north,,south]",
        "stage: 7 seventh [0.5,1.5]",
        "stages: 2 [1 first []; 0 second [2]]",
        "hidden: 6",
        "untouched: 99",
    };
    for (const char* line : main)
        EXPECT_EQ(CountOccurrences(run.output, std::string("ScriptFieldsProbe main ") + line + "\n"), 1u)
            << line << "\n"
            << run.output;
    // The partner sets only its label: the others are the script's own initial values.
    for (const char* line : {"count: 0", "speed: 1", "target: null", "partner: null", "hidden: 5", "untouched: 99"})
        EXPECT_EQ(CountOccurrences(run.output, std::string("ScriptFieldsProbe partner ") + line + "\n"), 1u)
            << line << "\n"
            << run.output;
}

// A level whose colliders name a mesh built from an OBJ file (stored compressed) and the
// built-in cube loads and runs in the headless player.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>

TEST(PlayerRunMeshes, ALevelWithABuiltAndABuiltinMeshLoadsHeadless)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(bundle.Build(TOLVU_PLAYER_RUNS_CONTENT "/Meshes/Levels", {"Colliders.json"}, TOLVU_PLAYER_RUNS_SCRIPTS),
              "");
    const CommandRun run = bundle.Run(3);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception|damaged|corrupted"))) << run.output;
}

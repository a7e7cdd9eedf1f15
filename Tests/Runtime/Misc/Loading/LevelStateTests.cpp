/*
 * Checks how levels are looked up by name or index, what a level switch does to the loaded-level
 * state, and a few player settings: folders, target frame rate and running in the background. The
 * tests on the LoadingTest fixture build a small bundle first and then start the engine on it,
 * because level lookup and pausing work on a started player. The random-seed, folder and
 * frame-rate tests run without an engine.
 */
#include "LoadingTestSupport.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <string>
#include <vector>

namespace
{
nlohmann::json StateLevel(const std::string& name)
{
    return {{"objects", LoadingTest::ProbedObject(name)}};
}

std::vector<unsigned> g_Seeds;

// Assigning replaces the earlier contents, so after several reseeds g_Seeds holds the four words
// of the last one.
void RecordSeeds(const unsigned seeds[4])
{
    g_Seeds.assign(seeds, seeds + 4);
}
}

TEST_F(LoadingTest, LevelsAreFoundByNameOrIndexInTheBuild)
{
    // The first entry becomes "mainData" with sharedassets0.assets, the second "level0" with
    // sharedassets1.assets, so file names run one behind the level index.
    BuildBundle({StateLevel("First"), StateLevel("Second")});
    StartEngine();
    EXPECT_EQ(GetLevelCount(), 2);
    EXPECT_EQ(GetLoadedLevelName(), "mainData");

    struct Case
    {
        const char* name;
        int index;
        bool found;
        const char* levelPath;
        const char* assetsPath;
        int levelIndex;
    };
    // An empty name selects by index, while a name is matched without regard to case and with
    // index -1. Index 2 is just past the end of a two-level build.
    const Case cases[] = {
        {"", 1, true, "level0", "sharedassets1.assets", 1},
        {"level0", -1, true, "level0", "sharedassets1.assets", 1},
        {"MAINDATA", -1, true, "mainData", "sharedassets0.assets", 0},
        {"", 2, false, "", "", -1},
        {"Nowhere", -1, false, "", "", -1},
    };
    for (const Case& c : cases)
    {
        m_Log->Clear();
        // The outputs start with values no case expects, so a failed lookup passes only if it
        // overwrites them with empty paths and -1.
        std::string levelPath = "x", assetsPath = "y";
        int levelIndex = 7;
        EXPECT_EQ(GetLevelPathsForLoad(c.name, c.index, levelPath, assetsPath, levelIndex), c.found) << c.name;
        EXPECT_EQ(levelPath, c.levelPath) << c.name;
        EXPECT_EQ(assetsPath, c.assetsPath) << c.name;
        EXPECT_EQ(levelIndex, c.levelIndex) << c.name;
        EXPECT_EQ(m_Log->Count(), c.found ? 0u : 1u) << c.name;
    }
    m_Log->Clear();
    std::string levelPath, assetsPath;
    int levelIndex;
    GetLevelPathsForLoad("Nowhere", -1, levelPath, assetsPath, levelIndex);
    ASSERT_EQ(m_Log->Count(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].message,
              "Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings.\n"
              "To add a level to the build settings use the menu File->Build Settings...");
    EXPECT_FALSE(IsLoadingLevel()) << "nothing was queued";
}

TEST_F(LoadingTest, LevelSwitchReseedsTheParticleGeneratorsAndCountsTheLoadedLevel)
{
    BuildBundle({StateLevel("First"), StateLevel("Second")});
    StartEngine();
    // Set after StartEngine, which installs the engine's hooks itself. Clearing the seeds next
    // leaves only what the coming switch records.
    GetEngineServiceHooks().reseedParticleRandom = &RecordSeeds;
    g_Seeds.clear();
    // The final true asks for a load that must complete, so the single update below is enough to
    // finish it.
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel(LevelFileName(1), SharedAssetsFileName(1), 1, kLoadLevel, true);
    GetPreloadManager().UpdatePreloading();
    operation->Release();
    EXPECT_EQ(g_Seeds, (std::vector<unsigned>{2, 3, 4, 5}));
    EXPECT_EQ(GetLoadedLevelName(), "level0");

    // A null object is kept as ID 0; only live objects are kept while playing.
    ResetLoadedLevelState(1);
    DontDestroyOnLoad(nullptr);
    DontDestroyOnLoadIfPlaying(nullptr);
    EXPECT_EQ(GetLoadedLevelState().dontDestroyOnLoad, std::set<int>{0});
}

TEST(XorshiftRandom, SeedFillsTheFourWordsByTheMultiplier)
{
    XorshiftRandom generator;
    XorshiftRandom::SetSeed(generator, 2);
    EXPECT_EQ(generator.x, 2u);
    EXPECT_EQ(generator.y, 3624866507u);  // 1812433253 * 2 + 1
    // y still fits below 4294967296, but from here the product outgrows 32 bits and unsigned
    // arithmetic keeps the low 32.
    EXPECT_EQ(generator.z, uint32_t(1812433253u * 3624866507u + 1u));
    EXPECT_EQ(generator.w, uint32_t(1812433253u * generator.z + 1u));
}

TEST(PlayerFolders, DataAndCacheFoldersAreMadeWhenMissing)
{
    TemporaryFolder home;
    {
        // Neither "deep" nor "er" exists yet, so asking for a path has to create the whole chain
        // down to Documents or Caches. The block ends this override before the next one is made.
        ScopedEnvironment variable("TOLVU_HOME", (home / "deep/er").c_str());
        EXPECT_EQ(GetPersistentDataPath(), home / "deep/er/Documents");
        EXPECT_TRUE(IsDirectory(home / "deep/er/Documents"));
        EXPECT_EQ(GetTemporaryCachePath(), home / "deep/er/Caches");
        EXPECT_TRUE(IsDirectory(home / "deep/er/Caches"));
    }
    // A file where a folder should be.
    ASSERT_TRUE(WriteFileBytes(home / "file", ""));
    ScopedEnvironment variable("TOLVU_HOME", (home / "file").c_str());
    // No folder can be made beneath a plain file, and the failure shows as an empty path.
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_FALSE(CreateDirectoryRecursive(home / "file"));
    EXPECT_TRUE(CreateDirectoryRecursive(home / "a/b/c"));
    // The repeat succeeds because the folder is already there; an existing file of that name, as
    // above, is a failure.
    EXPECT_TRUE(CreateDirectoryRecursive(home / "a/b/c"));
}

TEST(PlayerState, TargetFrameRateIsStoredOnly)
{
    EXPECT_EQ(GetTargetFrameRate(), -1);
    SetTargetFrameRate(60);
    EXPECT_EQ(GetTargetFrameRate(), 60);
    // The setting is process-wide and the first expectation reads its default, so the default is
    // put back.
    SetTargetFrameRate(-1);
}

TEST_F(LoadingTest, RunningInTheBackgroundResumesAPausedPlayer)
{
    BuildBundle({StateLevel("First")});
    StartEngine();
    EXPECT_FALSE(GetRunInBackground());
    SetPlayerPause(kPlayerPaused);
    // Changing the setting from false to true is what resumes the player; the same call further
    // down changes nothing and leaves the pause standing.
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPause(), int(kPlayerRunning));
    SetPlayerPause(kPlayerPaused);
    SetRunInBackground(true);  // unchanged: nothing happens
    EXPECT_EQ(GetPlayerPause(), int(kPlayerPaused));
    SetPlayerPause(kPlayerRunning);
}

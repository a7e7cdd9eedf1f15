// The game's chapter played as the player would: the default bundle (scripts/play's), from its
// menu through the level select into each level, solved by an input script of touches and tilt
// (Game/LevelNN.input, each headed by what it does). A level is solved when its exit loads
// LevelDone, or the menu after the last level, with no GameOver between.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string kChapter = TOLVU_PLAYER_RUNS_CONTENT "/Game/";

std::string LevelName(int level)
{
    char name[16];
    snprintf(name, sizeof(name), "Level%02d", level);
    return name;
}

// The default bundle run headless for the frames with the input script, reporting its levels.
CommandRun RunChapter(const std::string& input, int frames)
{
    TemporaryFolder home;
    return RunCommand("TOLVU_HOME='" + home.Path() + "' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" TOLVU_DEFAULT_BUNDLE
                      "' --headless --report-levels --frames " + std::to_string(frames) + " --input '" + input + "'");
}

// The names of the levels the run switched to, in order.
std::vector<std::string> ReportedLevels(const std::string& output)
{
    std::vector<std::string> names;
    const std::regex line("level -?[0-9]+ \"([^\"]*)\" at frame [0-9]+\n");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

void ExpectCleanRun(const CommandRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception"))) << run.output;
}
} // namespace

class ChapterRun : public ::testing::TestWithParam<int>
{
};

TEST_P(ChapterRun, TheLevelsInputScriptSolvesItFromTheMenu)
{
    const int level = GetParam();
    const CommandRun run = RunChapter(kChapter + LevelName(level) + ".input", 900);
    ExpectCleanRun(run);
    const std::vector<std::string> expected = {"Menu", "LevelSelect", LevelName(level), level == 10 ? "Menu" : "LevelDone"};
    const std::vector<std::string> levels = ReportedLevels(run.output);
    ASSERT_GE(levels.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<std::string>(levels.begin(), levels.begin() + 4), expected) << run.output;
    EXPECT_EQ(std::count(levels.begin(), levels.end(), std::string("GameOver")), 0) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Chapter1, ChapterRun, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return LevelName(info.param); });

// The set-up matters: without its drag, level 2's weight stays low and the throw does not clear
// the wall; level 3's pivot stays put and the throw falls into the pit's hazard.
TEST(ChapterRunSetUp, WithoutTheirDragLevelsTwoAndThreeAreNotSolved)
{
    for (int level : {2, 3})
    {
        SCOPED_TRACE(level);
        std::ifstream in(kChapter + LevelName(level) + ".input");
        std::ostringstream kept;
        // The drag is the second finger's touches.
        for (std::string line; std::getline(in, line);)
            if (line.find(" touch 2 ") == std::string::npos)
                kept << line << '\n';
        TemporaryFolder folder;
        const std::string input = folder.Path() + "/input.txt";
        std::ofstream(input) << kept.str();
        const CommandRun run = RunChapter(input, 600);
        ExpectCleanRun(run);
        const std::vector<std::string> levels = ReportedLevels(run.output);
        EXPECT_EQ(levels, (std::vector<std::string>{"Menu", "LevelSelect", LevelName(level)})) << run.output;
        if (level == 3)
        {
            EXPECT_NE(run.output.find("LevelController: the attempt failed"), std::string::npos) << run.output;
        }
    }
}

// A level's data is its level file (scene N's is "levelN-1", the menu's "mainData") and its
// shared assets ("sharedassetsN.assets"), plus the game's shared assets it reads:
// the menu's (scripts, the heads-up display's art, scene index 0) and level 1's (the tile
// materials and textures every level uses). Each level's sum stays under 1 MB (2^20 bytes).
TEST(ChapterData, EachLevelsDataStaysUnderOneMegabyte)
{
    const std::string data = TOLVU_DEFAULT_BUNDLE "/Data/";
    const auto size = [&](const std::string& name) {
        std::ifstream file(data + name, std::ios::binary | std::ios::ate);
        EXPECT_TRUE(file.good()) << data + name;
        return static_cast<long long>(file.tellg());
    };
    const long long shared = size("sharedassets0.assets") + size("sharedassets1.assets");
    for (int index : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15})
    {
        SCOPED_TRACE(index);
        long long bytes = size("level" + std::to_string(index - 1)) + shared;
        if (index != 1)
            bytes += size("sharedassets" + std::to_string(index) + ".assets");
        EXPECT_LT(bytes, 1LL << 20);
    }
}

// Levels 1 to 4 in button mode, chosen in the options (Game/LevelNNButtons.input): the six
// buttons stand in for the drags and the tilt.
class ChapterButtonRun : public ::testing::TestWithParam<int>
{
};

TEST_P(ChapterButtonRun, TheLevelsButtonScriptSolvesItFromTheMenu)
{
    const int level = GetParam();
    const CommandRun run = RunChapter(kChapter + LevelName(level) + "Buttons.input", 900);
    ExpectCleanRun(run);
    EXPECT_NE(run.output.find("HudOverlay: button controls"), std::string::npos) << run.output;
    const std::vector<std::string> expected = {"Menu", "Options", "Menu", "LevelSelect", LevelName(level), "LevelDone"};
    EXPECT_EQ(ReportedLevels(run.output), expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Chapter1, ChapterButtonRun, ::testing::Range(1, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return LevelName(info.param); });

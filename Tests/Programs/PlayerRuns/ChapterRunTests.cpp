// The game's chapter played as the player would: the default bundle (scripts/play's), from its
// menu through the level select into each level, solved by an input script of touches and tilt
// (Game/LevelNN.input, each headed by what it does). A level is solved when its exit loads
// LevelDone, or the menu after the last level, with no GameOver between.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace
{
const std::string kChapter = TOLVU_PLAYER_RUNS_CONTENT "/Game/";
const int kFrames = 900;
// Every solution taps Play at frame 10 and its level's item at frame 30. The item's release in
// frame 31 (1.033 s) asks for the level 1.25 s later, in frame 69 (2.3 s), and the load
// completes in the next frame.
const int kLevelLoadFrame = 70;
// In the level's 3 s countdown (until frame 160) the camera shows the whole level: the first
// run writes that overview beside the build, game-runs/overviews/LevelNN.png, the chapter's
// record (Tests/Fixtures/Game/overviews/ keeps the last ones looked at).
const int kOverviewFrame = 115;

std::string LevelName(int level)
{
    char name[16];
    snprintf(name, sizeof(name), "Level%02d", level);
    return name;
}

std::string Solution(int level)
{
    return ReadScriptFile(kChapter + LevelName(level) + ".input");
}

// The level is solved: it loads from the menu, and its exit loads LevelDone (the menu after the
// last level) with no GameOver anywhere.
void ExpectSolved(const CommandRun& run, int level)
{
    ExpectCleanRun(run);
    const std::vector<std::string> expected = {"Menu", "LevelSelect", LevelName(level), level == 10 ? "Menu" : "LevelDone"};
    const std::vector<std::string> levels = ReportedLevels(run.output);
    ASSERT_GE(levels.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<std::string>(levels.begin(), levels.begin() + 4), expected) << run.output;
    EXPECT_EQ(std::count(levels.begin(), levels.end(), std::string("GameOver")), 0) << run.output;
}

// The physics hashes the run printed, by frame.
std::map<int, std::string> PhysicsHashes(const std::string& output)
{
    std::map<int, std::string> hashes;
    const std::regex line("physics state after frame ([0-9]+): ([0-9a-f]{16})\n");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        hashes[std::stoi((*it)[1].str())] = (*it)[2].str();
    return hashes;
}
} // namespace

class ChapterRun : public ::testing::TestWithParam<int>
{
};

// Two runs of the solution, hashing the bodies after every frame: both solve the level with the
// three tries it starts with (no solution loses one), and the exit frame and the bodies there
// are the same.
TEST_P(ChapterRun, TheLevelsInputScriptSolvesItFromTheMenu)
{
    const int level = GetParam();
    std::string hashes;
    for (int frame = 0; frame < kFrames; ++frame)
        hashes += " --physics-hash " + std::to_string(frame);
    const KeptGameRun first("first"), second("second");
    const std::string script = Solution(level);
    const std::string overviews = TOLVU_BINARY_DIR "/game-runs/overviews";
    std::filesystem::create_directories(overviews);
    const std::string overview = overviews + "/" + LevelName(level) + ".png";
    std::filesystem::remove(overview);
    std::future<CommandRun> other = std::async(std::launch::async, [&] { return second.Run(script, kFrames, hashes); });
    const CommandRun run = first.Run(script, kFrames, hashes + " --capture " + std::to_string(kOverviewFrame) + ":'" +
                                                          overview + "'"),
                     again = other.get();
    EXPECT_TRUE(std::filesystem::is_regular_file(overview)) << overview;
    for (const CommandRun* each : {&run, &again})
    {
        ExpectSolved(*each, level);
        EXPECT_EQ(CountOccurrences(each->output, "LevelController: the exit is reached with 3 tries left"), 1u)
            << each->output;
    }
    const std::vector<int> frames = ReportedLevelFrames(run.output);
    ASSERT_GE(frames.size(), 4u) << run.output;
    EXPECT_EQ(frames[2], kLevelLoadFrame) << run.output;
    EXPECT_EQ(ReportedLevelFrames(again.output), frames) << again.output;
    // The exit's frame is the one before its level switch.
    const int exitFrame = frames[3] - 1;
    const std::map<int, std::string> firstHashes = PhysicsHashes(run.output), secondHashes = PhysicsHashes(again.output);
    ASSERT_EQ(firstHashes.count(exitFrame), 1u) << run.output;
    EXPECT_EQ(firstHashes.at(exitFrame), secondHashes.count(exitFrame) ? secondHashes.at(exitFrame) : "none") << exitFrame;
}

INSTANTIATE_TEST_SUITE_P(Chapter1, ChapterRun, ::testing::Range(1, 11),
                         [](const ::testing::TestParamInfo<int>& info) { return LevelName(info.param); });

// Each solution keeps its margins: with its set-up drags 10 % shorter or longer, or its taps in
// the level 3 frames earlier or later, it still solves the level. A solution without a drag
// has no drag variant.
class ChapterMarginRun : public ::testing::TestWithParam<std::tuple<int, Margin>>
{
};

TEST_P(ChapterMarginRun, TheVariedSolutionStillSolvesTheLevel)
{
    const auto [level, margin] = GetParam();
    const std::string solution = Solution(level);
    const std::string variant = MarginVariant(solution, margin, kLevelLoadFrame);
    if (variant == FormatScriptLines(ParseScriptLines(solution)))
        GTEST_SKIP() << "the solution has no " << MarginName(margin);
    const KeptGameRun kept;
    ExpectSolved(kept.Run(variant, kFrames), level);
}

INSTANTIATE_TEST_SUITE_P(Chapter1, ChapterMarginRun,
                         ::testing::Combine(::testing::Range(1, 11),
                                            ::testing::Values(Margin::kDragsShorter, Margin::kDragsLonger, Margin::kTapsEarlier,
                                                              Margin::kTapsLater)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Margin>>& info) {
                             return LevelName(std::get<0>(info.param)) + MarginName(std::get<1>(info.param));
                         });

// The set-up matters: without its drag, level 2's weight stays low and the throw does not clear
// the wall; level 3's pivot stays put and the throw falls into the pit's hazard.
TEST(ChapterRunSetUp, WithoutTheirDragLevelsTwoAndThreeAreNotSolved)
{
    for (int level : {2, 3})
    {
        SCOPED_TRACE(level);
        std::vector<ScriptLine> lines = ParseScriptLines(Solution(level));
        // The drag is the second finger's touches.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const ScriptLine& line) { return line.event.rfind("touch 2 ", 0) == 0; }),
                    lines.end());
        const KeptGameRun kept(LevelName(level));
        const CommandRun run = kept.Run(FormatScriptLines(lines), 600);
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
    const KeptGameRun kept;
    const CommandRun run = kept.Run(ReadScriptFile(kChapter + LevelName(level) + "Buttons.input"), kFrames);
    ExpectCleanRun(run);
    EXPECT_NE(run.output.find("HudOverlay: button controls"), std::string::npos) << run.output;
    const std::vector<std::string> expected = {"Menu", "Options", "Menu", "LevelSelect", LevelName(level), "LevelDone"};
    EXPECT_EQ(ReportedLevels(run.output), expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Chapter1, ChapterButtonRun, ::testing::Range(1, 5),
                         [](const ::testing::TestParamInfo<int>& info) { return LevelName(info.param); });

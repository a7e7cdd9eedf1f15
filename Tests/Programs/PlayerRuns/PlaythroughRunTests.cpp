// The game's play-through: the default bundle played headless from its menu through the level
// select into level 1, through set-up, the throw and the flight, to the exit, by the input
// script Game/Level01.input. Runs repeat exactly: the captures and the physics state at five
// frames (the menu, the level select, the set-up, mid-flight and just after the exit) are the
// same from run to run and match their references (Tests/Fixtures/Game: the menus' own frames,
// menu.png and level_select.png, and playthrough_*.png).
#include "CapturedFrame.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string kLevel01 = TOLVU_PLAYER_RUNS_CONTENT "/Game/Level01.input";

CommandRun RunGame(const std::string& input, int frames, const std::string& extra = std::string())
{
    TemporaryFolder home;
    return RunCommand("TOLVU_HOME='" + home.Path() + "' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" TOLVU_DEFAULT_BUNDLE
                      "' --headless --report-levels --frames " + std::to_string(frames) + " --input '" + input + "' " + extra);
}

std::vector<std::string> Matches(const std::string& output, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex line(pattern);
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        found.push_back((*it)[1].str());
    return found;
}

std::vector<std::string> Levels(const std::string& output)
{
    return Matches(output, "level -?[0-9]+ \"([^\"]*)\" at frame [0-9]+\n");
}

std::string ReadBytes(const std::string& path)
{
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

void ExpectCleanPlaythrough(const CommandRun& run)
{
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror|Exception|not finite|not built yet"))) << run.output;
}

// The five frames: the menu, the level select, the set-up (the level in following view before
// the start tap of frame 189), mid-flight (launched in frame 215) and the first frame of LevelDone.
const struct
{
    int frame;
    const char* name;
    const char* reference;
} kKeyFrames[] = {{5, "menu", "Game/menu.png"},
                  {25, "level_select", "Game/level_select.png"},
                  {185, "setup", "Game/playthrough_setup.png"},
                  {222, "flight", "Game/playthrough_flight.png"},
                  {229, "after_exit", "Game/playthrough_after_exit.png"}};
} // namespace

TEST(GamePlaythroughRun, FromTheMenuToLevelOnesExitTheSameEveryTimeAndAsItsReferences)
{
    TemporaryFolder folder;
    std::vector<std::string> hashes[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        std::string extra;
        for (const auto& key : kKeyFrames)
            extra += " --physics-hash " + std::to_string(key.frame) + " --capture " + std::to_string(key.frame) + ":'" +
                     folder.Path() + "/" + key.name + std::to_string(pass) + ".png'";
        const CommandRun run = RunGame(kLevel01, 240, extra);
        ExpectCleanPlaythrough(run);
        EXPECT_EQ(Levels(run.output), (std::vector<std::string>{"Menu", "LevelSelect", "Level01", "LevelDone"})) << run.output;
        hashes[pass] = Matches(run.output, "physics state after frame ([0-9]+: [0-9a-f]{16})\n");
        EXPECT_EQ(hashes[pass].size(), 5u) << run.output;
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    for (const auto& key : kKeyFrames)
    {
        SCOPED_TRACE(key.name);
        const std::string first = folder.Path() + "/" + key.name + "0.png";
        EXPECT_EQ(ReadBytes(first), ReadBytes(folder.Path() + "/" + key.name + "1.png"));
        RGBAImage frame, reference;
        ASSERT_NO_FATAL_FAILURE(
            LoadCaptureAndReference(first, key.reference, 320, 480, frame, reference));
        ExpectMatchesReference(frame, reference, std::string("game_playthrough_") + key.name);
    }
}

// Without its start tap the same script sets nothing off: 30 s of game time in level 1 and no
// LevelDone.
TEST(GamePlaythroughRun, WithoutTheStartTapLevelOneIsNotSolved)
{
    std::ifstream in(kLevel01);
    std::ostringstream kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("189 ", 0) != 0 && line.rfind("190 ", 0) != 0)
            kept << line << '\n';
    TemporaryFolder folder;
    const std::string input = folder.Path() + "/input.txt";
    std::ofstream(input) << kept.str();
    const CommandRun run = RunGame(input, 70 + 900);
    ExpectCleanPlaythrough(run);
    EXPECT_EQ(Levels(run.output), (std::vector<std::string>{"Menu", "LevelSelect", "Level01"})) << run.output;
}

// Touches at +-1e30 and accelerometer samples of 1e30 throughout level 1's flight: the run goes
// to its end with every body finite at each hashed frame.
TEST(GamePlaythroughRun, HugeTouchesAndTiltsLeaveEveryBodyFinite)
{
    std::ostringstream script;
    script << std::ifstream(kLevel01).rdbuf();
    for (int frame = 80; frame < 450; ++frame)
        script << frame << " accelerate 1e30 -1e30 1e30\n";
    for (int frame = 220; frame < 440; frame += 3)
    {
        const char* x = frame % 2 ? "1e30" : "-1e30";
        const char* y = frame % 2 ? "-1e30" : "1e30";
        script << frame << " touch 2 began " << x << ' ' << y << '\n'
               << frame + 1 << " touch 2 moved " << y << ' ' << x << '\n'
               << frame + 2 << " touch 2 ended " << x << ' ' << x << '\n';
    }
    // The script's lines are ordered by frame.
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream all(script.str());
    for (std::string line; std::getline(all, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back({std::stoi(line), line});
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TemporaryFolder folder;
    const std::string input = folder.Path() + "/input.txt";
    {
        std::ofstream out(input);
        for (const auto& line : lines)
            out << line.second << '\n';
    }
    const CommandRun run = RunGame(input, 450, "--physics-hash 150 --physics-hash 230 --physics-hash 330 --physics-hash 449");
    ExpectCleanPlaythrough(run);
    EXPECT_EQ(Matches(run.output, "physics state after frame ([0-9]+): [0-9a-f]{16}\n").size(), 4u) << run.output;
}

// A physics hash asked for after a frame the run does not reach fails the run.
TEST(GamePlaythroughRun, AHashPastTheEndOfTheRunFailsIt)
{
    const CommandRun run = RunGame(kLevel01, 50, "--physics-hash 49 --physics-hash 50");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("physics state after frame 49: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 of the frames asked for were not run, so not hashed"), std::string::npos) << run.output;
}

// The frame statistics of the play-through: a line a frame, whose level column follows the
// level switches the player reports, with the load queued in the frame before each switch.
TEST(GamePlaythroughRun, TheFrameStatisticsFollowTheRunFrameByFrame)
{
    TemporaryFolder folder;
    const std::string stats = folder.Path() + "/stats.txt";
    const CommandRun run = RunGame(kLevel01, 240, "--frame-stats '" + stats + "'");
    ExpectCleanPlaythrough(run);
    std::map<int, int> switches; // frame -> build index
    const std::regex levelLine("level (-?[0-9]+) \"[^\"]*\" at frame ([0-9]+)\n");
    for (std::sregex_iterator it(run.output.begin(), run.output.end(), levelLine), end; it != end; ++it)
        switches[std::stoi((*it)[2].str())] = std::stoi((*it)[1].str());
    ASSERT_EQ(switches.size(), 4u) << run.output;

    std::ifstream in(stats);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("# frame level loading total_us", 0), 0u) << header;
    int frames = 0, level = -1, previousLoading = 0;
    long allocations = 0, logged = 0;
    for (std::string line; std::getline(in, line); ++frames)
    {
        std::istringstream fields(line);
        long values[12] = {};
        for (long& value : values)
            fields >> value;
        ASSERT_FALSE(fields.fail()) << line;
        EXPECT_EQ(values[0], frames) << line;
        if (switches.count(frames))
        {
            // A switch after the first is requested in the frame before the one it is loaded in.
            EXPECT_TRUE(frames == 0 || previousLoading == 1) << line;
            level = switches[frames];
        }
        EXPECT_EQ(values[1], level) << line;
        // Each stage is a part of the frame's own time.
        for (int stage = 4; stage <= 9; ++stage)
            EXPECT_LE(values[stage], values[3]) << line;
        previousLoading = int(values[2]);
        allocations += values[10];
        logged += values[11];
    }
    EXPECT_EQ(frames, 240);
    // The scripts made objects (the game session, the level's captions) and logged lines.
    EXPECT_GT(allocations, 0);
    EXPECT_GE(logged, long(CountOccurrences(run.output, "GameSession: ")));
}

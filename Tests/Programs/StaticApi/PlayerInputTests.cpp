// A headless player run with an input script: what a script reads through Input, frame by
// frame, against what the input script delivered.
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

std::string BuildBundle(const PlayerBundle& bundle, const std::vector<std::string>& levels)
{
    return bundle.Build(TOLVU_STATIC_API_PLAYER_CONTENT, levels, TOLVU_STATIC_API_PLAYER_SCRIPTS);
}

// The echo lines in order, each without its "InputEcho <n>:" prefix, and their frame numbers.
void EchoLines(const std::string& output, std::vector<int>& frames, std::vector<std::string>& lines)
{
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("InputEcho ", 0) != 0)
            continue;
        size_t colon = line.find(':');
        frames.push_back(std::stoi(line.substr(10, colon - 10)));
        lines.push_back(line.substr(colon + 1));
    }
}
} // namespace

TEST(PlayerInput, AScriptSeesTheInputScriptFrameByFrame)
{
    TemporaryFolder folder;
    fs::path root = folder.Path();
    PlayerBundle bundle(root);
    ASSERT_EQ(BuildBundle(bundle, {"Echo.json"}), "");
    WriteFile(root / "input.txt",
              "5 touch 1 began 100 100\n"
              "6 touch 1 moved 120 110\n"
              "7 touch 1 ended 140 120\n"
              "9 accelerate 0.5 0 -0.87\n"
              "9 touch 2 began 10 20 2\n"
              "10 touch 2 cancelled 10 20\n");
    const CommandRun run = bundle.Run(20, "--input '" + (root / "input.txt").string() + "'");
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 0) << output;

    std::vector<int> frames;
    std::vector<std::string> lines;
    EchoLines(output, frames, lines);
    // Portrait 320 x 480: y turns upward; the finger takes slot 0 both times; a move's delta
    // is from its previous event; a touch that began is still; the cancel line gives no tap
    // count, so 1. From its first sample on, the host's accelerometer reports the tilt in
    // every frame.
    const std::vector<std::string> touchFrames = {
        " touch 0 0 100 380 0 0 1;",
        " touch 0 1 120 370 20 -10 1;",
        " touch 0 3 140 360 20 -10 1;",
        " touch 0 0 10 460 0 0 2; acc 500 0 -870;",
        " touch 0 4 10 460 0 0 1; acc 500 0 -870;",
    };
    ASSERT_GT(lines.size(), touchFrames.size()) << output;
    for (size_t i = 0; i < touchFrames.size(); ++i)
        EXPECT_EQ(lines[i], touchFrames[i]) << i;
    // Frames 5, 6, 7 of the input script, then 9 and 10 (frame 8 had nothing to see).
    const int offsets[] = {0, 1, 2, 4, 5};
    for (size_t i = 0; i < touchFrames.size(); ++i)
        EXPECT_EQ(frames[i], frames[0] + offsets[i]) << i;
    for (size_t i = touchFrames.size(); i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i], " acc 500 0 -870;") << i;
        EXPECT_EQ(frames[i], frames[i - 1] + 1) << i;
    }
}

TEST(PlayerApplication, LevelsQuitAndPreferencesAcrossRuns)
{
    TemporaryFolder folder;
    PlayerBundle bundle(folder.Path());
    ASSERT_EQ(BuildBundle(bundle, {"First.json", "Second.json"}), "");
    for (int run = 1; run <= 2; ++run)
    {
        // Far more frames than the scripts need: the quit ends the run.
        const CommandRun player = bundle.Run(300);
        const std::string& output = player.output;
        EXPECT_EQ(player.status, 0) << output;
        const std::string ordered[] = {
            "LevelDriver: run " + std::to_string(run) + " level 0 'mainData' of 2 data ok\n",
            "Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings.",
            "LevelDriver: missing null\n",
            "LevelDriver: loading\n",
            "LevelReport: level 1 'level0' loading False\n",
            "LevelReport: quit cancelled\n",
            "LevelReport: quitting\n",
        };
        size_t at = 0;
        for (const std::string& line : ordered)
        {
            size_t found = output.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << output;
            at = found + line.size();
        }
        EXPECT_EQ(output.find("LevelReport: still running"), std::string::npos) << output;
    }
}

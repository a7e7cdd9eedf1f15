// A headless player run with an input script: what a script reads through Input, frame by
// frame, against what the input script delivered.
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
    {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// The default content's managers and resources with the given levels of this test's content.
std::string BuildBundle(const fs::path& root, const std::vector<std::string>& levels)
{
    fs::copy(TOLVU_SOURCE_DIR "/Content", root / "Content", fs::copy_options::recursive);
    std::string list;
    for (const std::string& level : levels)
    {
        fs::copy_file(fs::path(TOLVU_STATIC_API_PLAYER_CONTENT) / level, root / "Content/Levels" / level,
                      fs::copy_options::overwrite_existing);
        list += (list.empty() ? "\"Levels/" : ", \"Levels/") + level + "\"";
    }
    WriteFile(root / "Content/Bundle.json", R"({"globalManagers": "GlobalManagers.json", "levels": [)" + list +
                                                R"(], "defaultResources": "DefaultResources.json"})");
    fs::create_directories(root / "Managed");
    for (const char* name : {"TolvuEngine.dll", "mscorlib.dll"})
        fs::copy_file(fs::path(TOLVU_MANAGED_DIR) / name, root / "Managed" / name);
    fs::copy_file(TOLVU_STATIC_API_PLAYER_SCRIPTS, root / "Managed/Assembly-CSharp.dll");
    int status = 0;
    std::string output = RunCommand("'" TOLVU_BINARY_DIR "/bin/tolvu-build-data' --managed '" +
                                        (root / "Managed").string() + "' '" + (root / "Content").string() + "' '" +
                                        (root / "bundle").string() + "'",
                                    status);
    return status == 0 ? std::string() : output;
}

std::string RunPlayer(const fs::path& root, int frames, const std::string& extra, int& status)
{
    fs::create_directories(root / "home");
    return RunCommand("TOLVU_HOME='" + (root / "home").string() + "' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" +
                          (root / "bundle").string() + "' --headless --frames " + std::to_string(frames) + extra,
                      status);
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
    std::string failure = BuildBundle(root, {"Echo.json"});
    ASSERT_EQ(failure, "");
    WriteFile(root / "input.txt",
              "5 touch 1 began 100 100\n"
              "6 touch 1 moved 120 110\n"
              "7 touch 1 ended 140 120\n"
              "9 accelerate 0.5 0 -0.87\n"
              "9 touch 2 began 10 20 2\n"
              "10 touch 2 cancelled 10 20\n");
    int status = 0;
    std::string output = RunPlayer(root, 20, " --input '" + (root / "input.txt").string() + "'", status);
    EXPECT_EQ(status, 0) << output;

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
    fs::path root = folder.Path();
    ASSERT_EQ(BuildBundle(root, {"First.json", "Second.json"}), "");
    for (int run = 1; run <= 2; ++run)
    {
        int status = 0;
        // Far more frames than the scripts need: the quit ends the run.
        std::string output = RunPlayer(root, 300, "", status);
        EXPECT_EQ(status, 0) << output;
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

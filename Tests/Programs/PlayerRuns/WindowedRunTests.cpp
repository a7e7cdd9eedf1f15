// The game in the windowed player, played as a person plays it: an X server of the test's own
// (Xvfb) shows the window, and xdotool moves the mouse, clicks and holds the arrow keys. The
// player records what it got (--record); the recording, replayed headless, repeats the run
// frame for frame, and without the arrows' tilt the flight goes otherwise.
#include "Common/ChildProcess.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/Utilities/AddressSanitizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> LevelLines(const std::string& output)
{
    std::vector<std::string> found;
    const std::regex line("level -?[0-9]+ \"[^\"]*\" at frame [0-9]+");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        found.push_back(it->str());
    return found;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

int FrameOf(const std::string& levelLine)
{
    return std::stoi(levelLine.substr(levelLine.rfind(' ') + 1));
}

std::string ReadText(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

CommandRun Replay(const std::string& home, const std::string& input, const std::string& extra)
{
    return RunCommand("TOLVU_HOME='" + home + "' '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" TOLVU_DEFAULT_BUNDLE
                      "' --headless --report-levels --input '" + input + "' " + extra);
}

const std::regex kBadLine("\\b[Ee]rror|Exception");
} // namespace

TEST(GameWindowedRun, TheMouseAndTheArrowKeysPlayLevelOneFromTheMenuAndTheRecordingReplaysIt)
{
    if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup installs both)";
    ChildProcess server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, false);
    ASSERT_TRUE(server.WaitFor("", 10000)) << "Xvfb did not start";
    const std::string display = ":" + server.Lines()[0];

    TemporaryFolder folder;
    const std::string home = folder.Path() + "/home", recording = folder.Path() + "/recording.input";
    std::filesystem::create_directories(home);
    ChildProcess player({"/bin/sh", "-c",
                         "exec env DISPLAY='" + display + "' TOLVU_HOME='" + home + "' '" TOLVU_BINARY_DIR
                         "/bin/tolvu-player' --bundle '" TOLVU_DEFAULT_BUNDLE "' --report-levels --record '" +
                             recording + "' 2>&1"},
                        false);
    ASSERT_TRUE(player.WaitFor("level 0 \"Menu\"", 20000)) << player.Transcript();
    const CommandRun window = RunCommand("DISPLAY='" + display + "' timeout 10 xdotool search --sync --name '^Tolvu$'");
    ASSERT_EQ(window.status, 0) << window.output;
    const std::string id = window.output.substr(0, window.output.find('\n'));
    // A click at a window point (the screen is 320 x 480 points), and an arrow key held for
    // 0.2 s: long enough for the window to sample it between its events on a busy machine, short
    // enough for the throw to stay within the exit's width.
    auto click = [&](int x, int y) {
        RunCommand("DISPLAY='" + display + "' xdotool mousemove --window " + id + " " + std::to_string(x) + " " +
                   std::to_string(y) + " mousedown 1 sleep 0.08 mouseup 1");
    };
    auto hold = [&](const char* key) {
        RunCommand("DISPLAY='" + display + "' xdotool keydown " + key + " sleep 0.2 keyup " + key);
    };

    // The menu's Play plate, then "1" in the level select (the level loads 1.25 s after it).
    for (int tries = 0; tries < 3 && !player.WaitFor("\"LevelSelect\"", 1500); ++tries)
        click(193, 240);
    ASSERT_TRUE(player.WaitFor("\"LevelSelect\"", 100)) << player.Transcript();
    for (int tries = 0; tries < 3 && !player.WaitFor("\"Level01\"", 3000); ++tries)
        click(201, 101);
    ASSERT_TRUE(player.WaitFor("\"Level01\"", 100)) << player.Transcript();
    // The start button does nothing during the countdown: it is clicked until it throws, each
    // click followed by a short tilt with the down arrow, which steers only in flight.
    for (int tries = 0; tries < 40 && !player.WaitFor("\"LevelDone\"", 300); ++tries)
    {
        click(42, 435);
        hold("Down");
    }
    ASSERT_TRUE(player.WaitFor("\"LevelDone\"", 100)) << player.Transcript();
    // SDL turns the terminate signal into a quit, as closing the window would.
    player.Stop(nullptr, true);
    const std::string output = Joined(player.Lines());
    const std::vector<std::string> levels = LevelLines(output);
    ASSERT_EQ(levels.size(), 4u) << output;
    EXPECT_NE(levels[3].find("\"LevelDone\""), std::string::npos) << output;
    EXPECT_FALSE(std::regex_search(output, kBadLine)) << output;

    // The recording: the clicks, the arrow's key and tilt, and the end after the last frame.
    const std::string script = ReadText(recording);
    EXPECT_NE(script.find(" touch 1 began 42 435 1\n"), std::string::npos) << script;
    EXPECT_NE(script.find(" key down down\n"), std::string::npos) << script;
    EXPECT_NE(script.find(" accelerate 0 -0.5 -0.8660254037844386\n"), std::string::npos) << script;
    EXPECT_TRUE(std::regex_search(script, std::regex("\n[0-9]+ terminate\n$"))) << script;

    // Headless, the recording reaches each level at the same frame. The hashes fall two frames
    // after each release of the arrow in level 1 (on a busy machine more clicks and tilts may
    // follow the throwing click before the exit), and in the frame that asks for the exit's
    // load: the whole flight lies before it, so a tilt that steered the flight shows there
    // even when the last release fell too close to the exit for its own hash.
    const int done = FrameOf(levels[3]);
    std::string hash;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" key down up") != std::string::npos && std::stoi(line) > FrameOf(levels[2]) &&
            std::stoi(line) + 2 < done)
            hash += " --physics-hash " + std::to_string(std::stoi(line) + 2);
    hash += " --physics-hash " + std::to_string(done - 1);
    const CommandRun replay = Replay(home, recording, hash);
    EXPECT_EQ(replay.status, 0) << replay.output;
    EXPECT_EQ(LevelLines(replay.output), levels) << replay.output;
    EXPECT_FALSE(std::regex_search(replay.output, kBadLine)) << replay.output;

    // Flat instead of tilted, the same clicks throw the actor along another path.
    const std::string flat = folder.Path() + "/flat.input";
    std::ofstream(flat) << std::regex_replace(script, std::regex("accelerate 0 -0.5 -0.8660254037844386"),
                                              "accelerate 0 0 -1");
    const CommandRun untilted = Replay(home, flat, hash);
    EXPECT_EQ(untilted.status, 0) << untilted.output;
    auto hashLines = [](const std::string& output) {
        const std::regex hashLine("physics state after frame [0-9]+: [0-9a-f]{16}");
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(output.begin(), output.end(), hashLine); it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    };
    const std::vector<std::string> tilted = hashLines(replay.output), level = hashLines(untilted.output);
    ASSERT_FALSE(tilted.empty()) << replay.output;
    ASSERT_EQ(tilted.size(), level.size()) << untilted.output;
#if defined(TOLVU_ADDRESS_SANITIZER)
    // Under the address sanitizer a frame takes about ten times as long, and a flight of about
    // a dozen frames can fall between two of the real-time holds, so the tilt may not steer.
    GTEST_SKIP() << "the tilt's effect on the flight is checked in the plain build";
#else
    EXPECT_NE(tilted, level) << script;
#endif
}

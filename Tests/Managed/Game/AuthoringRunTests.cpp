// Player runs of the game's authoring support: scenes loaded by their names, the game's
// virtual buttons from input-script key lines, and screen pixels given as window points.
#include "Common/GameRun.h"
#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// The frames of the probe's lines that end with what, in order.
std::vector<int> ProbeFrames(const std::string& output, const std::string& what)
{
    std::vector<int> frames;
    // The text in what is spliced in as a regular expression, so callers may pass patterns such as
    // "[0-9. ]+". The closing newline ties the match to the end of the line: "InputProbe 12
    // ResetButton down" yields 12, while the same words followed by more text yield nothing.
    const std::regex line("InputProbe (\\d+) " + what + "\n");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        frames.push_back(std::stoi((*it)[1]));
    return frames;
}

// Builds two player bundles once for the whole suite, one with the Menu and Level01 scenes and one
// with the probe scene, and lets each test run a player from them. s_Built carries the build's
// error text and is empty on success, so every test asserts on it before running anything.
class GameAuthoringRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Created first because both bundles are placed inside it.
        s_Folder = new TemporaryFolder();
        s_Bundle = new PlayerBundle(fs::path(s_Folder->Path()) / "scenes");
        s_Built = s_Bundle->BuildGame(TOLVU_GAME_RUNS_CONTENT "/Basics/Levels", {{"Menu.json", "Menu"}, {"Level01.json", "Level01"}},
                                      TOLVU_GAME_RUNS_SCRIPTS);
        s_Probe = new PlayerBundle(fs::path(s_Folder->Path()) / "probe");
        // Skipped after a failed first build, so that the first error text is the one the tests
        // report.
        if (s_Built.empty())
            s_Built = s_Probe->BuildGame(TOLVU_GAME_RUNS_CONTENT "/Basics/Levels", {{"Probe.json", ""}},
                                         TOLVU_GAME_RUNS_SCRIPTS);
    }
    static void TearDownTestSuite()
    {
        // The bundles go before the folder that holds their files.
        delete s_Probe;
        delete s_Bundle;
        delete s_Folder;
    }

    // Runs the probe's bundle with the input script.
    static CommandRun RunWithInput(int frames, const std::string& script)
    {
        // The counter gives every run its own file, starting with input-1.txt, so no run
        // overwrites the script of an earlier one.
        const fs::path input = fs::path(s_Folder->Path()) / ("input-" + std::to_string(++s_Inputs) + ".txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the player is started.
        std::ofstream(input) << script;
        return s_Probe->Run(frames, "--input '" + input.string() + "'");
    }

    static TemporaryFolder* s_Folder;
    static PlayerBundle* s_Bundle;
    static PlayerBundle* s_Probe;
    static std::string s_Built;
    static int s_Inputs;
};

TemporaryFolder* GameAuthoringRun::s_Folder = nullptr;
PlayerBundle* GameAuthoringRun::s_Bundle = nullptr;
PlayerBundle* GameAuthoringRun::s_Probe = nullptr;
std::string GameAuthoringRun::s_Built;
int GameAuthoringRun::s_Inputs = 0;
}

TEST_F(GameAuthoringRun, AScriptLoadsASceneByNameInAnyCaseAndReadsItsOwnName)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = s_Bundle->Run(12);
    EXPECT_EQ(run.status, 0) << run.output;
    // The scene is requested as "level01" but reports itself as "Level01", index 1: the lookup
    // ignores case and the name read back is the one given to the build.
    EXPECT_EQ(FindInOrder(run.output, {"NamedSceneDriver in \"Menu\" index 0", "NamedSceneDriver loads \"level01\"",
                                       "NamedSceneDriver in \"Level01\" index 1"}),
              "")
        << run.output;
}

// Each key line reaches the game's virtual buttons in its own frame only: the frame in which
// a touch delivered with it begins.
TEST_F(GameAuthoringRun, KeyLinesPressAndReleaseTheGamesButtonsInTheirFrameOnly)
{
    ASSERT_EQ(s_Built, "");
    // Touches 1 and 2 serve as time marks: touch 1 begins in the frame of "r down" and touch 2 in
    // that of "escape up".
    const CommandRun run = RunWithInput(40,
                                        "10 key r down\n10 touch 1 began 10 10\n11 touch 1 ended 10 10\n"
                                        "16 key r up\n"
                                        "20 key escape down\n"
                                        "25 key escape up\n25 touch 2 began 20 20\n26 touch 2 ended 20 20\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<int> touches = ProbeFrames(run.output, "touch at [0-9. ]+");
    // Both marks must exist before they are indexed below.
    ASSERT_EQ(touches.size(), 2u) << run.output;
    // Expected frames are counted from the touches the probe reported, so a constant shift between
    // script and probe frame numbers does not matter. Comparing whole vectors also proves that the
    // button was reported in one frame only.
    EXPECT_EQ(ProbeFrames(run.output, "ResetButton down"), std::vector<int>{touches[0]}) << run.output;
    // Released at 16, six frames after touch 1 began at 10.
    EXPECT_EQ(ProbeFrames(run.output, "ResetButton up"), std::vector<int>{touches[0] + 6}) << run.output;
    // Pressed at 20, five frames before touch 2 began at 25.
    EXPECT_EQ(ProbeFrames(run.output, "BackButton down"), std::vector<int>{touches[1] - 5}) << run.output;
    EXPECT_EQ(ProbeFrames(run.output, "BackButton up"), std::vector<int>{touches[1]}) << run.output;
}

TEST_F(GameAuthoringRun, AnUnknownKeyNameStopsThePlayerNamingTheLine)
{
    ASSERT_EQ(s_Built, "");
    const CommandRun run = RunWithInput(5, "# keys\n3 key r down\n4 key nosuchkey down\n");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("line 3: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("'nosuchkey'"), std::string::npos) << run.output;
    // No probe output at all: the player stops before the probe logs a frame, even though the key
    // line for frame 3 is valid.
    EXPECT_EQ(run.output.find("InputProbe"), std::string::npos) << run.output;
}

TEST_F(GameAuthoringRun, AScreenPixelGivenAsAWindowPointReachesScriptsAsThatPixel)
{
    ASSERT_EQ(s_Built, "");
    const WindowPoint point = GameScreenPixelToWindowPoint(400, 40);
    std::ostringstream script;
    script << "5 touch 1 began " << point.x << ' ' << point.y << "\n6 touch 1 ended " << point.x << ' ' << point.y
           << "\n";
    const CommandRun run = RunWithInput(10, script.str());
    EXPECT_EQ(run.status, 0) << run.output;
    // The conversion and the player's own mapping must cancel out exactly, since the pattern
    // accepts only 400 40, and only one touch may be reported there.
    EXPECT_EQ(ProbeFrames(run.output, "touch at 400 40").size(), 1u) << run.output;
}

#include "Common/PlayerRun.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace
{
// The player program as scripts/play runs it, headless (or windowed through a prefix such
// as xvfb-run), with its own home folder.
CommandRun RunPlayer(const std::string& bundle, const std::string& home, int frames, bool headless = true,
                     const std::string& prefix = std::string())
{
    return RunCommand("TOLVU_HOME='" + home + "' " + prefix + " '" TOLVU_BINARY_DIR "/bin/tolvu-player' --bundle '" +
                      bundle + "'" + (headless ? " --headless" : "") + " --frames " + std::to_string(frames));
}

} // namespace

// The default data is the game (Content/Game), whose first scene is its menu.
TEST(PlayerProgram, RunsTheDefaultDataHeadlessAndQuitsCleanly)
{
    TemporaryFolder home;
    const CommandRun run = RunPlayer(TOLVU_BINARY_DIR "/bin", home.Path(), 60);
    EXPECT_EQ(run.status, 0) << run.output;

    const char* const ordered[] = {"-> registered mono modules", "-> applicationDidFinishLaunching()",
                                   "-> force accelerometer registration", "-> applicationWillTerminate()"};
    size_t at = 0;
    for (const char* line : ordered)
    {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found;
    }
    // 62 frames: the two of the launch and the 60 asked for; the watchdog's first go and
    // none of its next (every 90 frames).
    EXPECT_EQ(CountOccurrences(run.output, "-> force accelerometer registration"), 1u) << run.output;
    EXPECT_EQ(run.output.find("intialization failed"), std::string::npos) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;
}

TEST(PlayerProgram, WithoutMainDataTheEngineDoesNotStart)
{
    TemporaryFolder home;
    TemporaryFolder bundle;
    // The script runtime, the first stage, has its class library.
    std::filesystem::create_directories(bundle / "Data/Managed");
    std::filesystem::copy_file(TOLVU_BINARY_DIR "/bin/Data/Managed/mscorlib.dll", bundle / "Data/Managed/mscorlib.dll");
    const CommandRun run = RunPlayer(bundle.Path(), home.Path(), 5);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("No mainData file was found, quitting player!\n   engine intialization failed\n"),
              std::string::npos)
        << run.output;
}

TEST(PlayerProgram, WithoutTheManagedFolderTheScriptRuntimeDoesNotStart)
{
    TemporaryFolder home;
    TemporaryFolder bundle;
    const CommandRun run = RunPlayer(bundle.Path(), home.Path(), 5);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Mono path[0] = '" + bundle.Path() + "/Data/Managed'\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The script runtime's class library mscorlib.dll is not in '" + bundle.Path() +
                              "/Data/Managed'"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("   mono intialization failed\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("engine intialization failed"), std::string::npos) << run.output;
}

TEST(PlayerProgram, LoadsTheScriptAssembliesFromTheBundlesManagedFolder)
{
    // The default data loads both assemblies without a word.
    TemporaryFolder home;
    const CommandRun run = RunPlayer(TOLVU_BINARY_DIR "/bin", home.Path(), 2);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("ailed loading assembly"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Loading script assembly"), std::string::npos) << run.output;

    // The same data with one assembly spoiled in turn: the player read that very file,
    // so the quiet run above really loaded it.
    for (const char* name : {"TolvuEngine.dll", "Assembly-CSharp.dll"})
    {
        SCOPED_TRACE(name);
        TemporaryFolder bundle;
        std::filesystem::copy(TOLVU_BINARY_DIR "/bin/Data", bundle / "Data", std::filesystem::copy_options::recursive);
        const std::filesystem::path spoiled = std::filesystem::path(bundle / "Data/Managed") / name;
        std::filesystem::remove(spoiled);
        FILE* file = fopen(spoiled.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fputs("not an assembly", file);
        fclose(file);
        const CommandRun broken = RunPlayer(bundle.Path(), home.Path(), 2);
        const std::string path = std::string("Managed/") + name;
        EXPECT_NE(broken.output.find("Failed loading assembly " + path + "\n"), std::string::npos) << broken.output;
        EXPECT_NE(broken.output.find("Loading script assembly \"" + path + "\" failed!\n"), std::string::npos)
            << broken.output;
        EXPECT_EQ(CountOccurrences(broken.output, "Loading script assembly"), 1u) << broken.output;
    }
}

TEST(PlayerProgram, OpensAWindowUnderXvfbRunsFramesAndClosesOnRequest)
{
    if (!std::filesystem::exists("/usr/bin/xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed";
    TemporaryFolder home;
    const CommandRun run = RunPlayer(TOLVU_BINARY_DIR "/bin", home.Path(), 10, false, "xvfb-run -a");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("-> applicationDidFinishLaunching()"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("\\b[Ee]rror"))) << run.output;
}

TEST(PlayerProgram, TheDemoContentsScriptRunsItsLifeCycleInOrder)
{
    TemporaryFolder home;
    TemporaryFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle.Path()), "");
    const CommandRun run = RunPlayer(bundle.Path(), home.Path(), 60);
    EXPECT_EQ(run.status, 0) << run.output;

    // Awake and OnEnable at once on loading, Start before the first Update, the updates while
    // the frames run, OnDisable and OnDestroy at quit.
    const char* const ordered[] = {"Heartbeat: Awake\n",        "Heartbeat: OnEnable\n",  "Heartbeat: Start\n",
                                   "Heartbeat: first Update\n", "Heartbeat: 60 frames\n", "-> applicationWillTerminate()",
                                   "Heartbeat: OnDisable",      "Heartbeat: OnDestroy\n"};
    size_t at = 0;
    for (const char* line : ordered)
    {
        const size_t found = run.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.output;
        at = found;
    }
    for (const char* once : {"Heartbeat: Awake\n", "Heartbeat: OnEnable\n", "Heartbeat: Start\n",
                             "Heartbeat: OnDestroy\n", "Heartbeat: first FixedUpdate\n"})
        EXPECT_EQ(CountOccurrences(run.output, once), 1u) << once;
    // The script's own checks: Start before any update, one LateUpdate after each Update.
    EXPECT_EQ(run.output.find("came late or twice"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("before Start"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("without"), std::string::npos) << run.output;

    // One Update and one LateUpdate in each of the 60 frames asked for after the launch
    // (the level loads during the launch's frames), and fixed steps beside them.
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(run.output, counts,
                                  std::regex("OnDisable after (\\d+) updates, (\\d+) late updates, (\\d+) fixed updates")))
        << run.output;
    EXPECT_EQ(counts[1].str(), "60");
    EXPECT_EQ(counts[2].str(), "60");
    EXPECT_GT(std::stoi(counts[3].str()), 0);
}

TEST(PlayerProgram, TheDemoContentsScriptFieldsArriveAsTheLevelSetsThem)
{
    TemporaryFolder home;
    TemporaryFolder bundle;
    ASSERT_EQ(BuildDemoBundle(bundle.Path()), "");
    const CommandRun run = RunPlayer(bundle.Path(), home.Path(), 1);
    EXPECT_EQ(run.status, 0) << run.output;
    // Content/Levels/First.json sets every field but none to the script's own initial value;
    // "watched" is the main camera's transform, at (0, 1, -10) without a parent.
    EXPECT_NE(run.output.find("Heartbeat: fields \"Hello from the first level\" 0.25 3 (1.5, -2.0, 4.0) "
                              "(0.0, 1.0, -10.0) [1,0,2]\n"),
              std::string::npos)
        << run.output;
}

// A recording that cannot be written stops the player before anything starts.
TEST(PlayerProgram, ARecordingItCannotWriteIsRefusedAtTheStart)
{
    TemporaryFolder home;
    const CommandRun run = RunCommand("TOLVU_HOME='" + home.Path() + "' '" TOLVU_BINARY_DIR
                                      "/bin/tolvu-player' --record '" + home.Path() + "/no/such/folder/run.input'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("tolvu-player: cannot write the recording '" + home.Path() +
                              "/no/such/folder/run.input': No such file or directory\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << run.output;
}

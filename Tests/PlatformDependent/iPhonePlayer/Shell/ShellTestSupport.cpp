/*
 * Puts the engine's hooks, clock, exit function and console under the control of a test and takes
 * them back afterwards. The hooks append a line to the single ShellRecord behind Shell() and
 * answer with success or with values from that record, so a test steers a stage by changing a
 * field. SetUp resets the global state before it installs the hooks, and TearDown undoes it in
 * much the same way, so a test may run the pair again in mid-course.
 */
#include "ShellTestSupport.h"
#include "Host/HostApplication.h"
#include "Host/HostClock.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/StringUtility.h"

#include <sys/stat.h>

namespace
{
void Call(const std::string& name)
{
    Shell().calls.push_back(name);
}

// Joins the items with commas and adds no quotes: a and b give "a,b". The separator depends on the
// text so far, so empty items at the front leave no comma.
std::string Quoted(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

void InstallRecordingHooks()
{
    PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    hooks.initializeScriptRuntime = [](const std::vector<std::string>& searchPaths, const std::string& managedFolder,
                                       int flags, const std::string& configuration) {
        Call(Format("initializeScriptRuntime [%s] %s %d '%s'", Quoted(searchPaths).c_str(), managedFolder.c_str(),
                    flags, configuration.c_str()));
        return true;
    };
    hooks.createPersistentManager = [] { Call("createPersistentManager"); };
    hooks.redirectPersistentPath = [](const std::string& path, const std::string& actual) {
        Call("redirectPersistentPath " + path + " -> " + actual);
    };
    hooks.initializeEngine = [] {
        Call("initializeEngine");
        return true;
    };
    hooks.preloadGlobalManagers = [](const std::string& path) {
        Call("preloadGlobalManagers " + path);
        return std::string();
    };
    hooks.loadGlobalManagers = [](const std::string& path) {
        Call("loadGlobalManagers " + path);
        return std::string();
    };
    hooks.resetLoadedLevelState = [](int level) { Call("resetLoadedLevelState " + std::to_string(level)); };
    hooks.rebuildManagerTable = [] { Call("rebuildManagerTable"); };
    hooks.loadLevelAndWait = [](const std::string& level, const std::string& assets, int index, int mode,
                                bool mustComplete) {
        Call(Format("loadLevelAndWait %s %s %d %d %d", level.c_str(), assets.c_str(), index, mode, int(mustComplete)));
    };
    hooks.initializeGfxDevice = [] {
        Call("initializeGfxDevice");
        // Read when the stage runs, not when the hook is installed, so a test can change the flag
        // after SetUp.
        return Shell().gfxDeviceSucceeds;
    };
    hooks.initializeEngineGraphics = [] {
        Call("initializeEngineGraphics");
        return true;
    };
    hooks.initializeRendererUpdateList = [] { Call("initializeRendererUpdateList"); };
    hooks.startDeviceStatisticsClock = [] { Call("startDeviceStatisticsClock"); };
    hooks.getDefaultScreenOrientation = [] { return Shell().defaultScreenOrientation; };
    hooks.getPlayerPause = [] { return Shell().pauseState; };
    hooks.setPlayerPause = [](int state) {
        Call("setPlayerPause " + std::to_string(state));
        // Kept so that getPlayerPause answers with the state last set.
        Shell().pauseState = state;
    };
    hooks.playerCleanup = [](bool unload, bool force) {
        Call(Format("playerCleanup %d %d", int(unload), int(force)));
        return true;
    };
}

void RecordExit(int status)
{
    Shell().exits.push_back(status);
}
}

// One record lives for the whole process, which lets hooks without captures reach it. SetUp
// replaces its contents for each test.
ShellRecord& Shell()
{
    static ShellRecord s_Record;
    return s_Record;
}

void ShellTest::SetUp()
{
    Shell() = ShellRecord();
    m_HomeVariable = std::make_unique<ScopedEnvironment>("TOLVU_HOME", m_Home.Path().c_str());
    // On a second SetUp within one test the folder already exists; mkdir then fails and the result
    // is ignored.
    mkdir((m_Bundle / "Data").c_str(), 0755);
    HostUseVirtualClock(HostAbsoluteTime());
    HostRestartMainThreadCalls();
    ResetPlayerHooks();
    ResetPlayerLoopState();
    ResetEngineEntryPoints();
    // Must come after ResetPlayerHooks, which would remove the recording hooks again.
    InstallRecordingHooks();
    SetEngineExitFunction(&RecordExit);
    InitScreenManager();
    m_Log = std::make_unique<LogCapture>(true);
}

void ShellTest::TearDown()
{
    m_Log.reset();
    SetEngineExitFunction(nullptr);
    ResetPlayerHooks();
    ResetPlayerLoopState();
    ResetEngineEntryPoints();
    // A successful start moves into the bundle's data folder, so the directory is set back before
    // that folder goes away with the fixture.
    SetCurrentDirectory("");
    HostSetSleepFunction(nullptr);
    HostSetFrameObserver(nullptr);
    HostRestartMainThreadCalls();
    HostSetClockSource(nullptr);
    InitScreenManager();
}

void ShellTest::MakeMainData()
{
    WriteFileBytes(m_Bundle / "Data/mainData", "");
}

// Counts whole lines only. A match must end in a newline and begin the console text or follow a
// newline, so "WARNING -> x" does not count as "-> x".
size_t ShellTest::CountLines(const std::string& line)
{
    const std::string console = Console();
    size_t count = 0;
    for (size_t at = console.find(line + "\n"); at != std::string::npos; at = console.find(line + "\n", at + 1))
        if (at == 0 || console[at - 1] == '\n')
            ++count;
    return count;
}

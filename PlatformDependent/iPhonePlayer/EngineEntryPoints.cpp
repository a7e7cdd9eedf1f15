/*
 * Leads the shell's calls into the engine, taking much of the player's part from a table of
 * lifecycle hooks, each of which may be missing. EngineStart runs the stages in order and sets the
 * initialised flag last. After that a frame is EngineUpdateTouchFrame followed by EngineRunFrame,
 * both of which ask the same pause state, while touch and acceleration events go to the input
 * code. A failed start and a quit asked for by a script both end in EngineExit, which prefers the
 * installed exit function.
 */
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/WindowSurface.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace
{
bool g_EngineInitialized = false;
EngineExitFunction g_ExitFunction = nullptr;

static_assert(sizeof(PlatformTouchID) == sizeof(uint64_t), "host touch identities are the platform's");

bool InitializeGfxDevice()
{
    if (auto initialize = GetPlayerLifecycleHooks().initializeGfxDevice)
        return initialize();
    return CreateWindowSurfaceAndDevice();
}

bool InitializeScriptRuntime(const std::string& managedFolder)
{
    auto initialize = GetPlayerLifecycleHooks().initializeScriptRuntime;
    // A missing hook counts as success, so the engine can start without scripts.
    if (!initialize)
        return true;
    return initialize(std::vector<std::string>{managedFolder}, managedFolder, 1, std::string());
}

void ProcessTouchSet(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    // At most a few fingers: kept on the stack, as the entry points run on every event.
    PlatformTouch converted[kTouchSlotCount * 2];
    size_t count = 0;
    for (const HostTouch& touch : touches)
    {
        // Touches beyond the array, twice kTouchSlotCount, are dropped; allTouches is still passed
        // on whole.
        if (count == std::size(converted))
            break;
        PlatformTouch& out = converted[count++];
        out.id = touch.id;
        out.phase = touch.phase;
        out.location[0] = touch.location[0];
        out.location[1] = touch.location[1];
        out.previousLocation[0] = touch.previousLocation[0];
        out.previousLocation[1] = touch.previousLocation[1];
        out.tapCount = touch.tapCount;
        out.timestamp = touch.timestamp;
    }
    ProcessTouches(std::span<const PlatformTouch>(converted, count),
                   std::span<const PlatformTouchID>(allTouches.data(), allTouches.size()));
}

// A failed stage's line; the process ends after it.
bool FailStage(const char* line)
{
    ConsolePrintf("%s", line);
    EngineExit(1);
    // Reached only when the installed exit function returned; EngineStart hands this false to its
    // caller.
    return false;
}
}

bool CreateWindowSurfaceAndDevice()
{
    // The call's own outcome is not looked at: success means that a main surface exists
    // afterwards.
    EngineCreateWindow();
    return HasMainWindowSurface();
}

bool EngineStart(const char* bundlePath)
{
    // A std::string must not be built from null, so a null path becomes an empty one.
    const std::string bundle = bundlePath ? bundlePath : "";
    const std::string dataFolder = JoinPath(bundle, BundleLayout::kDataFolder);
    const std::string managedFolder = JoinPath(dataFolder, BundleLayout::kManagedFolder);

    if (!InitializeScriptRuntime(managedFolder))
        return FailStage("   mono intialization failed\n");
    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        return FailStage("   engine intialization failed\n");
    if (!InitializeGfxDevice())
        return FailStage("   gfx device intialization failed\n");
    if (!PlayerInitEngineGraphics())
        return FailStage("   gfx intialization failed\n");

    const PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    InitializePlatformInput();
    PlayerLoadFirstLevel();
    if (hooks.startDeviceStatisticsClock)
        hooks.startDeviceStatisticsClock();
    // Without the hook the setting is 0, which ScreenOrientationForDefaultSetting turns into
    // portrait.
    const int setting = hooks.getDefaultScreenOrientation ? hooks.getDefaultScreenOrientation() : 0;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenOrientation(ScreenOrientationForDefaultSetting(setting));
    g_EngineInitialized = true;
    return true;
}

bool IsEngineInitialized()
{
    return g_EngineInitialized;
}

int GetEnginePauseState()
{
    // A missing hook reads as 0, the running state.
    auto pause = GetPlayerLifecycleHooks().getPlayerPause;
    return pause ? pause() : 0;
}

void EngineUpdateTouchFrame()
{
    // The same test as in EngineRunFrame: the slots must not move on to a new frame that the
    // player loop will not run.
    if (GetEnginePauseState() == 0)
        BeginInputFrame();
}

void EngineRunFrame()
{
    // The run loop's turn for web transfers, between frames: their callbacks run here, also
    // while paused, so that a transfer is not starved into its idle timeout.
    PumpURLConnections(0.0);
    if (GetEnginePauseState() != 0)
        return;
    // An error the engine throws ends the frame, not the player: the next frame runs as usual.
    try
    {
        PlayerLoop(false, true);
    }
    catch (const std::exception& exception)
    {
        ErrorString(Format("The frame was ended early by an error: %s", exception.what()));
    }
    // Also reached after a caught error, so a quit asked for before the throw still counts.
    InputManager* input = GetInputManagerPtr();
    if (input && input->ShouldQuit())
    {
        EngineQuit();
        EngineExit(0);
    }
}

// The four touch calls share one path because each touch carries its own phase.
void EngineTouchesBegan(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    ProcessTouchSet(touches, allTouches);
}

void EngineTouchesMoved(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    ProcessTouchSet(touches, allTouches);
}

void EngineTouchesEnded(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    ProcessTouchSet(touches, allTouches);
}

void EngineTouchesCancelled(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches)
{
    ProcessTouchSet(touches, allTouches);
}

void EngineAccelerate(float x, float y, float z, double timestamp)
{
    OnAcceleration(x, y, z, timestamp);
}

void EngineSetPaused(bool paused)
{
    if (auto setPause = GetPlayerLifecycleHooks().setPlayerPause)
        setPause(paused ? 2 : 0);
    // iOS may end a suspended application without telling it, so the pause is the dependable
    // moment to write.
    PlayerPrefs::Sync();
}

void EngineQuit()
{
    // Only unloads: the process goes on until the caller ends it, as EngineRunFrame does with
    // EngineExit.
    if (auto cleanup = GetPlayerLifecycleHooks().playerCleanup)
        cleanup(true, true);
}

int ScreenOrientationForDefaultSetting(int defaultScreenOrientation)
{
    // The setting is not an orientation value and cannot be cast: setting 0 is portrait, while a
    // result of 0 means none.
    switch (defaultScreenOrientation)
    {
    case 0:
        return kPortrait;
    case 1:
        return kPortraitUpsideDown;
    case 2:
        return kLandscapeRight;
    case 3:
        return kLandscapeLeft;
    default:
        return kScreenOrientationUnknown;
    }
}

void SetEngineExitFunction(EngineExitFunction function)
{
    g_ExitFunction = function;
}

void EngineExit(int status)
{
    if (g_ExitFunction)
    {
        g_ExitFunction(status);
        return;
    }
    fflush(stdout);
    std::exit(status);
}

void ResetEngineEntryPoints()
{
    // Clears the flag alone; the exit function and a loaded engine stay as they are.
    g_EngineInitialized = false;
}

#include "Runtime/Misc/Player.h"
#include "Host/HostClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BlockMemoryArena.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
PlayerFrameTimings g_Timings = {};
bool g_InsideLoop = false;
bool g_FirstFrame = true;
uint32_t g_FrameCount = 0;

// Brackets a call with the host's absolute clock and adds the ticks to a counter; the
// ticks are summed as they are, converted only by whoever reads the record.
class ScopedTiming
{
public:
    explicit ScopedTiming(uint64_t& counter) : m_Counter(counter), m_Start(HostAbsoluteTime()) {}
    ~ScopedTiming() { m_Counter += HostAbsoluteTime() - m_Start; }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    uint64_t& m_Counter;
    uint64_t m_Start;
};

template<class... Parameters, class... Arguments>
inline void Call(void (*hook)(Parameters...), Arguments&&... arguments)
{
    if (hook)
        hook(std::forward<Arguments>(arguments)...);
}

bool IsDeviceValid(const PlayerLoopHooks& hooks)
{
    return hooks.isDeviceValid ? hooks.isDeviceValid() : true;
}

void CallDelayedCalls(const PlayerLoopHooks& hooks, int modeMask)
{
    if (!hooks.callDelayedCalls)
        return;
    ScopedTiming timing(g_Timings.delayedCalls);
    hooks.callDelayedCalls(modeMask);
}

void UpdateAnimation(const PlayerLoopHooks& hooks)
{
    if (!hooks.updateAnimation)
        return;
    ScopedTiming timing(g_Timings.animation);
    hooks.updateAnimation();
}

GameManager* Physics()
{
    return GetGlobalManagerPtr(kPhysicsManagerIndex);
}
}

bool PlayerLoop(bool batchMode, bool performRendering)
{
    // 1. A frame run from inside a frame (a script or callback) is refused; the outer one goes on.
    if (g_InsideLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    g_InsideLoop = true;
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    InputManager* input = GetInputManagerPtr();
    TimeManager* time = GetTimeManagerPtr();

    // 2. Frame start: the previous frame is shown before this one is made.
    if (!batchMode)
        UpdateCursorInsideWindow();
    if (!g_FirstFrame)
    {
        if (!batchMode)
            Call(hooks.presentFrame);
        Call(hooks.resetFrameStatistics);
        std::memset(&g_Timings, 0, sizeof(g_Timings));
    }
    g_FirstFrame = false;
    Call(hooks.beginFrame);
    const bool playing = IsWorldPlaying();

    // 3. Time, streaming and loading, input.
    if (time)
        time->Update();
    UpdateAllWebStreams();
    Call(hooks.updatePreloading);
    if (time)
    {
        Call(hooks.notifySceneFrame, int16_t(time->GetSceneFrameCount()));
        time->IncrementSceneFrameCount();
    }
    Call(hooks.updateRenderBufferPool);
    Call(hooks.garbageCollectTextMeshes);
    if (playing && input)
        input->InputProcess();

    // 4. Delayed calls of the frame start; frozen time tells physics every frame.
    CallDelayedCalls(hooks, 4);
    if (time && std::fabs(time->GetTimeScale()) < 1e-6f)
        if (GameManager* physics = Physics())
            physics->PhysicsTimeFrozen();

    // 5. As many fixed steps as the time manager grants.
    int steps = 0;
    while (time && time->StepFixedTime())
    {
        if (playing)
        {
            GameManager* physics = Physics();
            if (steps == 0 && physics)
                physics->PhysicsBeforeFirstStep();
            Call(hooks.audioFixedUpdate);
            if (hooks.updateFixedBehaviours)
            {
                ScopedTiming timing(g_Timings.fixedBehaviourManager);
                hooks.updateFixedBehaviours();
            }
            UpdateAnimation(hooks);
            if (physics)
            {
                ScopedTiming timing(g_Timings.physics);
                physics->PhysicsSimulationStep();
            }
            CallDelayedCalls(hooks, 1);
        }
        ++steps;
    }
    g_Timings.fixedStepCount = steps;
    if (playing)
        if (GameManager* physics = Physics())
            physics->PhysicsAfterSteps();

    // 6. Update.
    const bool textFieldInputBefore = input && input->GetTextFieldInput();
    Call(hooks.processGUIInputEvents);
    if (hooks.updateBehaviours)
    {
        ScopedTiming timing(g_Timings.behaviourManager);
        hooks.updateBehaviours();
    }
    CallDelayedCalls(hooks, 2);
    if (playing)
    {
        UpdateAnimation(hooks);
        if (GameManager* physics = Physics())
            physics->PhysicsAfterUpdate();
        if (GameManager* network = GetGlobalManagerPtr(kNetworkManagerIndex))
            network->NetworkUpdate();
        if (GameManager* masterServer = GetGlobalManagerPtr(kMasterServerInterfaceIndex))
            masterServer->NetworkUpdate();
    }

    // 7. Late update.
    if (hooks.updateLateBehaviours)
    {
        ScopedTiming timing(g_Timings.behaviourManager);
        hooks.updateLateBehaviours();
    }
    CallDelayedCalls(hooks, 2);
    Call(hooks.audioUpdate);
    Call(hooks.updateAllParticleEmitters);

    // 8. Before rendering: the renderers' transforms always, skinning only when drawing.
    if (playing && performRendering && IsDeviceValid(hooks))
        if (GameManager* physics = Physics())
            physics->PhysicsBeforeRender();
    Call(hooks.processPendingSceneUpdates);
    {
        ScopedTiming timing(g_Timings.skinning);
        if (performRendering && IsDeviceValid(hooks))
            Call(hooks.updateAllSkinnedMeshes);
    }

    // 9. Messages from native code to scripts, and the update manager.
    ProcessScriptMessages();
    Call(hooks.updateUpdateManager);

    // 10. Rendering.
    if (!batchMode && performRendering)
    {
        if (IsDeviceValid(hooks))
        {
            ScopedTiming timing(g_Timings.render);
            Call(hooks.renderFirstCameraList);
            Call(hooks.renderSecondCameraList);
            Call(hooks.repaintGUI);
            EndOfFrameDelayedCalls();
            Call(hooks.sceneUpdateEndOfFrame);
        }
        else
        {
            WarningString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        }
    }

    // 11. Frame end.
    Call(hooks.captureScreenshotIfRequested);
    Call(hooks.endFrame);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->Update();
    if (input)
        input->InputEndFrame();
    ++g_FrameCount;
    // A text field that took the input during this frame starts from clean input.
    if (input && input->GetTextFieldInput() && !textFieldInputBefore)
        input->ResetInput();
    GetTemporaryArena().Reset(false);

    g_InsideLoop = false;
    return true;
}

PlayerFrameTimings& GetPlayerFrameTimings()
{
    return g_Timings;
}

uint32_t GetGlobalFrameCount()
{
    return g_FrameCount;
}

void UpdateCursorInsideWindow()
{
    InputManager* input = GetInputManagerPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (!input || !screen)
        return;
    const float x = input->GetMousePosition(0);
    const float y = input->GetMousePosition(1);
    const bool inside = x >= 0.0f && x <= float(screen->GetWidth()) && y >= 0.0f && y <= float(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

void EndOfFrameDelayedCalls()
{
    CallDelayedCalls(GetPlayerLoopHooks(), 32);
}

void ResetPlayerLoopState()
{
    g_InsideLoop = false;
    g_FirstFrame = true;
    std::memset(&g_Timings, 0, sizeof(g_Timings));
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    const PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());

    if (!IsRegularFile(JoinPath(dataFolder, "mainData")))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }

    Call(hooks.createPersistentManager);
    SetCurrentDirectory(dataFolder);
    if (hooks.redirectPersistentPath)
        hooks.redirectPersistentPath("library/tolvu default resources",
                                     JoinPath(applicationFolder, "Data/tolvu default resources"));

    if (hooks.initializeEngine && !hooks.initializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    if (hooks.preloadGlobalManagers)
    {
        const std::string error = hooks.preloadGlobalManagers("mainData");
        if (!error.empty())
        {
            ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    const PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    if (hooks.initializeEngineGraphics && !hooks.initializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    if (hooks.loadGlobalManagers)
    {
        const std::string error = hooks.loadGlobalManagers("mainData");
        if (!error.empty())
        {
            ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
            return false;
        }
    }
    Call(hooks.initializeRendererUpdateList);
    return true;
}

void PlayerLoadFirstLevel()
{
    const PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    Call(hooks.resetLoadedLevelState, 0);
    Call(hooks.rebuildManagerTable);
    // Mode 2 loads the level as the main data.
    if (hooks.loadLevelAndWait)
        hooks.loadLevelAndWait("mainData", "sharedassets0.assets", 0, 2, true);
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

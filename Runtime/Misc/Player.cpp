/*
 * Runs the player from start-up to quit: it initialises the engine, loads the first level, steps
 * frames, and handles pausing, quitting and level switches. Start-up goes through
 * PlayerInitEngineNoGraphics, PlayerInitEngineGraphics and PlayerLoadFirstLevel, after which
 * PlayerLoop makes one frame per call. Much of the work is reached through hook tables, which
 * InstallEngineHooks fills in part and which must be set before start-up, because an empty hook is
 * passed over without an error. The pause state, the loaded level and the frame timings are plain
 * globals without locks.
 */
#include "Runtime/Misc/Player.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Host/HostClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptCompileAhead.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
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
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace
{
// Holds the ticks of one frame. PlayerLoop clears it at the start of the next frame, so between
// two calls it still describes the frame just finished.
PlayerFrameTimings g_Timings = {};
bool g_InsideLoop = false;
// Keeps the very first frame from presenting a picture that has not been made yet.
bool g_FirstFrame = true;
uint32_t g_FrameCount = 0;

PlayerTimingClock g_TimingClock = &HostAbsoluteTime;

// Brackets a call with the timing clock (the host's absolute clock unless set) and adds the
// ticks to a counter; the ticks are summed as they are, converted only by whoever reads the
// record.
class ScopedTiming
{
public:
    explicit ScopedTiming(uint64_t& counter) : m_Counter(counter), m_Start(g_TimingClock()) {}
    // Adds to the counter rather than setting it, so several scopes in one frame sum up: one from
    // tick 100 to 130 and another lasting 12 ticks leave 42.
    ~ScopedTiming() { m_Counter += g_TimingClock() - m_Start; }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    // A reference, so the counter must outlive the scope; the loop passes fields of the global
    // record.
    uint64_t& m_Counter;
    uint64_t m_Start;
};

// Passes over a null hook. It accepts hooks that return void; those with a result are tested where
// they are called, since each needs its own answer for a missing hook.
template<class... Parameters, class... Arguments>
inline void Call(void (*hook)(Parameters...), Arguments&&... arguments)
{
    if (hook)
        hook(std::forward<Arguments>(arguments)...);
}

bool IsDeviceValid(const PlayerLoopHooks& hooks)
{
    // Without a hook the device counts as valid, so the rendering hooks still run when nobody
    // reports on a device.
    return hooks.isDeviceValid ? hooks.isDeviceValid() : true;
}

void CallDelayedCalls(const PlayerLoopHooks& hooks, int modeMask)
{
    if (!hooks.callDelayedCalls)
        return;
    // The counter gathers all passes of a frame: the frame start, each fixed step, the two frame
    // passes and the end of frame.
    ScopedTiming timing(g_Timings.delayedCalls);
    hooks.callDelayedCalls(modeMask);
}

void UpdateAnimation(const PlayerLoopHooks& hooks)
{
    if (!hooks.updateAnimation)
        return;
    // Animation is updated in each fixed step and again in the frame update, and both add to this
    // counter.
    ScopedTiming timing(g_Timings.animation);
    hooks.updateAnimation();
}

// Looked up again at each use and may be null, so callers test the result.
GameManager* Physics()
{
    return GetGlobalManagerPtr(kPhysicsManagerIndex);
}
}

// Makes one frame in a fixed order: present the last picture, advance time and loading, run the
// fixed steps, update, late update, render, and close the frame. Both the refused nested call and
// a normal frame return true, so the result does not tell them apart.
bool PlayerLoop(bool batchMode, bool performRendering)
{
    // 1. A frame run from inside a frame (a script or callback) is refused; the outer one goes on.
    if (g_InsideLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    // Cleared again on the last lines of the function. A new early return in between would have to
    // clear it too, or all later frames would be refused as recursive.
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
        // Cleared here and not at the end of the frame, so that readers can fetch the finished
        // record between frames.
        std::memset(&g_Timings, 0, sizeof(g_Timings));
    }
    g_FirstFrame = false;
    Call(hooks.beginFrame);
    // Read once, so the whole frame keeps to one answer even if a script changes the playing state
    // halfway through.
    const bool playing = IsWorldPlaying();

    // 3. Time, streaming and loading, input.
    if (time)
        time->Update();
    UpdateAllWebStreams();
    Call(hooks.updatePreloading);
    if (time)
    {
        // The count goes out before it is raised: a count of 7 is announced as 7 and then becomes
        // 8. Just the low 16 bits are passed, so 65536 arrives as 0.
        Call(hooks.notifySceneFrame, int16_t(time->GetSceneFrameCount()));
        time->IncrementSceneFrameCount();
    }
    Call(hooks.updateRenderBufferPool);
    Call(hooks.garbageCollectTextMeshes);
    if (playing && input)
        input->InputProcess();

    // 4. Delayed calls of the frame start; frozen time tells physics every frame.
    CallDelayedCalls(hooks, DelayedCallManager::kPassFrameStart);
    // A time scale within a millionth of zero, on either side, is treated as frozen; an exact
    // comparison would miss tiny remainders.
    if (time && std::fabs(time->GetTimeScale()) < 1e-6f)
        if (GameManager* physics = Physics())
            physics->PhysicsTimeFrozen();

    // 5. As many fixed steps as the time manager grants.
    int steps = 0;
    // Steps are taken from the time manager and counted even when the world is not playing, but
    // then no fixed work is done for them.
    while (time && time->StepFixedTime())
    {
        if (playing)
        {
            GameManager* physics = Physics();
            // Runs once per frame, and not at all in a frame that grants no step.
            if (steps == 0 && physics)
                physics->PhysicsBeforeFirstStep();
            Call(hooks.audioFixedUpdate);
            if (hooks.updateFixedBehaviours)
            {
                ScopedTiming timing(g_Timings.fixedBehaviourManager);
                hooks.updateFixedBehaviours();
            }
            // Animation comes before the simulation step, so physics works with the poses of this
            // step and not of the one before.
            UpdateAnimation(hooks);
            if (physics)
            {
                ScopedTiming timing(g_Timings.physics);
                physics->PhysicsSimulationStep();
            }
            CallDelayedCalls(hooks, DelayedCallManager::kPassFixedStep);
        }
        ++steps;
    }
    // With three steps granted while playing, the count is 3, physics simulates three times, and
    // the calls before the first step and after the last one run once each. With none granted, the
    // call after the steps still runs.
    g_Timings.fixedStepCount = steps;
    if (playing)
        if (GameManager* physics = Physics())
            physics->PhysicsAfterSteps();

    // 6. Update.
    const bool textFieldInputBefore = input && input->GetTextFieldInput();
    if (hooks.processGUIInputEvents)
    {
        ScopedTiming timing(g_Timings.gui);
        hooks.processGUIInputEvents();
    }
    if (hooks.updateBehaviours)
    {
        ScopedTiming timing(g_Timings.behaviourManager);
        hooks.updateBehaviours();
    }
    // The same pass runs again after the late update, so there are two chances per frame to serve
    // calls of this kind.
    CallDelayedCalls(hooks, DelayedCallManager::kPassFrame);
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
        // Shares its counter with the normal update, so the record shows the sum of both.
        ScopedTiming timing(g_Timings.behaviourManager);
        hooks.updateLateBehaviours();
    }
    CallDelayedCalls(hooks, DelayedCallManager::kPassFrame);
    Call(hooks.audioUpdate);
    Call(hooks.updateAllParticleEmitters);

    // 8. Before rendering: the renderers' transforms always, skinning only when drawing.
    if (playing && performRendering && IsDeviceValid(hooks))
        if (GameManager* physics = Physics())
            physics->PhysicsBeforeRender();
    Call(hooks.processPendingSceneUpdates);
    {
        // The scope opens even when nothing is drawn; the counter then holds little more than the
        // cost of the check.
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
        // The device is asked again instead of reusing the answer from the skinning step, because
        // scripts and hooks have run since and its state may have changed.
        if (IsDeviceValid(hooks))
        {
            // Encloses the GUI repaint and the end-of-frame calls, so their ticks are counted
            // twice: in render and in their own counters. If rendering takes 10 ticks and 3 of
            // them are the repaint, render shows 10 and gui gains 3. Adding up all counters would
            // therefore overstate the frame.
            ScopedTiming timing(g_Timings.render);
            Call(hooks.renderFirstCameraList);
            Call(hooks.renderSecondCameraList);
            if (hooks.repaintGUI)
            {
                ScopedTiming guiTiming(g_Timings.gui);
                hooks.repaintGUI();
            }
            // Reached in drawn frames alone: in batch mode, with rendering switched off or with an
            // invalid device, these calls do not run.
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
    // Must follow the screenshot hook above, which needs the picture before the frame is closed.
    Call(hooks.endFrame);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->Update();
    if (input)
        input->InputEndFrame();
    // Raised near the end, so code running inside the first frame still reads 0.
    ++g_FrameCount;
    // A text field that took the input during this frame starts from clean input.
    if (input && input->GetTextFieldInput() && !textFieldInputBefore)
        input->ResetInput();
    // Memory taken from the temporary arena during the frame must not be kept beyond this point.
    GetTemporaryArena().Reset(false);

    g_InsideLoop = false;
    return true;
}

void SetPlayerTimingClock(PlayerTimingClock clock)
{
    // Change the clock between frames: a scope that starts on one clock and ends on another would
    // add a meaningless difference.
    g_TimingClock = clock ? clock : &HostAbsoluteTime;
}

PlayerFrameTimings& GetPlayerFrameTimings()
{
    // Returns the live record and not a copy; the next frame clears it, so copy what has to last.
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
    // The far edges count as inside: on a screen 480 wide, x = 480 is still in and 481 is out.
    const bool inside = x >= 0.0f && x <= float(screen->GetWidth()) && y >= 0.0f && y <= float(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

void EndOfFrameDelayedCalls()
{
    CallDelayedCalls(GetPlayerLoopHooks(), 32);
}

// Makes the next PlayerLoop call behave like a first frame, so it presents nothing. The global
// frame count and the chosen timing clock are left as they are.
void ResetPlayerLoopState()
{
    g_InsideLoop = false;
    g_FirstFrame = true;
    std::memset(&g_Timings, 0, sizeof(g_Timings));
}

// First stage of start-up, done before there are graphics. It returns false at the first step that
// fails and does not undo the steps before it.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    const PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());

    // Tested before anything is created, and with the full path, since the current directory is
    // switched further down.
    if (!IsRegularFile(JoinPath(dataFolder, BundleLayout::kMainDataFile)))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }

    // Has to come before the redirect, whose installed hook uses the persistent manager.
    Call(hooks.createPersistentManager);
    // From here on, relative names such as that of the main data file resolve inside the data
    // folder.
    SetCurrentDirectory(dataFolder);
    if (hooks.redirectPersistentPath)
        hooks.redirectPersistentPath(BundleLayout::kBuiltinResourcesPath,
                                     JoinPath(JoinPath(applicationFolder, BundleLayout::kDataFolder), BundleLayout::kBuiltinResourcesFile));

    // A missing hook counts as success; the start-up stops just when a hook is there and returns
    // false.
    if (hooks.initializeEngine && !hooks.initializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    if (hooks.preloadGlobalManagers)
    {
        // The hook reports failure through its text: an empty string means the managers were read.
        const std::string error = hooks.preloadGlobalManagers(BundleLayout::kMainDataFile);
        if (!error.empty())
        {
            ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

// Second stage of start-up. It relies on the first one for the current directory and the
// persistent manager, and reads the global managers from the same main data file that the first
// stage handed to the preload.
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
        const std::string error = hooks.loadGlobalManagers(BundleLayout::kMainDataFile);
        if (!error.empty())
        {
            ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
            return false;
        }
    }
    // The scripts' methods are compiled now rather than at their first call during play.
    CompileScriptAssembliesAhead();
    Call(hooks.initializeRendererUpdateList);
    return true;
}

// Last stage of start-up. The loaded-level state and the manager table are reset before the load,
// which blocks until the level is in. Time is reset after it, so that the clock starts with the
// level and not with the loading.
void PlayerLoadFirstLevel()
{
    const PlayerLifecycleHooks& hooks = GetPlayerLifecycleHooks();
    Call(hooks.resetLoadedLevelState, 0);
    Call(hooks.rebuildManagerTable);
    // Mode 2 loads the level as the main data.
    if (hooks.loadLevelAndWait)
        hooks.loadLevelAndWait(BundleLayout::LevelFileName(0), BundleLayout::SharedAssetsFileName(0), 0, kLoadMainData, true);
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

// --- Pause, quit and level switch ----------------------------------------------------------

namespace
{
// Changed through SetPlayerPause, apart from PlayerCleanup, which writes it directly.
int g_PauseState = kPlayerRunning;
LoadedLevelState g_LoadedLevel;
int g_TargetFrameRate = -1;

void SendToActiveGameObjects(const MessageIdentifier& message, MessageData data)
{
    SendMessageToAllActiveGameObjects(message, data);
}
}

int GetPlayerPause()
{
    return g_PauseState;
}

// Moves between running, pausing and paused. Going from running to pausing tells audio and the
// time manager but sends no message; going on to paused sends the pause message with true, and
// returning to running sends it with false. Asking for the current state, or for pausing when
// already paused, does nothing.
void SetPlayerPause(int state)
{
    if (state == g_PauseState || (g_PauseState == kPlayerPaused && state == kPlayerPausing))
        return;
    // Very early in start-up nobody could hear it.
    if (GetBuildSettingsPtr() == nullptr)
        return;

    Call(GetEngineServiceHooks().setAudioPause, state);
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResyncOnNextFrame();

    bool paused;
    if (state == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetCursorLockAllowed(false);
        }
        // Set before the message goes out, so that a handler asking for the pause state gets the
        // new one.
        g_PauseState = kPlayerPaused;
        paused = true;
    }
    else if (state == kPlayerPausing)
    {
        g_PauseState = kPlayerPausing;
        // Leaves without a message; scripts hear of the pause when the state becomes paused.
        return;
    }
    else
    {
        // Input is resumed before the scripts are told, so their handlers already run with it.
        ResumePlatformInput();
        g_PauseState = kPlayerRunning;
        paused = false;
    }
    SendToActiveGameObjects(kApplicationPause, MessageData::Bool(paused));
}

// Announces the quit and answers whether it may go ahead. Without force, the input manager is
// asked after the handlers have run, so what they did can still stop it; with force the handlers
// run all the same but the question is skipped.
bool NotifyPlayerQuit(bool force)
{
    // Without the player settings manager the quit is simply allowed, and no message or teardown
    // takes place.
    if (GetGlobalManagerPtr(kPlayerSettingsIndex) == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input)
        input->QuitApplication();
    SendToActiveGameObjects(kApplicationQuit, MessageData());
    if (!force && input && !input->ShouldQuit())
        return false;

    // The teardown starts below the refusal above, so a quit that was turned down leaves network,
    // cursor and preloading untouched.
    if (GameManager* network = GetGlobalManagerPtr(kNetworkManagerIndex))
        network->ResetNetworkState();
    if (GameManager* masterServer = GetGlobalManagerPtr(kMasterServerInterfaceIndex))
        masterServer->ResetNetworkState();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetLockCursor(false);
        screen->SetCursorLockAllowed(false);
    }
    StopPreloadManager();
    return true;
}

bool PlayerCleanup(bool unload, bool force)
{
    // Written directly rather than through SetPlayerPause, so no pause message is sent ahead of
    // the quit message.
    g_PauseState = kPlayerPaused;
    if (!NotifyPlayerQuit(force))
    {
        // The quit was refused and nothing has been torn down, so the player goes on running.
        g_PauseState = kPlayerRunning;
        return false;
    }
    DeletePreloadManager();
    PlayerPrefs::Sync();
    if (unload)
    {
        // The engine is cleaned up while the script runtime is still there, and the runtime is
        // shut down after it, provided it was started.
        CleanupEngine();
        if (GetScriptRuntimeState() == kScriptRuntimeStarted)
            ShutdownScriptRuntime();
    }
    ShutdownPlatformInput();
    // Deleted last, because the steps above may still need it. The installed hook created it with
    // new, and no other step here frees it.
    delete GetPersistentManagerPtr();
    return true;
}

LoadedLevelState& GetLoadedLevelState()
{
    return g_LoadedLevel;
}

// Forgets the kept objects as well as setting the index, so it suits a fresh start; a level switch
// changes just the index and leaves the kept set alone.
void ResetLoadedLevelState(int levelIndex)
{
    g_LoadedLevel.dontDestroyOnLoad.clear();
    g_LoadedLevel.levelIndex = levelIndex;
}

int GetLoadedLevel()
{
    return g_LoadedLevel.levelIndex;
}

bool IsLoadingLevel()
{
    PreloadManager* preload = GetPreloadManagerPtr();
    return preload != nullptr && preload->IsLoadingOrQueued();
}

// Stores the instance ID and not the pointer, so the set holds no dangling pointer if the object
// is destroyed later.
void DontDestroyOnLoad(Object* object)
{
    g_LoadedLevel.dontDestroyOnLoad.insert(object != nullptr ? object->GetInstanceID() : 0);
}

std::string GetLoadedLevelName()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetLevelName(g_LoadedLevel.levelIndex) : std::string();
}

int GetLevelCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetLevelCount() : 0;
}

void DontDestroyOnLoadIfPlaying(Object* object)
{
    if (IsWorldPlaying() && object != nullptr)
        DontDestroyOnLoad(object);
}

bool IsStreamedBuildPlayerLevelLoaded(const std::string& name)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr && persistent->IsStreamLoaded(Format("BuildPlayer-%s", name.c_str()));
}

// Finds the files of a level by name when index is -1, otherwise by index, where the name serves
// just for the error text. A streamed level is tried first: for "Arena" it gives
// "BuildPlayer-Arena" and "BuildPlayer-Arena.sharedAssets", and levelIndex stays -1 although the
// result is true.
bool GetLevelPathsForLoad(const std::string& name, int index, std::string& levelPath, std::string& assetsPath,
                          int& levelIndex)
{
    // The outputs are reset first, so a failed call leaves empty paths and an index of -1 rather
    // than old values.
    levelPath.clear();
    assetsPath.clear();
    levelIndex = -1;
    if (index == -1)
    {
        if (IsStreamedBuildPlayerLevelLoaded(name))
        {
            levelPath = Format("BuildPlayer-%s", name.c_str());
            assetsPath = Format("BuildPlayer-%s.sharedAssets", name.c_str());
            return true;
        }
        BuildSettings* settings = GetBuildSettingsPtr();
        index = settings ? settings->GetLevelIndexByName(name) : -1;
    }
    // The data file the build gave the level ("mainData", "level%d").
    BuildSettings* settings = GetBuildSettingsPtr();
    const std::string path = settings ? settings->GetLevelFileName(index) : std::string();
    // Being listed in the build settings is not enough; the data file must exist as well.
    if (!path.empty() && IsRegularFile(PathToAbsolute(path)))
    {
        levelPath = path;
        levelIndex = index;
        assetsPath = BundleLayout::SharedAssetsFileName(index);
        return true;
    }
    ErrorString(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                       "To add a level to the build settings use the menu File->Build Settings...",
                       name.c_str(), index));
    return false;
}

bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}

void SetRunInBackground(bool runInBackground)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || settings->runInBackground == runInBackground)
        return;
    settings->runInBackground = runInBackground;
    // Switching this on resumes a paused player at once; switching it off leaves the pause state
    // alone.
    if (runInBackground)
        SetPlayerPause(kPlayerRunning);
}

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRate(int frameRate)
{
    // The value is just recorded here, with no range check; nothing in the loop above waits for
    // it.
    g_TargetFrameRate = frameRate;
}

// Makes a folder together with its missing parents. With just /a present, a request for /a/b/c
// first makes /a/b through the call on the shortened path, then tries the full path again and
// makes c. A folder that already exists counts as success, a regular file of that name as failure.
bool CreateDirectoryRecursive(const std::string& path)
{
    const std::string parent = GetPathWithoutLastComponent(path);
    if (IsDirectory(parent))
    {
        if (IsDirectory(path))
            return true;
        if (IsRegularFile(path))
            return false;
        return CreateDirectory(path);
    }
    const size_t slash = path.rfind('/');
    // Ends the recursion when no parent is left to shorten to: the path has no slash, or its last
    // one is the leading one.
    if (slash == std::string::npos || slash == 0)
        return false;
    return CreateDirectoryRecursive(path.substr(0, slash)) && CreateDirectoryRecursive(path);
}

namespace
{
// Hands back the folder once it exists, or an empty string if it has no name or could not be made,
// so callers should test for empty.
std::string MadeFolder(const std::string& folder)
{
    if (folder.empty() || !CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}
}

std::string GetTemporaryCachePath()
{
    return MadeFolder(GetCachesFolderPath());
}

std::string GetPersistentDataPath()
{
    return MadeFolder(GetDocumentsFolderPath());
}

void LoadLevelFromThread(int levelIndex, const std::string& levelPath, const std::vector<int>& levelManagerIDs)
{
    PlayerLoadLevelFromThread(g_LoadedLevel, levelIndex, levelPath, levelManagerIDs);
}

// Switches levels on behalf of the loader: it protects what the kept objects refer to, unloads the
// old level, completes the new one, then reactivates the kept game objects and announces the
// level. Objects are remembered by instance ID and looked up again after the unload, because
// pointers from before it may no longer be valid.
void PlayerLoadLevelFromThread(LoadedLevelState& state, int levelIndex, const std::string& levelPath,
                               const std::vector<int>& levelManagerIDs)
{
    HideKeyboardIfCreated();

    // What the kept objects reach survives with them: it carries the don't-save flag,
    // which the unload respects, until the new level is in.
    std::set<SInt32> closure;
    for (int instanceID : state.dontDestroyOnLoad)
        if (Object* object = PPtr<Object>::FromInstanceID(instanceID))
            CollectPPtrs(*object, &closure);
    std::vector<int> flagged;
    std::vector<int> deactivated;
    for (SInt32 instanceID : closure)
    {
        Object* object = PPtr<Object>::FromInstanceID(instanceID);
        if (object == nullptr)
            continue;
        if ((object->GetHideFlags() & kDontSave) == 0)
        {
            // Just objects that lacked the flag are noted. If A already had it and B did not, B
            // alone is listed and cleared afterwards, and A keeps its own flag.
            flagged.push_back(instanceID);
            object->SetHideFlags(object->GetHideFlags() | kDontSave);
        }
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
        if (gameObject != nullptr && gameObject->IsActive())
        {
            // Game objects that were already inactive are not listed, so the switch does not turn
            // them on at the end.
            deactivated.push_back(instanceID);
            gameObject->Deactivate(kLevelSwitchDeactivate);
        }
    }

    UnloadLevelObjects();

    for (int instanceID : flagged)
        if (Object* object = FindLoadedObjectByInstanceID(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSave);

    // Before the load's own particle step, so that the new level's first emission draws from
    // the seeded generators and the level's effects repeat from load to load.
    static const unsigned kParticleSeeds[4] = {2, 3, 4, 5};
    if (auto reseed = GetEngineServiceHooks().reseedParticleRandom)
        reseed(kParticleSeeds);

    // Set before the load is completed, so code that runs during it can already see the new index.
    state.levelIndex = levelIndex;
    CompleteLevelLoad(levelPath, levelManagerIDs);

    // Done once the new level is in, so reactivated objects find it complete. Those that have
    // gone, or are active again already, are passed over.
    for (int instanceID : deactivated)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindLoadedObjectByInstanceID(instanceID));
        if (gameObject != nullptr && !gameObject->IsActive())
            gameObject->Activate();
    }
    // Follows the reactivation because the message goes to active game objects; sent earlier, it
    // would miss the kept ones.
    SendToActiveGameObjects(kLevelWasLoaded, MessageData::Int(levelIndex));
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingLevel();
}

// --- The hooks of the player program -------------------------------------------------------

namespace
{
void LoadLevelAndWait(const std::string& levelPath, const std::string& assetsPath, int levelIndex, int mode,
                      bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel(levelPath, assetsPath, levelIndex, mode, mustCompleteNextFrame);
    // Waits for everything in the queue, not just this level. The operation is released after the
    // wait, since until then it is still in use.
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
}

void CallDelayedCallManager(int modeMask)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(modeMask);
}
}

// Fills the lifecycle and loop tables with the engine's own functions. Call it before
// PlayerInitEngineNoGraphics: with empty hooks the start-up would skip its steps and still report
// success.
void InstallEngineHooks()
{
    PlayerLifecycleHooks& lifecycle = GetPlayerLifecycleHooks();
    // The pointer is not kept here; the rest of the code reaches the object through
    // GetPersistentManagerPtr, and PlayerCleanup deletes it.
    lifecycle.createPersistentManager = [] { new PathNamePersistentManager(0, 2); };
    lifecycle.redirectPersistentPath = [](const std::string& path, const std::string& actualPath) {
        GetPersistentManager().SetPathRemap(path, actualPath);
    };
    lifecycle.initializeEngine = &InitializeEngine;
    lifecycle.preloadGlobalManagers = &PreloadGlobalManagers;
    lifecycle.loadGlobalManagers = &PlayerLoadGlobalManagers;
    lifecycle.initializeEngineGraphics = &InitializeEngineGraphics;
    lifecycle.resetLoadedLevelState = &ResetLoadedLevelState;
    // The list is empty because no level, and so no level manager, has been loaded at this point.
    lifecycle.rebuildManagerTable = [] { RebuildManagerTable(std::vector<int>()); };
    lifecycle.loadLevelAndWait = &LoadLevelAndWait;
    lifecycle.getPlayerPause = &GetPlayerPause;
    lifecycle.setPlayerPause = &SetPlayerPause;
    lifecycle.playerCleanup = &PlayerCleanup;
    // The shell asks these after the global managers are loaded; before that, the fresh defaults.
    lifecycle.getDefaultScreenOrientation = [] {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings ? settings->defaultScreenOrientation : 0;
    };
    lifecycle.getTargetResolution = [] {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings ? settings->targetResolution : 0;
    };
    // Cameras that follow the player settings' rendering path read it from here.
    SetPlayerRenderingPathFunction([] {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings ? settings->m_RenderingPath : 1;
    });

    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.updatePreloading = [] { GetPreloadManager().UpdatePreloading(); };
    loop.callDelayedCalls = &CallDelayedCallManager;
    // Fixed, normal and late updates each have a manager of their own, so the loop can run them at
    // different stages of the frame.
    loop.updateFixedBehaviours = [] { GetFixedBehaviourManager().Update(); };
    loop.updateBehaviours = [] { GetBehaviourManager().Update(); };
    loop.updateLateBehaviours = [] { GetLateBehaviourManager().Update(); };
    loop.updateUpdateManager = [] { GetUpdateManager().Update(); };
}

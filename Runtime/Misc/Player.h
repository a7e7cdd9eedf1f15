#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Object;

// How long the main groups of one frame's work took, in host clock ticks (HostClock.h).
// Zeroed at the start of every frame but the first, so that it holds the previous frame's
// sums when that frame is presented.
struct PlayerFrameTimings
{
    uint64_t fixedBehaviourManager;
    uint64_t physics;             // the simulation steps
    uint64_t behaviourManager;    // update and late-update behaviours
    uint64_t delayedCalls;        // the four timed passes together
    uint64_t skinning;
    uint64_t animation;           // in fixed steps and per frame together
    uint64_t render;              // the GUI repaint included
    uint64_t gui;                 // GUI events and repaints: the behaviours' OnGUI
    int32_t fixedStepCount;
};

// The clock the timings are taken with, in nanoseconds; null: the host's absolute clock.
// A player that measures a run on the virtual clock times its stages on a real one.
typedef uint64_t (*PlayerTimingClock)();
void SetPlayerTimingClock(PlayerTimingClock clock);

// One frame of the engine, on the main thread; the player calls it with false and true.
// Answers true, also when refused because a frame is already running.
bool PlayerLoop(bool batchMode, bool performRendering);
PlayerFrameTimings& GetPlayerFrameTimings();
// Frames run so far (the font cache ages its glyphs by it).
uint32_t GetGlobalFrameCount();
// Whether the input manager's mouse lies on the screen, told to the screen manager.
void UpdateCursorInsideWindow();
// The delayed-call pass after rendering.
void EndOfFrameDelayedCalls();
// The next frame is a first frame again (a new start in one process, for tests).
void ResetPlayerLoopState();

// Start-up stages 2 and 4 (see EngineStart). Each prints its own failure line first.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
bool PlayerInitEngineGraphics();
// Level 0 from "mainData" and "sharedassets0.assets", waited for; then time starts at 0.
void PlayerLoadFirstLevel();

// --- Pause, quit and level switch ------------------------------------------------------

// 0 running, 2 paused; 1 stops frames without telling anyone. Frames run only at 0.
enum PlayerPauseState
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,
    kPlayerPaused = 2
};
int GetPlayerPause();
void SetPlayerPause(int state);

// A quit tells every active game object; without force a script may cancel it (false).
bool NotifyPlayerQuit(bool force);
// Pauses, notifies, stops loading and tears the engine down; false when a script
// cancelled the quit (the player runs on).
bool PlayerCleanup(bool unload, bool force);

// The loaded level and the objects kept across level loads.
struct LoadedLevelState
{
    int levelIndex = -1;
    std::set<int> dontDestroyOnLoad;
};
LoadedLevelState& GetLoadedLevelState();
void ResetLoadedLevelState(int levelIndex);
int GetLoadedLevel();
bool IsLoadingLevel();
// The build settings' name of the loaded level (empty out of range), and their level count.
std::string GetLoadedLevelName();
int GetLevelCount();
void DontDestroyOnLoad(Object* object);
// Only for a live object (materials made by scripts, clips of web requests, objects of
// extracted bundles).
void DontDestroyOnLoadIfPlaying(Object* object);
// A level that arrived in a web stream, stored as "BuildPlayer-<name>".
bool IsStreamedBuildPlayerLevelLoaded(const std::string& name);
// The files of a level by name, or by index (not -1): false, with the error logged, for
// a level that is not in the build.
bool GetLevelPathsForLoad(const std::string& name, int index, std::string& levelPath, std::string& assetsPath,
                          int& levelIndex);

bool GetRunInBackground();
void SetRunInBackground(bool runInBackground);
// Stored for scripts; the frame pacing does not use it.
int GetTargetFrameRate();
void SetTargetFrameRate(int frameRate);
// The platform's caches and documents folders, made when missing; empty when they cannot be.
std::string GetTemporaryCachePath();
std::string GetPersistentDataPath();
// Makes the folder and its missing parents; false when a file stands in the way.
bool CreateDirectoryRecursive(const std::string& path);

// The main-thread end of a replacing level load: the old level goes (but for the kept
// objects and what they reference), the new one's managers come in, and every active game
// object hears "OnLevelWasLoaded".
void LoadLevelFromThread(int levelIndex, const std::string& levelPath, const std::vector<int>& levelManagerIDs);
void PlayerLoadLevelFromThread(LoadedLevelState& state, int levelIndex, const std::string& levelPath,
                               const std::vector<int>& levelManagerIDs);

// Fills the lifecycle and loop hooks with the engine's own loading, pause and quit steps,
// and the frame work of the subsystems built so far.
void InstallEngineHooks();

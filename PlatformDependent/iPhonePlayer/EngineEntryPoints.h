#pragma once
#include "Host/HostTouches.h"

#include <cstdint>
#include <span>

// The plain functions through which the application shell drives the engine.

// The four start-up stages for the bundle at the path (the folder that holds "Data"):
// the script runtime, the engine without graphics, the graphics device with the window
// surface, the engine's graphics side; then input, the first level and the screen
// orientation. A failed stage prints its line and ends the process with status 1; the
// answer is false only when the process was not ended (a test's exit function).
bool EngineStart(const char* bundlePath);
// The graphics stage's own work: the window surface, with the device the graphics
// entries create (the player's initializeGfxDevice entry; tests replace it).
bool CreateWindowSurfaceAndDevice();
// Set as the last step of EngineStart.
bool IsEngineInitialized();

// One frame, in two parts: the touch slots are brought to the new frame, then the player
// loop runs; both only while the player is not paused. A quit asked for by a script
// during the frame shuts the engine down and ends the process with status 0.
void EngineUpdateTouchFrame();
void EngineRunFrame();

void EngineTouchesBegan(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches);
void EngineTouchesMoved(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches);
void EngineTouchesEnded(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches);
void EngineTouchesCancelled(std::span<const HostTouch> touches, std::span<const uint64_t> allTouches);
void EngineAccelerate(float x, float y, float z, double timestamp);

// Pause state 2 when paused, 0 when not; the player preferences are written either way.
void EngineSetPaused(bool paused);
// Unloads the engine (forced: scripts cannot cancel it).
void EngineQuit();

// The player pause state (0 running); frames do not run while it is not 0.
int GetEnginePauseState();

// The screen orientation for the player settings' defaultScreenOrientation: 0 portrait,
// 1 portrait upside down, 2 landscape right, 3 landscape left, anything else none (0).
int ScreenOrientationForDefaultSetting(int defaultScreenOrientation);

// How the entry points end the process. The shell installs one that stops its own
// threads first; tests install one that records the status and returns, after which
// the entry point returns at once. Null restores std::exit.
typedef void (*EngineExitFunction)(int status);
void SetEngineExitFunction(EngineExitFunction function);
void EngineExit(int status);

// Forgets the engine-initialised flag (a new start in one process, for tests).
void ResetEngineEntryPoints();

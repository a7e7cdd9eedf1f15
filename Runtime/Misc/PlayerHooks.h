#pragma once
#include <cstdint>
#include <string>
#include <vector>

class GfxDevice;

// What the player asks of the subsystems built beside it.
//
// The seam policy of the engine: code that exists is called directly. A seam (an entry
// here, or an interface with a test double) exists only towards a subsystem not built
// yet, or for a test double. Its default is the real function, or a stub that logs once
// what is missing; never a silent null that counts as success. Each subsystem installs
// its own entries from one Install... function (InstallEngineHooks for the player and
// loading, InstallGraphicsDevice, ...), and the player program's one wiring list calls
// them all; start-up reports, in one line, the entries still empty
// (ListEmptyPlayerHooks), which are those of the subsystems not built yet. Entries that
// answer something say what an empty entry answers. Main thread only.
//
// Physics and networking need no entries: the player reaches them through the virtual
// operations of the managers at context indices 10, 15 and 16 (GameManager.h), and the
// time, input and screen managers, web streams and script messages are called directly.

// The per-frame work of PlayerLoop, by subsystem.
struct PlayerLoopHooks
{
    // Graphics device.
    void (*presentFrame)();           // shows the previous frame
    void (*resetFrameStatistics)();
    void (*beginFrame)();
    void (*endFrame)();
    bool (*isDeviceValid)();          // null: the device can render
    void (*updateRenderBufferPool)(); // releases temporary render textures not asked for again
    void (*captureScreenshotIfRequested)();

    // Loading.
    void (*updatePreloading)();

    // Cameras and the render loop.
    void (*notifySceneFrame)(int16_t frame);
    void (*processPendingSceneUpdates)();
    void (*renderFirstCameraList)();
    void (*renderSecondCameraList)();
    void (*sceneUpdateEndOfFrame)();

    // Meshes and particles.
    void (*updateAllSkinnedMeshes)();
    void (*updateAllParticleEmitters)();

    // GUI and text.
    void (*garbageCollectTextMeshes)();
    void (*processGUIInputEvents)();
    void (*repaintGUI)();

    // Behaviours and delayed calls.
    void (*callDelayedCalls)(int modeMask);
    void (*updateFixedBehaviours)();
    void (*updateBehaviours)();
    void (*updateLateBehaviours)();
    void (*updateUpdateManager)();

    // Audio and animation.
    void (*audioFixedUpdate)();
    void (*audioUpdate)();
    void (*updateAnimation)();
};

// Start-up, pause and quit, as the shell's entry points run them.
struct PlayerLifecycleHooks
{
    // Script runtime.
    void (*registerAOTModules)();
    // null: this build runs no scripts, and the stage succeeds.
    bool (*initializeScriptRuntime)(const std::vector<std::string>& searchPaths, const std::string& managedFolder,
                                    int flags, const std::string& configuration);

    // Persistent manager and loading.
    void (*createPersistentManager)();  // the path-name persistent manager, made global
    void (*redirectPersistentPath)(const std::string& path, const std::string& actualPath);
    bool (*initializeEngine)();                                   // null: succeeds
    std::string (*preloadGlobalManagers)(const std::string& path); // an error message, or empty
    std::string (*loadGlobalManagers)(const std::string& path);    // an error message, or empty
    void (*resetLoadedLevelState)(int levelIndex);
    void (*rebuildManagerTable)();
    // Queues the level through the preload manager, waits for every operation and
    // releases the level's operation.
    void (*loadLevelAndWait)(const std::string& levelPath, const std::string& assetsPath, int levelIndex, int mode,
                             bool mustCompleteNextFrame);

    // Graphics. initializeGfxDevice makes the global device through EngineCreateWindow;
    // null: the window surface is made without a device and the stage succeeds with it.
    bool (*initializeGfxDevice)();
    GfxDevice* (*createGLESGfxDevice)();  // null: EngineCreateWindow answers no device
    // The framebuffer the device draws a frame into, each time the window surface binds one.
    void (*setDefaultFramebuffer)(unsigned int framebuffer);
    bool (*initializeEngineGraphics)();    // null: succeeds
    void (*initializeRendererUpdateList)();
    void (*startDeviceStatisticsClock)();
    int (*getQualityAntiAliasing)();       // the current quality level's; null: 0

    // Player settings. null: 0, as a fresh settings object holds.
    int (*getDefaultScreenOrientation)();
    int (*getTargetResolution)();

    // Pause and quit.
    int (*getPlayerPause)();                     // null: 0, running
    void (*setPlayerPause)(int state);
    bool (*playerCleanup)(bool unload, bool force);
};

// What level loading, pause and quit ask of the later subsystems, outside the frame.
struct EngineServiceHooks
{
    // Graphics device and textures.
    void (*createRenderBufferPool)();
    void (*cleanupRenderBufferPool)();
    void (*uploadPendingTextures)();
    void (*releaseTemporaryRenderTextures)();
    void (*destroyTemporaryRenderTextures)();
    void (*invalidateGfxState)();
    void (*applyQualitySettings)();      // the current level, without expensive changes
    void (*waitForScreenshotWriter)();

    // Shaders and materials.
    void (*initializeShaderSide)();
    void (*cleanupShaderSide)();
    void (*createDefaultShader)();
    void (*destroyMaterialPropertySheets)();

    // Cameras and renderers.
    void (*flushCullingData)();
    void (*destroyRendererHiddenObject)();

    // Meshes and particles: the four random generators restart from these seeds.
    void (*reseedParticleRandom)(const unsigned seeds[4]);

    // GUI and text.
    void (*createGUIManager)();
    void (*cleanupGUIManager)();
    void (*flushTextMeshes)();

    // Audio: pause state 0, 1 or 2.
    void (*setAudioPause)(int state);
};

PlayerLoopHooks& GetPlayerLoopHooks();
PlayerLifecycleHooks& GetPlayerLifecycleHooks();
EngineServiceHooks& GetEngineServiceHooks();
// Every entry back to empty (tests that install only their doubles).
void ResetPlayerHooks();

// The names of the entries still empty ("PlayerLoopHooks.presentFrame", ...), in
// declaration order.
std::vector<std::string> ListEmptyPlayerHooks();

/*
 * Keeps the three global tables of function pointers through which the player reaches its
 * subsystems, and can tell which pointers are still null. Installers and callers get the same
 * tables by reference, so an entry written through a getter is seen at the next read. Beside each
 * table type stands a constant list that pairs every field's name with a null test, since the
 * language cannot walk a struct's fields. ListEmptyPlayerHooks runs those lists against the live
 * tables. Nothing here locks, so installing, reading and resetting belong to one thread.
 */
#include "Runtime/Misc/PlayerHooks.h"

namespace
{
// The three tables start with every pointer null. They are constant-initialized, so this holds
// even for code that runs during another file's static initialization.
PlayerLoopHooks g_LoopHooks = {};
PlayerLifecycleHooks g_LifecycleHooks = {};
EngineServiceHooks g_ServiceHooks = {};

// One row of a list: a printable name and a test of one field. The fields have different
// signatures, so a single member-pointer type could not cover them; a function that takes the
// whole table and answers yes or no can.
template<class Hooks>
struct HookEntry
{
    const char* name;
    bool (*isSet)(const Hooks&);
};

// Builds the name and the test from the same two tokens, so a renamed field cannot keep its old
// name in the report. For PlayerLoopHooks and presentFrame the name becomes
// "PlayerLoopHooks.presentFrame". The lambda must capture nothing, or it would not convert to the
// plain function pointer in the row.
#define TOLVU_HOOK_ENTRY(Hooks, field) HookEntry<Hooks>{#Hooks "." #field, [](const Hooks& h) { return h.field != nullptr; }}

// Rows follow the field order of the struct, and the report keeps the row order. The check below
// compares sizes: 26 rows times 8 bytes is 208 on a 64-bit target, the size of 26 pointers. It
// counts rows and does not compare names, so give each field exactly one row and keep the struct
// to function pointers.
const HookEntry<PlayerLoopHooks> kPlayerLoopHooksEntries[] = {
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, presentFrame),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, resetFrameStatistics),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, beginFrame),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, endFrame),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, isDeviceValid),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateRenderBufferPool),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, captureScreenshotIfRequested),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updatePreloading),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, notifySceneFrame),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, processPendingSceneUpdates),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, renderFirstCameraList),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, renderSecondCameraList),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, sceneUpdateEndOfFrame),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateAllSkinnedMeshes),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateAllParticleEmitters),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, garbageCollectTextMeshes),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, processGUIInputEvents),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, repaintGUI),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, callDelayedCalls),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateFixedBehaviours),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateBehaviours),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateLateBehaviours),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateUpdateManager),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, audioFixedUpdate),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, audioUpdate),
    TOLVU_HOOK_ENTRY(PlayerLoopHooks, updateAnimation),
};
// Every entry is listed: a new entry without its line here fails to compile.
static_assert(sizeof(PlayerLoopHooks) == sizeof(kPlayerLoopHooksEntries) / sizeof(kPlayerLoopHooksEntries[0]) * sizeof(void*));

// A name reported from this list is not by itself a start-up failure: several of these entries
// have a defined answer when null, such as initializeScriptRuntime, whose stage then succeeds.
const HookEntry<PlayerLifecycleHooks> kPlayerLifecycleHooksEntries[] = {
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, registerAOTModules),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, initializeScriptRuntime),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, createPersistentManager),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, redirectPersistentPath),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, initializeEngine),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, preloadGlobalManagers),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, loadGlobalManagers),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, resetLoadedLevelState),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, rebuildManagerTable),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, loadLevelAndWait),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, initializeGfxDevice),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, createGLESGfxDevice),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, setDefaultFramebuffer),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, initializeEngineGraphics),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, initializeRendererUpdateList),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, startDeviceStatisticsClock),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, getQualityAntiAliasing),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, getDefaultScreenOrientation),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, getTargetResolution),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, getPlayerPause),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, setPlayerPause),
    TOLVU_HOOK_ENTRY(PlayerLifecycleHooks, playerCleanup),
};
// Every entry is listed: a new entry without its line here fails to compile.
static_assert(sizeof(PlayerLifecycleHooks) == sizeof(kPlayerLifecycleHooksEntries) / sizeof(kPlayerLifecycleHooksEntries[0]) * sizeof(void*));

// The 19 rows here match the 19 pointers of EngineServiceHooks; a new service needs its field and
// its row in the same change.
const HookEntry<EngineServiceHooks> kEngineServiceHooksEntries[] = {
    TOLVU_HOOK_ENTRY(EngineServiceHooks, createRenderBufferPool),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, cleanupRenderBufferPool),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, uploadPendingTextures),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, releaseTemporaryRenderTextures),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, destroyTemporaryRenderTextures),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, invalidateGfxState),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, applyQualitySettings),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, waitForScreenshotWriter),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, initializeShaderSide),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, cleanupShaderSide),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, createDefaultShader),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, destroyMaterialPropertySheets),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, flushCullingData),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, destroyRendererHiddenObject),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, reseedParticleRandom),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, createGUIManager),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, cleanupGUIManager),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, flushTextMeshes),
    TOLVU_HOOK_ENTRY(EngineServiceHooks, setAudioPause),
};
// Every entry is listed: a new entry without its line here fails to compile.
static_assert(sizeof(EngineServiceHooks) == sizeof(kEngineServiceHooksEntries) / sizeof(kEngineServiceHooksEntries[0]) * sizeof(void*));

#undef TOLVU_HOOK_ENTRY

// Adds the names of the null entries to out and leaves what is already there, which lets one
// vector collect several tables. The array is taken by reference so that N is deduced, and Hooks
// must agree in both arguments, so a table passed with another table's list does not compile.
template<class Hooks, size_t N>
void AppendEmpty(const Hooks& hooks, const HookEntry<Hooks> (&entries)[N], std::vector<std::string>& out)
{
    for (const HookEntry<Hooks>& entry : entries)
        if (!entry.isSet(hooks))
            out.push_back(entry.name);
}
}

// Hands out the live table, not a snapshot. Bind the result to a reference: a copy would miss
// entries installed later, and writes to it would reach nobody.
PlayerLoopHooks& GetPlayerLoopHooks()
{
    return g_LoopHooks;
}

PlayerLifecycleHooks& GetPlayerLifecycleHooks()
{
    return g_LifecycleHooks;
}

EngineServiceHooks& GetEngineServiceHooks()
{
    return g_ServiceHooks;
}

// Overwrites the tables in place, so references obtained earlier stay valid and now show null
// entries. Whatever was installed before has to be installed again.
void ResetPlayerHooks()
{
    g_ServiceHooks = EngineServiceHooks{};
    g_LoopHooks = PlayerLoopHooks{};
    g_LifecycleHooks = PlayerLifecycleHooks{};
}

// Looks at the tables as they are at the call, so it is useful only after the installers have run.
// With nothing installed it returns 26 + 22 + 19 = 67 names, the loop entries first and the
// service entries last; with everything installed the vector is empty.
std::vector<std::string> ListEmptyPlayerHooks()
{
    std::vector<std::string> empty;
    AppendEmpty(g_LoopHooks, kPlayerLoopHooksEntries, empty);
    AppendEmpty(g_LifecycleHooks, kPlayerLifecycleHooksEntries, empty);
    AppendEmpty(g_ServiceHooks, kEngineServiceHooksEntries, empty);
    return empty;
}

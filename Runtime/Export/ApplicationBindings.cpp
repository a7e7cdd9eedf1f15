// Internal calls of Application, Random, PlayerPrefs, SystemInfo and Profiler: thin adapters
// over the player's state, the build and player settings, the preload manager, the user
// defaults, the device answers and the scripts' random generator.
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ResourcesBindings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"

#include "Host/HostClock.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWebView.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

// --- The graphics side ------------------------------------------------------------------

namespace
{
// Stands in for a screenshot writer until SetScreenshotQueue installs one. The path parameter is
// unnamed because the request is dropped, not kept for a writer that arrives later.
void ScreenshotNotAvailable(const std::string&)
{
    // exchange hands back the previous value, so when several threads get here together exactly
    // one sees false and logs. The later requests are dropped without a message.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        ErrorString("Application.CaptureScreenshot: no screenshot writer is installed; the request is dropped");
}

// Never holds null: it starts at the default and SetScreenshotQueue swaps a null for that default,
// so Application_CaptureScreenshot calls through it without a test. Being atomic, it can be
// replaced on one thread while another is loading it.
std::atomic<ScreenshotQueueFunction> g_ScreenshotQueue{&ScreenshotNotAvailable};

// The graphics device's record, read anew at every call, and whether render textures are
// usable now. The record holds no shadow flag nor image-effect level: this device has neither.
const ScriptGraphicsCaps& DeviceCaps()
{
    // One record per thread, so two threads asking at once don't write over each other. The
    // returned reference stays usable for the life of the thread, but the next call on the same
    // thread refills the record behind it.
    thread_local ScriptGraphicsCaps caps;
    const GraphicsCaps& device = GetGraphicsCaps();
    caps.rendererString = device.deviceName;
    caps.vendorString = device.vendor;
    caps.rendererVersion = device.deviceVersion;
    caps.vendorID = device.vendorID;
    caps.rendererID = device.rendererID;
    caps.shaderLevel = device.shaderLevel;
    caps.videoMemoryMB = device.videoMemoryMB;
    caps.hasVertexPrograms = device.hasVertexPrograms;
    // With this source SystemInfo_get_supportsShadows answers false whatever the formats below
    // say, since it needs this flag as well. A source set through SetScriptGraphicsCapsSource may
    // answer otherwise.
    caps.supportsShadows = false;
    // The bound of four is the same one SystemInfo_SupportsRenderTextureFormat checks before it
    // indexes the array, and the shadow query reads index 1. A change to the number of formats has
    // to reach all of these places.
    for (int format = 0; format < 4; ++format)
        caps.supportsRenderTextureFormat[format] = device.supportsRenderTextureFormat[format];
    // Zero fails the "greater than 0" test in SystemInfo_get_supportsImageEffects, so image
    // effects are reported as missing even while render textures are enabled.
    caps.imageEffectLevel = 0;
    caps.renderTexturesEnabled = RenderTexture::IsEnabled();
    return caps;
}

// Follows the same rule as g_ScreenshotQueue: a function is always present, which lets
// GetScriptGraphicsCaps call it unchecked.
std::atomic<ScriptGraphicsCapsFunction> g_CapsSource{&DeviceCaps};
} // namespace

// Passing null puts the default back, which is also how an installed writer is removed before the
// code behind it goes away.
void SetScreenshotQueue(ScreenshotQueueFunction queue)
{
    g_ScreenshotQueue.store(queue ? queue : &ScreenshotNotAvailable);
}

// Null restores DeviceCaps. The function is stored rather than its answer, so a new source takes
// effect at the next query.
void SetScriptGraphicsCapsSource(ScriptGraphicsCapsFunction source)
{
    g_CapsSource.store(source ? source : &DeviceCaps);
}

// The first pair of parentheses loads the current function and the second calls it. Callers get a
// reference, not a copy; with the default source they should finish reading it before asking again
// on the same thread.
const ScriptGraphicsCaps& GetScriptGraphicsCaps()
{
    return g_CapsSource.load()();
}

// --- The scripts' random generator ------------------------------------------------------

XorshiftRandom& GetScriptRandom()
{
    // A function-local static is initialised once even when threads race to the first call, so the
    // seeding lambda runs a single time. The Random bindings below share this one state, so a draw
    // made by any of them shifts what the others return next.
    static XorshiftRandom generator = [] {
        XorshiftRandom g;
        // The calendar time, which stands still on the virtual clock of a headless run.
        XorshiftRandom::SetSeed(g, uint32_t(HostCalendarSeconds()));
        return g;
    }();
    return generator;
}

namespace
{
// A full turn in radians, in single precision to match the float draws.
const float kTwoPi = 6.2831855f;

// Takes one draw, the angle, and gets a point of length 1 directly from cosine and sine, with no
// rejection loop. An angle of 0 gives (1, 0); a quarter turn gives about (0, 1).
Vector2f RandomOnUnitCircle(XorshiftRandom& r)
{
    float angle = RandomRangeFloat(r, 0.0f, kTwoPi);
    return Vector2f(cosf(angle), sinf(angle));
}

// Uses two draws in a fixed order, angle first and radius second. Swapping them would change the
// points a given seed produces.
Vector2f RandomInsideUnitCircle(XorshiftRandom& r)
{
    Vector2f c = RandomOnUnitCircle(r);
    // The power 0.5 is a square root, which spreads points evenly over the disc. The area within a
    // radius grows with its square, so a plain uniform radius would crowd the centre. A draw of
    // 0.25 gives radius 0.5, and the circle of radius 0.5 does hold a quarter of the unit disc's
    // area.
    float radius = powf(RandomRangeFloat(r, 0.0f, 1.0f), 0.5f);
    return Vector2f(c.x * radius, c.y * radius);
}

// Draws four components, scales them to a unit quaternion, then picks the one of its two equal
// forms whose w is not negative.
Quaternionf RandomRotation(XorshiftRandom& r)
{
    // The draws are separate statements because C++ leaves the order of evaluating function
    // arguments open. Written inside the constructor call, the same seed could give different
    // rotations on different compilers.
    float x = RandomRangeFloat(r, -1.0f, 1.0f);
    float y = RandomRangeFloat(r, -1.0f, 1.0f);
    float z = RandomRangeFloat(r, -1.0f, 1.0f);
    float w = RandomRangeFloat(r, -1.0f, 1.0f);
    Quaternionf q = NormalizeSafe(Quaternionf(x, y, z, w));
    // This is the dot product with the identity rotation (0, 0, 0, 1), so for finite components it
    // comes down to q.w. Since q and -q describe the same rotation, negating all four changes only
    // the representation: (0.5, 0.5, 0.5, -0.5) has dot -0.5 and becomes (-0.5, -0.5, -0.5, 0.5).
    float dot = (q.y * 0.0f + q.x * 0.0f + q.z * 0.0f) + q.w;
    if (dot < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}

// --- Application ------------------------------------------------------------------------

const char* const kTolvuVersion = "3.3.0f4";

// Passes the request to the input manager, which carries the quit state. Without an input manager
// the call does nothing and reports nothing.
void Application_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->QuitApplication();
}

// The counterpart of Application_Quit, acting on the same input manager and equally silent when
// there is none.
void Application_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->CancelQuitApplication();
}

int Application_get_loadedLevel() { return GetLoadedLevel(); }
MonoString* Application_get_loadedLevelName() { return NewManagedStringFromStdString(GetLoadedLevelName()); }

// Resolves the level to paths first and only then creates the load operation. The script gets a
// handle to follow, or null when the level can't be resolved.
MonoObject* Application_LoadLevelAsync(MonoString* monoName, int index, bool additive, bool completeNextFrame)
{
    std::string name = ManagedStringToStdString(monoName);
    // Both paths start empty, and levelIndex starts as the caller's index; the lookup below works
    // on these locals, and the operation is built from them rather than from the raw arguments.
    std::string levelPath, assetsPath;
    int levelIndex = index;
    // Leaving here comes before any operation exists, so there is no reference to release on this
    // path.
    if (!GetLevelPathsForLoad(name, index, levelPath, assetsPath, levelIndex))
        return nullptr;
    PreloadLevelOperation* operation = PreloadLevelOperation::LoadLevel(
        levelPath, assetsPath, levelIndex, additive ? kLoadLevelAdditive : kLoadLevel, completeNextFrame);
    // The managed handle takes over the creation reference (the queue holds its own).
    return NewManagedAsyncOperation(operation);
}

bool Application_get_isLoadingLevel() { return IsLoadingLevel(); }
int Application_get_levelCount() { return GetLevelCount(); }
// The name is not looked at: any name, even one no level has, reports complete. The version by
// index does check its argument.
float Application_GetStreamProgressForLevelByName(MonoString*) { return 1.0f; }
// A level in the build counts as fully streamed, and an index outside the range as not started.
// With three levels, 0 to 2 give 1.0, while -1 and 3 give 0.0.
float Application_GetStreamProgressForLevel(int index) { return index >= 0 && index < GetLevelCount() ? 1.0f : 0.0f; }
int Application_get_streamedBytes() { return 0; }

// Asks two sources in turn: the build's level list, where -1 means the name is absent, and then
// the levels of loaded streamed builds. Missing build settings only skip the first source, so a
// streamed level can still be found.
bool Application_CanStreamedLevelBeLoadedByName(MonoString* monoName)
{
    std::string name = ManagedStringToStdString(monoName);
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings && settings->GetLevelIndexByName(name) != -1)
        return true;
    return IsStreamedBuildPlayerLevelLoaded(name);
}

// Tests the index against the level count alone. Levels from streamed builds are consulted only by
// the version that takes a name.
bool Application_CanStreamedLevelBeLoaded(int index) { return index >= 0 && index < GetLevelCount(); }
bool Application_get_isPlaying() { return IsWorldPlaying(); }
bool Application_get_isEditor() { return false; }
bool Application_get_isWebPlayer() { return false; }
// The managed declaration types this as RuntimePlatform, so the number has to stay equal to that
// enum's member for this player.
int Application_get_platform() { return 8; }

void Application_CaptureScreenshot(MonoString* fileName)
{
    // The script's file name is placed under the documents folder before it reaches the queue, so
    // a writer receives the joined path. Nothing comes back to the script; the default queue
    // reports a dropped request through the log only.
    g_ScreenshotQueue.load()(JoinPath(GetDocumentsFolderPath(), ManagedStringToStdString(fileName)));
}

bool Application_get_runInBackground() { return GetRunInBackground(); }
void Application_set_runInBackground(bool value) { SetRunInBackground(value); }

// A null or destroyed object is ignored.
void Application_DontDestroyOnLoad(LenientObject<Object> object)
{
    if (object.native)
        DontDestroyOnLoad(object.native);
}

// Put together anew at each call from the bundle's path and the data folder's name, so nothing is
// cached here.
MonoString* Application_get_dataPath()
{
    return NewManagedStringFromStdString(JoinPath(GetApplicationBundlePath(), BundleLayout::kDataFolder));
}

MonoString* Application_get_persistentDataPath() { return NewManagedStringFromStdString(GetPersistentDataPath()); }
MonoString* Application_get_temporaryCachePath() { return NewManagedStringFromStdString(GetTemporaryCachePath()); }

MonoString* Application_get_srcValue()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without player settings the script receives an empty string, not null, and can use the
    // result without a null test.
    return NewManagedStringFromStdString(settings ? settings->GetSrcValue() : std::string());
}

MonoString* Application_get_absoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing settings give an empty string here too, as with srcValue.
    return NewManagedStringFromStdString(settings ? settings->GetAbsoluteURL() : std::string());
}

// The script text is written to the log and is not run. The parameter is a std::string where other
// bindings take MonoString*, so the managed string has already been converted when this is
// entered.
void Application_Internal_ExternalCall(std::string script)
{
    LogString("External Call: " + script);
}

MonoString* Application_get_tolvuVersion() { return NewManagedStringFromUtf8(kTolvuVersion); }

int Application_GetBuildTolvuVersion()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // Zero stands for missing build settings, so a caller comparing versions should treat it as
    // "no answer" rather than as a very old build.
    return settings ? settings->GetNumericVersion() : 0;
}

int Application_GetNumericTolvuVersion(MonoString* version)
{
    return int(VersionStringToNumber(ManagedStringToStdString(version)));
}

bool Application_get_webSecurityEnabled() { return false; }
MonoString* Application_get_webSecurityHostUrl() { return NewManagedStringFromUtf8(""); }
void Application_OpenURL(MonoString* url) { OpenURL(ManagedStringToStdString(url)); }

// Kind 0 ends the process by the signal a null dereference would bring, raised with its
// default action (the runtime's own crash handler would turn it into an abort), rather than
// by the dereference itself, which would be undefined behaviour; 2 aborts; 1 only logs.
void Application_CommitSuicide(int kind)
{
    if (kind == 0)
    {
        ConsolePrintf("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        // Flushes all open output streams. Death by a signal skips the stdio cleanup of a normal
        // exit, so buffered text, including the line just printed, could otherwise be lost.
        fflush(nullptr);
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        // Reached only if raise returns, for example because the signal is blocked on this thread.
        // The process then still ends, as the caller expects of kind 0.
        std::abort();
    }
    else if (kind == 1)
        ErrorString("Intentionally caused fatal error");
    else if (kind == 2)
        std::abort();
}

int Application_get_targetFrameRate() { return GetTargetFrameRate(); }
void Application_set_targetFrameRate(int rate) { SetTargetFrameRate(rate); }
int Application_get_systemLanguage() { return GetSystemLanguage(); }

// One forwarding per thread at a time: a handler that logs does not run again inside itself.
thread_local bool t_Forwarding = false;

// The log drops what is logged while it delivers a message, so a handler's exception goes
// straight to the console, once, where logging it would lose it.
void PrintHandlerException(MonoObject* exception)
{
    // Turning an exception into text runs managed code, which may throw in its turn. That second
    // exception lands here, and the text is then left unread in favour of a fixed phrase.
    MonoObject* second = nullptr;
    MonoString* text = mono_object_to_string(exception, &second);
    std::string utf8 = second ? std::string("(its text threw)") : ManagedStringToStdString(text);
    ConsolePrintf("The script log handler threw: %s\n", utf8.c_str());
}

// The log calls this for each message once Application_SetLogCallbackDefined has installed it. It
// wraps the message for managed code and invokes the common log callback method, giving up
// silently when the runtime is not started or the method is missing.
void ForwardLogToScripts(const std::string& message, const std::string& stackTrace, int logType)
{
    // The flag is tested first, so a nested message on the same thread returns at once without
    // touching the runtime. Other threads have their own flag and can forward at the same time.
    if (t_Forwarding || GetScriptRuntimeState() != kScriptRuntimeStarted)
        return;
    // Either the manager or the method may be absent; both cases end up as a null method and one
    // return.
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().callLogCallback : nullptr;
    if (!method)
        return;
    // Set after the last early return, so no path can leave it standing and mute this thread for
    // good. It goes up before the attach and the string creation, so that a message logged by
    // those steps is not forwarded either.
    t_Forwarding = true;
    // A thread with no current Mono domain is unknown to the runtime, as a native worker that logs
    // would be. It has to be attached before the managed strings below are created. For a thread
    // that already has a domain this stays null, and the detach at the end is skipped.
    MonoThread* attached = mono_domain_get() ? nullptr : AttachThreadToScriptRuntime();
    // mono_runtime_invoke takes reference types as the object pointer itself and value types as
    // the address of the value, hence the two strings as they are and &logType for the integer.
    void* arguments[] = {NewManagedStringFromStdString(message), NewManagedStringFromStdString(stackTrace), &logType};
    MonoObject* exception = nullptr;
    // The null second argument means there is no instance, as the method is static. Because the
    // last argument is given, a managed exception is stored there instead of going on through
    // native code, and the cleanup below still runs.
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
        PrintHandlerException(exception);
    // Comes after PrintHandlerException, which calls into managed code and needs the thread still
    // attached. Only an attachment made by this call is undone, since detaching a thread the
    // runtime already knew would break its later managed calls.
    if (attached)
        DetachThreadFromScriptRuntime(attached);
    t_Forwarding = false;
}

void Application_SetLogCallbackDefined(bool defined, bool threaded)
{
    // Passing null removes the callback. The managed handler is not stored here:
    // ForwardLogToScripts goes through one fixed managed method, so changing handlers on the
    // script side needs no new native pointer.
    SetLogCallback(defined ? &ForwardLogToScripts : nullptr, threaded);
}

int Application_get_backgroundLoadingPriority() { return GetPreloadManager().GetThreadPriority(); }
// The level is handed over unchanged. The managed property is typed ThreadPriority, so that enum's
// numbers and the preload manager's must agree.
void Application_set_backgroundLoadingPriority(int level) { GetPreloadManager().SetThreadPriority(level); }

// --- Random ----------------------------------------------------------------------------

int Random_get_seed() { return int(GetScriptRandom().x); }
// Reseeds the shared generator, which restarts the sequence for all the Random bindings, not just
// one. Negative seeds are allowed and wrap in the cast: -1 becomes 4294967295.
void Random_set_seed(int seed) { XorshiftRandom::SetSeed(GetScriptRandom(), uint32_t(seed)); }
int Random_RandomRangeInt(int a, int b) { return RandomRangeInt(GetScriptRandom(), a, b); }
float Random_get_value() { return RandomUnitFloat(GetScriptRandom()); }
float Random_Range(float a, float b) { return RandomRangeFloat(GetScriptRandom(), a, b); }
Quaternionf Random_get_rotation() { return RandomRotation(GetScriptRandom()); }
// Writes through the pointer because the managed side declares an out parameter. The pointer must
// be valid, as it is not tested.
void Random_GetRandomUnitCircle(Vector2f* output) { *output = RandomInsideUnitCircle(GetScriptRandom()); }
Vector3f Random_get_onUnitSphere() { return RandomPointOnUnitSphere(GetScriptRandom()); }
Vector3f Random_get_insideUnitSphere() { return RandomPointInUnitSphere(GetScriptRandom()); }

// --- PlayerPrefs -----------------------------------------------------------------------
// Keys and values cross whole: the store keeps their lengths, so either may hold a NUL.

bool PlayerPrefs_TrySetInt(std::string key, int value)
{
    // The store's answer goes back as it is. The managed declaration is private, so what a false
    // means to a script, such as throwing, is for the managed side to decide.
    return PlayerPrefs::SetInt(key, value);
}

bool PlayerPrefs_TrySetFloat(std::string key, float value)
{
    return PlayerPrefs::SetFloat(key, value);
}

bool PlayerPrefs_TrySetSetString(std::string key, std::string value)
{
    return PlayerPrefs::SetString(key, value);
}

int PlayerPrefs_GetInt(std::string key, int defaultValue)
{
    // The default travels to the store with the key, so the choice between stored value and
    // default is made there in one step, with no separate HasKey call.
    return PlayerPrefs::GetInt(key, defaultValue);
}

float PlayerPrefs_GetFloat(std::string key, float defaultValue)
{
    return PlayerPrefs::GetFloat(key, defaultValue);
}

std::string PlayerPrefs_GetString(std::string key, std::string defaultValue)
{
    return PlayerPrefs::GetString(key, defaultValue);
}

bool PlayerPrefs_HasKey(std::string key) { return PlayerPrefs::HasKey(key); }
void PlayerPrefs_DeleteKey(std::string key) { PlayerPrefs::DeleteKey(key); }
void PlayerPrefs_DeleteAll() { PlayerPrefs::DeleteAll(); }
// The pause and quit steps write the values out too; scripts may do it sooner.
void PlayerPrefs_Save() { PlayerPrefs::Sync(); }

// --- SystemInfo and Profiler -----------------------------------------------------------

MonoString* SystemInfo_get_operatingSystem() { return NewManagedStringFromStdString(GetOperatingSystem()); }
MonoString* SystemInfo_get_processorType() { return NewManagedStringFromStdString(GetProcessorType()); }
int SystemInfo_get_processorCount() { return GetProcessorCount(); }
int SystemInfo_get_systemMemorySize() { return GetSystemMemorySize(); }
// The size is in megabytes, as the field's name says, and is converted to the int that the managed
// property declares.
int SystemInfo_get_graphicsMemorySize() { return int(GetScriptGraphicsCaps().videoMemoryMB); }
MonoString* SystemInfo_get_graphicsDeviceName() { return NewManagedStringFromStdString(GetScriptGraphicsCaps().rendererString); }
MonoString* SystemInfo_get_graphicsDeviceVendor() { return NewManagedStringFromStdString(GetScriptGraphicsCaps().vendorString); }
MonoString* SystemInfo_get_graphicsDeviceVersion() { return NewManagedStringFromStdString(GetScriptGraphicsCaps().rendererVersion); }
int SystemInfo_get_graphicsDeviceID() { return GetScriptGraphicsCaps().rendererID; }
int SystemInfo_get_graphicsDeviceVendorID() { return GetScriptGraphicsCaps().vendorID; }
int SystemInfo_get_graphicsShaderLevel() { return GetScriptGraphicsCaps().shaderLevel; }
// A constant: the graphics record has no fill rate to report, so scripts get -1 whichever source
// is installed.
int SystemInfo_get_graphicsPixelFillrate() { return -1; }
bool SystemInfo_get_supportsVertexPrograms() { return GetScriptGraphicsCaps().hasVertexPrograms; }
bool SystemInfo_get_supportsRenderTextures() { return GetScriptGraphicsCaps().renderTexturesEnabled; }

bool SystemInfo_get_supportsImageEffects()
{
    const ScriptGraphicsCaps& caps = GetScriptGraphicsCaps();
    // Both conditions are needed, so an effect level above 0 counts for nothing while render
    // textures are disabled. The two are read from one record, fetched once.
    return caps.renderTexturesEnabled && caps.imageEffectLevel > 0;
}

bool SystemInfo_get_supportsShadows()
{
    const ScriptGraphicsCaps& caps = GetScriptGraphicsCaps();
    // Three conditions must hold together: render textures enabled, the shadow flag set, and
    // format 1 usable as a render texture. A source that sets only the flag still yields false.
    return caps.renderTexturesEnabled && caps.supportsShadows && caps.supportsRenderTextureFormat[1];
}

// Formats outside the four known ones are not supported.
bool SystemInfo_SupportsRenderTextureFormat(int format)
{
    const ScriptGraphicsCaps& caps = GetScriptGraphicsCaps();
    // The range test has to stand before the array access: && stops at the first false, so -1 or 4
    // never reaches the index. A script can cast any integer to the enum, so such values do
    // arrive.
    return caps.renderTexturesEnabled && format >= 0 && format < 4 && caps.supportsRenderTextureFormat[format];
}

// The Profiler bindings keep script code that uses the class callable without any profiling behind
// it. Scripts can test this property first and skip the rest.
bool Profiler_get_supported() { return false; }
// Returns a null string, not an empty one, so scripts must allow for null here.
MonoString* Profiler_get_logFile() { return nullptr; }
// The two setters log an error because they ask for something that won't happen, while the getters
// simply answer with fixed values.
void Profiler_set_logFile(MonoString*) { ErrorString("Profiler is not supported in this build"); }
bool Profiler_get_enabled() { return false; }
void Profiler_set_enabled(bool) { ErrorString("Profiler is not supported in this build"); }
// Empty and silent, unlike the setters, so a script that brackets its work with samples every
// frame does not fill the log.
void Profiler_BeginSample(MonoString*) {}
void Profiler_EndSample() {}
uint32_t Profiler_get_usedHeapSize() { return 0; }

// Builds the registered name and the C++ function from one token: APP(Quit, ...) registers "Quit"
// with Application_Quit. Renaming a function therefore renames its managed entry too, and an
// Application binding must keep the prefix to be listed this way.
#define APP(method, declaration) TOLVU_INTERNAL_CALL(#method, declaration, Application_##method)

// The order matters: a call row names no class, so it belongs to the nearest type row above it.
// Each declaration must match its C++ function in parameters and result. A property's getter and
// setter are separate rows that carry the same declaration text. A new binding needs a row here as
// well as its function, or scripts can't reach it.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Application", "public sealed partial class Application"),
    APP(Quit, "public static extern void Quit()"),
    APP(CancelQuit, "public static extern void CancelQuit()"),
    APP(get_loadedLevel, "public static extern int loadedLevel"),
    APP(get_loadedLevelName, "public static extern string loadedLevelName"),
    APP(LoadLevelAsync,
        "private static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive, bool mustCompleteNextFrame)"),
    APP(get_isLoadingLevel, "public static extern bool isLoadingLevel"),
    APP(get_levelCount, "public static extern int levelCount"),
    APP(GetStreamProgressForLevelByName, "private static extern float GetStreamProgressForLevelByName(string levelName)"),
    APP(GetStreamProgressForLevel, "public static extern float GetStreamProgressForLevel(int levelIndex)"),
    APP(get_streamedBytes, "public static extern int streamedBytes"),
    APP(CanStreamedLevelBeLoadedByName, "private static extern bool CanStreamedLevelBeLoadedByName(string levelName)"),
    APP(CanStreamedLevelBeLoaded, "public static extern bool CanStreamedLevelBeLoaded(int levelIndex)"),
    APP(get_isPlaying, "public static extern bool isPlaying"),
    APP(get_isEditor, "public static extern bool isEditor"),
    APP(get_isWebPlayer, "public static extern bool isWebPlayer"),
    APP(get_platform, "public static extern RuntimePlatform platform"),
    APP(CaptureScreenshot, "public static extern void CaptureScreenshot(string filename)"),
    APP(get_runInBackground, "public static extern bool runInBackground"),
    APP(set_runInBackground, "public static extern bool runInBackground"),
    APP(DontDestroyOnLoad, "public static extern void DontDestroyOnLoad(Object target)"),
    APP(get_dataPath, "public static extern string dataPath"),
    APP(get_persistentDataPath, "public static extern string persistentDataPath"),
    APP(get_temporaryCachePath, "public static extern string temporaryCachePath"),
    APP(get_srcValue, "public static extern string srcValue"),
    APP(get_absoluteURL, "public static extern string absoluteURL"),
    APP(Internal_ExternalCall, "private static extern void Internal_ExternalCall(string script)"),
    APP(get_tolvuVersion, "public static extern string tolvuVersion"),
    APP(GetBuildTolvuVersion, "internal static extern int GetBuildTolvuVersion()"),
    APP(GetNumericTolvuVersion, "internal static extern int GetNumericTolvuVersion(string version)"),
    APP(get_webSecurityEnabled, "public static extern bool webSecurityEnabled"),
    APP(get_webSecurityHostUrl, "public static extern string webSecurityHostUrl"),
    APP(OpenURL, "public static extern void OpenURL(string url)"),
    APP(CommitSuicide, "public static extern void CommitSuicide(int mode)"),
    APP(get_targetFrameRate, "public static extern int targetFrameRate"),
    APP(set_targetFrameRate, "public static extern int targetFrameRate"),
    APP(get_systemLanguage, "public static extern SystemLanguage systemLanguage"),
    APP(SetLogCallbackDefined, "private static extern void SetLogCallbackDefined(bool defined, bool threaded)"),
    APP(get_backgroundLoadingPriority, "public static extern ThreadPriority backgroundLoadingPriority"),
    APP(set_backgroundLoadingPriority, "public static extern ThreadPriority backgroundLoadingPriority"),

    TOLVU_BINDING_TYPE("TolvuEngine.Random", "public sealed partial class Random"),
    TOLVU_INTERNAL_CALL("get_seed", "public static extern int seed", Random_get_seed),
    TOLVU_INTERNAL_CALL("set_seed", "public static extern int seed", Random_set_seed),
    TOLVU_RAW_INTERNAL_CALL("Range", "public static extern float Range(float min, float max)", Random_Range),
    TOLVU_RAW_INTERNAL_CALL("RandomRangeInt", "private static extern int RandomRangeInt(int min, int max)",
                        Random_RandomRangeInt),
    TOLVU_RAW_INTERNAL_CALL("get_value", "public static extern float value", Random_get_value),
    TOLVU_INTERNAL_CALL("get_insideUnitSphere", "public static extern Vector3 insideUnitSphere",
                        Random_get_insideUnitSphere),
    TOLVU_INTERNAL_CALL("GetRandomUnitCircle", "private static extern void GetRandomUnitCircle(out Vector2 output)",
                        Random_GetRandomUnitCircle),
    TOLVU_INTERNAL_CALL("get_onUnitSphere", "public static extern Vector3 onUnitSphere", Random_get_onUnitSphere),
    TOLVU_INTERNAL_CALL("get_rotation", "public static extern Quaternion rotation", Random_get_rotation),

    TOLVU_BINDING_TYPE("TolvuEngine.PlayerPrefs", "public sealed partial class PlayerPrefs"),
    TOLVU_INTERNAL_CALL("TrySetInt", "private static extern bool TrySetInt(string key, int value)", PlayerPrefs_TrySetInt),
    TOLVU_INTERNAL_CALL("TrySetFloat", "private static extern bool TrySetFloat(string key, float value)",
                        PlayerPrefs_TrySetFloat),
    TOLVU_INTERNAL_CALL("TrySetSetString", "private static extern bool TrySetSetString(string key, string value)",
                        PlayerPrefs_TrySetSetString),
    TOLVU_INTERNAL_CALL("GetInt", "public static extern int GetInt(string key, int defaultValue)", PlayerPrefs_GetInt),
    TOLVU_INTERNAL_CALL("GetFloat", "public static extern float GetFloat(string key, float defaultValue)",
                        PlayerPrefs_GetFloat),
    TOLVU_INTERNAL_CALL("GetString", "public static extern string GetString(string key, string defaultValue)",
                        PlayerPrefs_GetString),
    TOLVU_INTERNAL_CALL("HasKey", "public static extern bool HasKey(string key)", PlayerPrefs_HasKey),
    TOLVU_INTERNAL_CALL("DeleteKey", "public static extern void DeleteKey(string key)", PlayerPrefs_DeleteKey),
    TOLVU_INTERNAL_CALL("DeleteAll", "public static extern void DeleteAll()", PlayerPrefs_DeleteAll),
    TOLVU_INTERNAL_CALL("Save", "public static extern void Save()", PlayerPrefs_Save),

    TOLVU_BINDING_TYPE("TolvuEngine.SystemInfo", "public sealed partial class SystemInfo"),
    TOLVU_INTERNAL_CALL("get_operatingSystem", "public static extern string operatingSystem",
                        SystemInfo_get_operatingSystem),
    TOLVU_INTERNAL_CALL("get_processorType", "public static extern string processorType", SystemInfo_get_processorType),
    TOLVU_INTERNAL_CALL("get_processorCount", "public static extern int processorCount", SystemInfo_get_processorCount),
    TOLVU_INTERNAL_CALL("get_systemMemorySize", "public static extern int systemMemorySize",
                        SystemInfo_get_systemMemorySize),
    TOLVU_INTERNAL_CALL("get_graphicsMemorySize", "public static extern int graphicsMemorySize",
                        SystemInfo_get_graphicsMemorySize),
    TOLVU_INTERNAL_CALL("get_graphicsDeviceName", "public static extern string graphicsDeviceName",
                        SystemInfo_get_graphicsDeviceName),
    TOLVU_INTERNAL_CALL("get_graphicsDeviceVendor", "public static extern string graphicsDeviceVendor",
                        SystemInfo_get_graphicsDeviceVendor),
    TOLVU_INTERNAL_CALL("get_graphicsDeviceID", "public static extern int graphicsDeviceID",
                        SystemInfo_get_graphicsDeviceID),
    TOLVU_INTERNAL_CALL("get_graphicsDeviceVendorID", "public static extern int graphicsDeviceVendorID",
                        SystemInfo_get_graphicsDeviceVendorID),
    TOLVU_INTERNAL_CALL("get_graphicsDeviceVersion", "public static extern string graphicsDeviceVersion",
                        SystemInfo_get_graphicsDeviceVersion),
    TOLVU_INTERNAL_CALL("get_graphicsShaderLevel", "public static extern int graphicsShaderLevel",
                        SystemInfo_get_graphicsShaderLevel),
    TOLVU_INTERNAL_CALL("get_graphicsPixelFillrate", "public static extern int graphicsPixelFillrate",
                        SystemInfo_get_graphicsPixelFillrate),
    TOLVU_INTERNAL_CALL("get_supportsShadows", "public static extern bool supportsShadows",
                        SystemInfo_get_supportsShadows),
    TOLVU_INTERNAL_CALL("get_supportsRenderTextures", "public static extern bool supportsRenderTextures",
                        SystemInfo_get_supportsRenderTextures),
    TOLVU_INTERNAL_CALL("get_supportsImageEffects", "public static extern bool supportsImageEffects",
                        SystemInfo_get_supportsImageEffects),
    TOLVU_INTERNAL_CALL("get_supportsVertexPrograms", "public static extern bool supportsVertexPrograms",
                        SystemInfo_get_supportsVertexPrograms),
    TOLVU_INTERNAL_CALL("SupportsRenderTextureFormat",
                        "public static extern bool SupportsRenderTextureFormat(RenderTextureFormat format)",
                        SystemInfo_SupportsRenderTextureFormat),

    TOLVU_BINDING_TYPE("TolvuEngine.Profiler", "public sealed partial class Profiler"),
    TOLVU_INTERNAL_CALL("get_supported", "public static extern bool supported", Profiler_get_supported),
    TOLVU_INTERNAL_CALL("get_logFile", "public static extern string logFile", Profiler_get_logFile),
    TOLVU_INTERNAL_CALL("set_logFile", "public static extern string logFile", Profiler_set_logFile),
    TOLVU_INTERNAL_CALL("get_enabled", "public static extern bool enabled", Profiler_get_enabled),
    TOLVU_INTERNAL_CALL("set_enabled", "public static extern bool enabled", Profiler_set_enabled),
    TOLVU_INTERNAL_CALL("BeginSample", "public static extern void BeginSample(string name)", Profiler_BeginSample),
    TOLVU_INTERNAL_CALL("EndSample", "public static extern void EndSample()", Profiler_EndSample),
    TOLVU_INTERNAL_CALL("get_usedHeapSize", "public static extern uint usedHeapSize", Profiler_get_usedHeapSize),
};
#undef APP
} // namespace

// Publishes the rows under the name Application, though they cover all five managed classes.
// kEntries lives in the unnamed namespace, so this line is what makes it reachable from other
// translation units.
TOLVU_BINDING_TABLE(Application, kEntries)

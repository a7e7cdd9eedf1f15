#include "Runtime/Mono/MonoRuntime.h"

#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptHeldRecords.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/profiler.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
std::vector<std::string> g_PlatformDirectories;
ScriptRuntimeState g_State = kScriptRuntimeNotStarted;
// Set by the start-up from the tables it registers; no assembly matches it before.
uint64_t g_BindingsHash = 0;

const char* const kRootDomainName = "Tolvu Root Domain";
// The class library of this runtime is the 4.x profile; the older version string only
// warns and falls back to it.
const char* const kRuntimeVersion = "v4.0.30319";
// Float arithmetic is widened to double precision, as the managed math expects.
const char* const kOptimizations = "-float32";
const char* const kInitialHeapBytes = "16777216";

// The Boehm build's shutdown waits for its finalizer thread to be listed as joinable;
// that thread has already exited, so the wait times out and reports it. Harmless.
const char* const kHarmlessShutdownMessage = "Waiting on threads to park on joinable thread list timed out.";

// The runtime's own diagnostics go through the engine's log.
void RuntimeLogHandler(const char* domain, const char* level, const char* message, mono_bool fatal, void*)
{
    if (!message || strcmp(message, kHarmlessShutdownMessage) == 0)
        return;
    std::string text = std::string("Mono: ") + message;
    if (fatal || (level && (strcmp(level, "error") == 0 || strcmp(level, "critical") == 0)))
        LogMessage(text, 0, __FILE__, __LINE__, kError, 0, 0);
    else if (level && strcmp(level, "warning") == 0)
        LogMessage(text, 0, __FILE__, __LINE__, kWarning, 0, 0);
    else
        LogMessage(text, 0, __FILE__, __LINE__, kLog, 0, 0);
}

// The runtime and its collector read these from the environment when the runtime starts.
// They are set before main, while the process has one thread: setenv may move the
// environment while another thread (a driver's, the audio kit's) reads it, and the start-up
// comes after those threads exist.
//
// Threads are stopped for collection by signals, as the embedding API expects. This
// runtime's default cooperative state machine aborts when a native caller enters the
// runtime through calls that do not switch the thread's state (a collection, a class
// initialisation reached from ToString), so it is switched off.
//
// The collector's settings the user has set stay. A game's managed heap is a few megabytes:
// marking it on several threads costs more in handing work between them than it saves, and
// a heap that starts small collects whenever a large array (a mesh channel, a particle
// list) finds no free block, long before its allocation budget is spent.
const bool g_RuntimeEnvironmentSet = [] {
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    setenv("GC_MARKERS", "1", 0);
    setenv("GC_INITIAL_HEAP_SIZE", kInitialHeapBytes, 0);
    return true;
}();

// The class library's native half (float formatting, files, time) is mapped by the system's
// runtime configuration into the runtime's library folder, which mono_set_dirs points at the
// engine's managed folder; it is mapped back to where the system keeps it.
void MapNativeSupportLibrary()
{
    const char* const candidates[] = {"/usr/lib/libmono-native.so", "/usr/lib/libmono-native.so.0",
                                      "/usr/lib/x86_64-linux-gnu/libmono-native.so", "/usr/local/lib/libmono-native.so"};
    for (const char* path : candidates)
    {
        if (IsRegularFile(path))
        {
            mono_dllmap_insert(nullptr, "System.Native", nullptr, path, nullptr);
            return;
        }
    }
    LogMessage("The class library's native support library libmono-native.so was not found: float formatting and "
               "file access of scripts will fail",
               0, __FILE__, __LINE__, kWarning, 0, 0);
}
}

ScriptRuntimePaths MakeScriptRuntimePaths(const std::vector<std::string>& managedFolders,
                                          const std::string& configFolder)
{
    ScriptRuntimePaths paths;
    if (managedFolders.empty())
        return paths;
    paths.assemblyDirectory = managedFolders[0];
    paths.configDirectory = configFolder;
    for (size_t i = 0; i < managedFolders.size(); ++i)
    {
        if (i != 0)
            paths.assembliesPath += ':';
        paths.assembliesPath += managedFolders[i];
    }
    return paths;
}

namespace
{
std::atomic<uint64_t> g_ManagedAllocations{0};
std::atomic<bool> g_CountingManagedAllocations{false};

void CountManagedAllocation(MonoProfiler*, MonoObject*)
{
    g_ManagedAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

bool CountManagedAllocations()
{
    if (g_State != kScriptRuntimeNotStarted)
        return false;
    // Allocations can be reported only when enabled before the runtime starts.
    MonoProfilerHandle profiler = mono_profiler_create(nullptr);
    if (!profiler || !mono_profiler_enable_allocations())
        return false;
    mono_profiler_set_gc_allocation_callback(profiler, &CountManagedAllocation);
    g_CountingManagedAllocations.store(true, std::memory_order_relaxed);
    return true;
}

bool ManagedAllocationsCounted()
{
    return g_CountingManagedAllocations.load(std::memory_order_relaxed);
}

uint64_t GetManagedAllocationCount()
{
    return g_ManagedAllocations.load(std::memory_order_relaxed);
}

bool StartScriptRuntime(const std::vector<std::string>& managedFolders, const std::string& configFolder,
                        const std::vector<const BindingTable*>& bindings)
{
    if (managedFolders.empty())
    {
        ErrorString("The script runtime needs at least one managed folder");
        return false;
    }
    if (g_State != kScriptRuntimeNotStarted)
    {
        ErrorString("The script runtime can only be started once per process");
        return false;
    }

    for (size_t i = 0; i < managedFolders.size(); ++i)
        ConsolePrintf("Mono path[%d] = '%s'\n", int(i), managedFolders[i].c_str());

    // Without its class library the runtime's start-up ends the process on the spot; the
    // player's start-up is to report the failed stage itself.
    bool classLibraryFound = false;
    for (const std::string& folder : managedFolders)
        classLibraryFound = classLibraryFound || IsRegularFile(JoinPath(folder, "mscorlib.dll"));
    if (!classLibraryFound)
    {
        ErrorString(Format("The script runtime's class library mscorlib.dll is not in '%s'",
                           managedFolders[0].c_str()));
        return false;
    }

    (void)g_RuntimeEnvironmentSet; // the environment was set before main

    ScriptRuntimePaths paths = MakeScriptRuntimePaths(managedFolders, configFolder);
    mono_trace_set_log_handler(RuntimeLogHandler, nullptr);
    mono_set_dirs(paths.assemblyDirectory.c_str(), paths.configDirectory.c_str());
    mono_set_assemblies_path(paths.assembliesPath.c_str());
    SetPlatformDirectories(managedFolders);
    mono_config_parse(nullptr);
    MapNativeSupportLibrary();
    // File and line in managed stack traces, from the .mdb files beside the assemblies.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    mono_set_defaults(0, mono_parse_default_optimizations(kOptimizations));

    MonoDomain* domain = mono_jit_init_version(kRootDomainName, kRuntimeVersion);
    if (!domain)
        return false;
    g_State = kScriptRuntimeStarted;
    // The runtime's start-up installs its own logger; ours goes back on top.
    mono_trace_set_log_handler(RuntimeLogHandler, nullptr);

    mono_thread_set_main(mono_thread_current());
    // The unused-asset collection lets the runtime collect the wrappers only the engine holds.
    // This runtime has no unhandled-exception policy switch: an exception left uncaught on
    // a thread other than the main one is reported by the runtime, as under the legacy policy.
    RegisterInternalCalls(bindings);
    g_BindingsHash = HashInternalCalls(bindings);
    // Engine objects keep their wrappers through the runtime's GC handles.
    InstallScriptObjectLink();
    // Scripts and script components follow every assembly reload.
    InstallScriptReloadHooks();
    return true;
}

uint64_t GetScriptRuntimeBindingsHash()
{
    return g_BindingsHash;
}

void SetupRuntimeSecurity()
{
    // The security mode, the verifier and the socket-security switch of older runtimes do
    // not exist in this one (all of them off is its only behaviour); the platform-assembly
    // callback is still told where the trusted assemblies live.
    mono_security_set_core_clr_platform_callback(IsPlatformAssembly);
}

int IsPlatformAssembly(const char* path)
{
    std::string original = path ? path : "";
    std::string folder = original;
    for (char& c : folder)
    {
        if (c == '\\')
            c = '/';
    }
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);

    bool found = false;
    for (const std::string& dir : g_PlatformDirectories)
    {
        if (dir == folder)
        {
            found = true;
            break;
        }
    }
    if (found)
        ConsolePrintf("Platform assembly: %s (this message is harmless)\n", original.c_str());
    else
        ConsolePrintf("Non platform assembly: %s (this message is harmless)\n", original.c_str());
    return found ? 1 : 0;
}

const std::vector<std::string>& GetPlatformDirectories()
{
    return g_PlatformDirectories;
}

void SetPlatformDirectories(const std::vector<std::string>& folders)
{
    g_PlatformDirectories = folders;
}

ScriptRuntimeState GetScriptRuntimeState()
{
    return g_State;
}

void ShutdownScriptRuntime()
{
    SetLogPreprocessCallback(nullptr);
    if (g_State != kScriptRuntimeStarted)
        return;
    // No finalizer runs managed code from here on. The runtime's own cleanup
    // (mono_jit_cleanup) is not called: in this runtime version it waits 2 s for its
    // finalizer thread to park, which it never does, and the runtime cannot start again in
    // the process anyway; its memory, threads and handles end with the process.
    mono_runtime_set_shutting_down();
    g_State = kScriptRuntimeShutDown;
    // No finalizer will give back what the handles still hold.
    ReleaseScriptHeldRecords();
}

MonoThread* AttachThreadToScriptRuntime()
{
    if (g_State != kScriptRuntimeStarted)
        return nullptr;
    return mono_thread_attach(mono_get_root_domain());
}

void DetachThreadFromScriptRuntime(MonoThread* thread)
{
    if (thread && g_State == kScriptRuntimeStarted)
        mono_thread_detach(thread);
}

void RegisterAOTModules()
{
}

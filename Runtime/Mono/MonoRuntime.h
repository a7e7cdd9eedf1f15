#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct _MonoThread MonoThread;
struct BindingTable;

// Start-up, security settings and shutdown of the embedded script runtime. The runtime
// lives once per process: after ShutdownScriptRuntime it cannot be started again.

// What the start-up hands to the runtime for a list of managed folders.
struct ScriptRuntimePaths
{
    std::string assemblyDirectory; // the first folder: the runtime's assembly root
    std::string configDirectory;
    std::string assembliesPath; // every folder, joined with ':'
};
ScriptRuntimePaths MakeScriptRuntimePaths(const std::vector<std::string>& managedFolders,
                                          const std::string& configFolder);

// Starts the runtime with the given managed folders (not empty) and registers the internal
// calls of the binding tables (the engine's: GetAllBindingTables), which the assemblies'
// bindings hash is then checked against. False when the runtime could not make its root
// domain, or when it was started before (the caller prints "   mono intialization failed"
// and exits 1).
bool StartScriptRuntime(const std::vector<std::string>& managedFolders, const std::string& configFolder,
                        const std::vector<const BindingTable*>& bindings);

// Counts the managed objects made from then on through the runtime's allocation callback.
// Only before StartScriptRuntime; false when the runtime cannot report allocations.
bool CountManagedAllocations();
// True once CountManagedAllocations has switched counting on.
bool ManagedAllocationsCounted();
// The objects counted so far; 0 when not counting.
uint64_t GetManagedAllocationCount();

// The hash of the binding tables the runtime was started with (HashInternalCalls).
uint64_t GetScriptRuntimeBindingsHash();

// Stops the runtime for good; nothing managed may run afterwards.
void ShutdownScriptRuntime();

// Run by every assembly reload before assemblies are loaded.
void SetupRuntimeSecurity();

// The runtime's platform-assembly callback: true when the assembly's folder (with '\'
// read as '/') is exactly one of the folders the start-up was given.
int IsPlatformAssembly(const char* path);
const std::vector<std::string>& GetPlatformDirectories();
void SetPlatformDirectories(const std::vector<std::string>& folders);

// A thread other than the main one that runs managed code or creates managed objects
// (the loading thread, threaded log callbacks) attaches itself first and detaches before
// it ends. Null when the runtime is not running.
MonoThread* AttachThreadToScriptRuntime();
void DetachThreadFromScriptRuntime(MonoThread* thread);

enum ScriptRuntimeState
{
    kScriptRuntimeNotStarted,
    kScriptRuntimeStarted,
    kScriptRuntimeShutDown
};
ScriptRuntimeState GetScriptRuntimeState();

// The process entry's module registration. This build runs the assemblies' IL under
// the JIT, loaded from Data/Managed by the assembly reload, so nothing is registered
// here; it only fixes that no ahead-of-time code is called directly.
void RegisterAOTModules();

#pragma once
// What the benchmarks of calls from C# share: the scripting API loaded by a script manager
// as the player has it, a C# class of the benchmark's own assembly, and its loops of calls,
// each a static method answering a float, run through unmanaged thunks. A failure in the
// set-up ends the program with its reason.
#include "Common/LinkedClasses.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

[[noreturn]] inline void FailBenchmark(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Starts the runtime on managedFolder and loads TolvuEngine.dll into a fresh script manager,
// from a temporary folder named after tag (the manager reads Managed/ below the current one).
inline void LoadScriptingAPIForBenchmark(const char* managedFolder, const char* tag)
{
    if (!StartScriptRuntime({managedFolder}, managedFolder, GetAllBindingTables()))
        FailBenchmark("the script runtime did not start");
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    CreateBehaviourManagers();
    GameObject::InitializeMessageIdentifiers();
    GameObject::BuildMessageHandlerTable();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / tag;
    std::filesystem::create_directories(folder / "Managed");
    std::filesystem::copy_file(std::filesystem::path(managedFolder) / "TolvuEngine.dll", folder / "Managed/TolvuEngine.dll",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
        FailBenchmark("the scripting API did not load");
    std::filesystem::current_path(previous);
}

// A class of the benchmark's assembly at path.
inline MonoClass* BenchmarkClass(const char* path, const char* nameSpace, const char* name)
{
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path);
    MonoClass* klass = assembly ? mono_class_from_name(mono_assembly_get_image(assembly), nameSpace, name) : nullptr;
    if (!klass)
        FailBenchmark((std::string("cannot load ") + path).c_str());
    return klass;
}

// Calls the class's static method with the arguments; a throw ends the program.
inline void CallBenchmarkSetup(MonoClass* klass, const char* method, int argCount, void** args)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(mono_class_get_method_from_name(klass, method, argCount), nullptr, args, &exception);
    if (exception)
        FailBenchmark("the set-up threw");
}

typedef float (*CallLoop)(MonoException**);

inline CallLoop CallLoopOf(MonoClass* klass, const char* method)
{
    return reinterpret_cast<CallLoop>(mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(klass, method, 0)));
}

inline void RunCallLoop(CallLoop loop)
{
    MonoException* exception = nullptr;
    benchmark::DoNotOptimize(loop(&exception));
    if (exception)
        FailBenchmark("a loop threw");
}

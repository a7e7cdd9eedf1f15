#pragma once
// The start of the fuzz targets that run the script runtime inside themselves: every engine
// class, the runtime on the staged class library, the scripting API and the target's own
// script assembly, loaded as the player loads them ("Managed/<name>" below the current folder).
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

// The script runtime keeps its metadata for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\nleak:__vasprintf_internal\n";
}

// Starts everything with the script assembly (a file name below the fuzz build's folder, as
// TOLVU_FUZZ_SCRIPT_ASSEMBLY names it); sets the image of that assembly. What failed, or null.
inline const char* StartFuzzScripts(const char* assemblyFileName, MonoImage*& image)
{
#if defined(TOLVU_FUZZ_NO_SCRIPTS)
    (void)assemblyFileName;
    (void)image;
    return "this fuzz build found no staged managed folder (TOLVU_FUZZ_MANAGED_DIR)";
#else
    RegisterAllClasses();
    Object::InitializeClasses();
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        return "the script runtime did not start";
    char pattern[] = "/tmp/tolvu-fuzz-scripts-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return "no temporary folder";
    const std::filesystem::path folder(pattern);
    std::error_code error;
    std::filesystem::create_directories(folder / "Managed", error);
    std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder / "Managed/TolvuEngine.dll",
                               error);
    std::filesystem::copy_file(TOLVU_FUZZ_SCRIPT_ASSEMBLY, folder / "Managed" / assemblyFileName, error);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    // Entry 1 is the engine's second assembly, absent here; scripts start at entry 2.
    manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", assemblyFileName});
    const AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder, error);
    if (result != kAssembliesLoaded || manager->GetScriptImages().size() != 3 || !manager->GetScriptImages()[2])
        return "the assemblies did not load";
    image = manager->GetScriptImages()[2];
    return nullptr;
#endif
}

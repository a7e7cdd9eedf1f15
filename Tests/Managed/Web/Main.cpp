// The web tests share one script runtime per process (it cannot be restarted).
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{
// The scripting API in a script manager, so that the engine finds its managed classes.
bool LoadScriptingAPI()
{
    char pattern[] = "/tmp/tolvu-web-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/Managed");
    for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/" + name, folder + "/Managed/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    MonoManager* manager = NewObject<MonoManager>();
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    std::filesystem::current_path(previous);
    return result == kAssembliesLoaded;
}
} // namespace

MonoImage* WebEngineImage()
{
    return GetMonoManager().GetEngineImage();
}

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR))
    {
        fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    RegisterEngineClasses();
    if (!LoadScriptingAPI())
    {
        fprintf(stderr, "the scripting API did not load\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

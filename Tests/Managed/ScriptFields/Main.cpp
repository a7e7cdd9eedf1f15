// The script-field tests share one script runtime per process (it cannot be restarted); its
// manager loads the fixture assembly as a script assembly.
#include "FieldTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace
{
bool LoadAssemblies()
{
    char pattern[] = "/tmp/tolvu-fields-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/Managed");
    for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/" + name, folder + "/Managed/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(TOLVU_FIELD_TEST_ASSEMBLY, folder + "/Managed/FieldTests.dll",
                               std::filesystem::copy_options::overwrite_existing);
    std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    MonoManager* manager = NewObject<MonoManager>();
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    // The second slot is the engine's own second assembly, absent here; scripts start at the third.
    manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", "FieldTests.dll"});
    AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    std::filesystem::current_path(previous);
    return result == kAssembliesLoaded && manager->GetScriptImages().size() == 3 && manager->GetScriptImages()[2];
}
}

MonoClass* FieldTestClass(const char* name)
{
    MonoImage* image = GetMonoManager().GetScriptImages()[2];
    MonoClass* klass = mono_class_from_name(image, "TolvuFieldTests", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

MonoScript* FieldTestScript(const char* className)
{
    static std::map<std::string, MonoScript*> scripts;
    MonoScript*& script = scripts[className];
    if (!script)
    {
        script = NewObject<MonoScript>();
        script->SetName(className);
        script->SetClassIdentity(className, "TolvuFieldTests", "FieldTests.dll");
        script->BuildMethodCache(FieldTestClass(className), mono_domain_get(), GetMonoManager());
        GetMonoManager().RegisterScript(script);
    }
    return script;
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
    CreateBehaviourManagers();
    GameObject::InitializeMessageIdentifiers();
    GameObject::BuildMessageHandlerTable();
    if (!LoadAssemblies())
    {
        fprintf(stderr, "the script assemblies did not load\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

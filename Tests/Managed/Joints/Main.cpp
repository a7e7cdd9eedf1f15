// The joint scripting tests share one script runtime per process (it cannot be restarted);
// its manager loads the probe assembly as a script assembly.
#include "JointScriptSupport.h"

#include "Common/ManagedTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace
{
bool LoadAssemblies()
{
    char pattern[] = "/tmp/tolvu-joints-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    const std::string folder = pattern;
    std::filesystem::create_directories(folder + "/Managed");
    for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/" + name, folder + "/Managed/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(TOLVU_JOINT_TEST_ASSEMBLY, folder + "/Managed/JointTests.dll",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    MonoManager* manager = NewObject<MonoManager>();
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    // The second slot is the engine's own second assembly, absent here; scripts start at the third.
    manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", "JointTests.dll"});
    const AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    std::filesystem::current_path(previous);
    return result == kAssembliesLoaded && manager->GetScriptImages().size() == 3 && manager->GetScriptImages()[2];
}
}

MonoClass* JointTestClass(const char* name)
{
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetScriptImages()[2], "TolvuJointTests", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

MonoScript* JointTestScript(const char* className)
{
    static std::map<std::string, MonoScript*> scripts;
    MonoScript*& script = scripts[className];
    if (!script)
    {
        script = NewObject<MonoScript>();
        script->SetName(className);
        script->SetClassIdentity(className, "TolvuJointTests", "JointTests.dll");
        script->BuildMethodCache(JointTestClass(className), mono_domain_get(), GetMonoManager());
        GetMonoManager().RegisterScript(script);
    }
    return script;
}

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    MonoClass* probes = JointTestClass("Probes");
    MonoMethod* m = probes ? mono_class_get_method_from_name(probes, method, argCount) : nullptr;
    EXPECT_NE(m, nullptr) << method;
    if (!m)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args, &thrown);
    if (exception)
        *exception = thrown;
    else
        EXPECT_EQ(thrown, nullptr) << method << " threw " << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
    return result;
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
    // The kit starts with the classes' initialisation, which also registers the message handlers.
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    if (!LoadAssemblies())
    {
        fprintf(stderr, "the script assemblies did not load\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

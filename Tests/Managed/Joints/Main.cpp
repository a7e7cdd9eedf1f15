// The joint scripting tests share one script runtime per process (it cannot be restarted);
// its manager loads the probe assembly as a script assembly.
#include "JointScriptSupport.h"

#include "Common/ManagedTestSupport.h"

namespace
{
const char* const kNamespace = "TolvuJointTests";
}

MonoClass* JointTestClass(const char* name)
{
    return ScriptAssemblyClass(kNamespace, name);
}

MonoScript* JointTestScript(const char* className)
{
    return ScriptAssemblyScript(kNamespace, className);
}

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(JointTestClass("Probes"), method, argCount, args, exception);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "joints",
                            .scriptAssembly = TOLVU_JOINT_TEST_ASSEMBLY, .classInitialisation = true});
}

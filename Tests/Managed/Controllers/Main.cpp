// The controller and wheel scripting tests share one script runtime per process (it cannot be
// restarted); its manager loads the test assembly as a script assembly.
#include "ControllerScriptSupport.h"

namespace
{
const char* const kNamespace = "TolvuControllerTests";
}

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), method, argCount, args, exception);
}

MonoScript* ControllerTestScript(const char* className)
{
    return ScriptAssemblyScript(kNamespace, className);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "controllers",
                            .scriptAssembly = TOLVU_CONTROLLER_TEST_ASSEMBLY, .classInitialisation = true});
}

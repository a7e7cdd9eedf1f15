// The GUI scripting tests share one script runtime per process (it cannot be restarted); its
// manager loads the test assembly as a script assembly.
#include "GUIScriptSupport.h"

namespace
{
const char* const kNamespace = "TolvuGUITests";
}

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), method, argCount, args, exception);
}

MonoScript* GUITestScript(const char* className)
{
    return ScriptAssemblyScript(kNamespace, className);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "gui", .scriptAssembly = TOLVU_GUI_TEST_ASSEMBLY});
}

// The collision scripting tests share one script runtime per process (it cannot be
// restarted); its manager loads the test assembly as a script assembly.
#include "CollisionScriptSupport.h"

namespace
{
const char* const kNamespace = "TolvuCollisionTests";
}

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), method, argCount, args, exception);
}

MonoScript* CollisionTestScript(const char* className)
{
    return ScriptAssemblyScript(kNamespace, className);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "collisions",
                            .scriptAssembly = TOLVU_COLLISION_TEST_ASSEMBLY, .classInitialisation = true});
}

// The physics scripting tests share one script runtime per process (it cannot be restarted).
#include "PhysicsScriptSupport.h"

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    MonoClass* probes = AssemblyClass(TOLVU_PHYSICS_TEST_ASSEMBLY, "TolvuPhysicsTests", "Probes");
    return CallStaticMethod(probes, method, argCount, args, exception);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "physics", .classInitialisation = true});
}

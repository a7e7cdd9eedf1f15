// The rigid body, collider and material scripting tests share one script runtime per process (it cannot be restarted).
#include "RigidbodyScriptSupport.h"

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    MonoClass* probes = AssemblyClass(TOLVU_RIGIDBODY_TEST_ASSEMBLY, "TolvuRigidbodyTests", "Probes");
    return CallStaticMethod(probes, method, argCount, args, exception);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "rigidbodies", .classInitialisation = true});
}

// The graphics scripting tests share one script runtime per process (it cannot be restarted).
#include "GraphicsScriptSupport.h"

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "Probes"), method,
                            argCount, args, exception);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .tag = "graphics", .classInitialisation = true});
}

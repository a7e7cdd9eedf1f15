// The texture scripting tests share one script runtime per process (it cannot be restarted).
#include "Common/ManagedTestSupport.h"
#include "TextureScriptSupport.h"

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    return CallStaticMethod(AssemblyClass(TOLVU_TEXTURE_TEST_ASSEMBLY, "TolvuTextureTests", "Probes"), method, argCount,
                            args, exception);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .tag = "textures", .classInitialisation = true});
}

// The tween library tests share one script runtime per process (it cannot be restarted); its
// manager loads the game's script assembly, where the tween library lives.
#include "TweenTestSupport.h"

#include "Common/ManagedTestSupport.h"

MonoObject* RunCaseTable(const char* className, const char* method)
{
    MonoClass* klass = AssemblyClass(TOLVU_TWEEN_TEST_ASSEMBLY, "TolvuTweenTests", className);
    return CallStaticMethod(klass, method, 0, nullptr);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "tween", .scriptAssembly = TOLVU_SCRIPTS_DLL,
                            .classInitialisation = true});
}

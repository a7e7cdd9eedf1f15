// The game behaviour tests share one script runtime per process (it cannot be restarted); its
// manager loads the game's script assembly, where the behaviours live.
#include "GameBehaviourSupport.h"

#include "Common/ManagedTestSupport.h"

MonoObject* RunCaseTable(const char* className, const char* method)
{
    MonoClass* klass = AssemblyClass(TOLVU_GAME_TEST_ASSEMBLY, "TolvuGameTests", className);
    return CallStaticMethod(klass, method, 0, nullptr);
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "game", .scriptAssembly = TOLVU_SCRIPTS_DLL,
                            .classInitialisation = true});
}

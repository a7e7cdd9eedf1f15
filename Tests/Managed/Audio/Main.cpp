// The audio scripting tests share one script runtime per process (it cannot be restarted);
// its manager loads the test assembly as a script assembly.
#include "Common/ManagedTestSupport.h"

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "audio",
                            .scriptAssembly = TOLVU_AUDIO_TEST_ASSEMBLY, .classInitialisation = true});
}

// The script call parameter tests share one script runtime per process (it cannot be
// restarted); its manager loads the receiving scripts' assembly as its script assembly.
#include "Common/ManagedTestSupport.h"

#include <string>

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv,
                           {.managedFolder = std::string(TOLVU_MANAGED_DIR), .tag = "rpc",
                            .scriptAssembly = std::string(TOLVU_RPC_TEST_ASSEMBLY)});
}

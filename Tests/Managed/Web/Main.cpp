// The web tests share one script runtime per process (it cannot be restarted).
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoManager.h"

MonoImage* WebEngineImage()
{
    return GetMonoManager().GetEngineImage();
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .tag = "web"});
}

// The web tests share one script runtime per process (it cannot be restarted).
#include "Common/ManagedTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

MonoImage* WebEngineImage()
{
    return GetMonoManager().GetEngineImage();
}

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR))
    {
        fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    RegisterEngineClasses();
    CreateBehaviourManagers();
    GameObject::InitializeMessageIdentifiers();
    GameObject::BuildMessageHandlerTable();
    if (!LoadScriptingAPI(TOLVU_MANAGED_DIR, "web"))
    {
        fprintf(stderr, "the scripting API did not load\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

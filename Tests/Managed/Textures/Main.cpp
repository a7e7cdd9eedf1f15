// The texture scripting tests share one script runtime per process (it cannot be restarted).
#include "Common/ManagedTestSupport.h"
#include "Runtime/Export/BindingTableList.h"
#include "TextureScriptSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

MonoObject* CallProbe(const char* method, int argCount, void** args, MonoObject** exception)
{
    static MonoImage* image = []
    {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_TEXTURE_TEST_ASSEMBLY);
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    EXPECT_NE(image, nullptr);
    MonoClass* probes = image ? mono_class_from_name(image, "TolvuTextureTests", "Probes") : nullptr;
    MonoMethod* m = probes ? mono_class_get_method_from_name(probes, method, argCount) : nullptr;
    EXPECT_NE(m, nullptr) << method;
    if (!m)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args, &thrown);
    if (exception)
        *exception = thrown;
    else
        EXPECT_EQ(thrown, nullptr) << method << " threw";
    return result;
}

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
    {
        fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    RegisterEngineClasses();
    CreateBehaviourManagers();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    if (!LoadScriptingAPI(TOLVU_MANAGED_DIR, "textures"))
    {
        fprintf(stderr, "the scripting API did not load\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

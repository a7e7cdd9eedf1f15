// The resource tests share one script runtime per process (it cannot be restarted).
#include "ResourcesTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{
bool LoadScriptingAPI()
{
    // The manager reads its assemblies relative to the current folder.
    char pattern[] = "/tmp/tolvu-resources-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/Managed");
    for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/" + name, folder + "/Managed/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    MonoManager* manager = NewObject<MonoManager>();
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    manager->SetAssemblyNames({"TolvuEngine.dll"});
    AssemblyReloadResult result = manager->ReloadAssemblies(manager->GetAvailableAssemblies());
    std::filesystem::current_path(previous);
    return result == kAssembliesLoaded;
}
} // namespace

MonoClass* EngineClass(const char* name)
{
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetEngineImage(), "TolvuEngine", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

MonoReflectionType* TypeOf(const char* name)
{
    MonoClass* klass = EngineClass(name);
    return klass ? mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)) : nullptr;
}

MonoString* S(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

std::string ExceptionClassName(MonoObject* exception)
{
    if (!exception)
        return "";
    MonoClass* klass = mono_object_get_class(exception);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}

std::string ExceptionMessage(MonoObject* exception)
{
    if (!exception)
        return "";
    MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoString* text = reinterpret_cast<MonoString*>(mono_property_get_value(property, exception, nullptr, nullptr));
    char* utf8 = text ? mono_string_to_utf8(text) : nullptr;
    std::string message = utf8 ? utf8 : "";
    mono_free(utf8);
    return message;
}

MonoMethod* FindMethod(const char* className, const char* method, std::initializer_list<const char*> types)
{
    MonoClass* klass = EngineClass(className);
    void* iterator = nullptr;
    while (MonoMethod* m = klass ? mono_class_get_methods(klass, &iterator) : nullptr)
    {
        MonoMethodSignature* signature = mono_method_signature(m);
        if (strcmp(mono_method_get_name(m), method) != 0 || mono_signature_get_param_count(signature) != types.size())
            continue;
        void* parameters = nullptr;
        bool same = true;
        for (const char* type : types)
        {
            char* name = mono_type_get_name(mono_signature_get_params(signature, &parameters));
            same = same && strcmp(name, type) == 0;
            mono_free(name);
        }
        if (same)
            return m;
    }
    ADD_FAILURE() << className << "." << method;
    return nullptr;
}

Invoked Invoke(MonoMethod* method, void* self, std::initializer_list<void*> arguments)
{
    Invoked r;
    if (!method)
    {
        r.exception = "no method";
        return r;
    }
    std::vector<void*> args(arguments);
    MonoObject* exception = nullptr;
    r.result = mono_runtime_invoke(method, self, args.empty() ? nullptr : args.data(), &exception);
    if (exception)
    {
        r.result = nullptr;
        r.exception = ExceptionClassName(exception);
        r.message = ExceptionMessage(exception);
    }
    return r;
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
    if (!LoadScriptingAPI())
    {
        fprintf(stderr, "the scripting API did not load\n");
        return 1;
    }
    int result = RUN_ALL_TESTS();
    StopPreloadManager();
    return result;
}

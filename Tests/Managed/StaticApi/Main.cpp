// The static scripting API tests share one script runtime per process (it cannot be restarted).
#include "StaticApiSupport.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include "Runtime/BaseClasses/ObjectTestUtility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
MonoImage* OpenImage(const char* path)
{
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), path);
    return assembly ? mono_assembly_get_image(assembly) : nullptr;
}

MonoMethod* FindMethod(MonoImage* image, const char* nameSpace, const char* className, const char* method,
                       int parameterCount)
{
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, className) : nullptr;
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, parameterCount) : nullptr;
    EXPECT_NE(found, nullptr) << className << "." << method << "/" << parameterCount;
    return found;
}
} // namespace

// A script manager with the scripting API loaded, at its context index, as the player has
// it: engine exceptions are then raised as TolvuEngine.TolvuException.
MonoManager& StaticApiManager()
{
    static MonoManager* manager = [] {
        static std::string folder = [] {
            char pattern[] = "/tmp/tolvu-staticapi-XXXXXX";
            std::string path = mkdtemp(pattern);
            std::filesystem::create_directories(path + "/Managed");
            for (const char* name : {"TolvuEngine.dll", "TolvuEngine.dll.mdb"})
                std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR "/") + name, path + "/Managed/" + name,
                                           std::filesystem::copy_options::overwrite_existing);
            return path;
        }();
        RegisterEngineClasses();
        std::string previous = std::filesystem::current_path().string();
        std::filesystem::current_path(folder);
        MonoManager* m = NewObject<MonoManager>();
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = m;
        m->SetAssemblyNames({"TolvuEngine.dll"});
        AssemblyReloadResult result = m->ReloadAssemblies(m->GetAvailableAssemblies());
        EXPECT_EQ(result, kAssembliesLoaded);
        std::filesystem::current_path(previous);
        return m;
    }();
    GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
    return *manager;
}

MonoImage* EngineImage()
{
    return StaticApiManager().GetEngineImage();
}

MonoImage* HelperImage()
{
    // The helpers reference the scripting API the script manager loads.
    static MonoImage* image = (EngineImage(), OpenImage(TOLVU_STATIC_API_TEST_ASSEMBLY));
    return image;
}

MonoMethod* EngineMethod(const char* className, const char* method, int parameterCount)
{
    return FindMethod(EngineImage(), "TolvuEngine", className, method, parameterCount);
}

MonoMethod* HelperMethod(const char* className, const char* method, int parameterCount)
{
    return FindMethod(HelperImage(), "StaticApiTests", className, method, parameterCount);
}

std::string ToStd(MonoObject* managedString)
{
    if (!managedString)
        return std::string();
    char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(managedString));
    std::string text = utf8 ? utf8 : "";
    mono_free(utf8);
    return text;
}

CallResult Call(MonoMethod* method, void** args, void* self)
{
    CallResult r;
    if (!method)
    {
        r.threw = true;
        r.message = "no method";
        return r;
    }
    MonoObject* exception = nullptr;
    r.result = mono_runtime_invoke(method, self, args, &exception);
    if (exception)
    {
        r.threw = true;
        r.result = nullptr;
        MonoClass* klass = mono_object_get_class(exception);
        r.exceptionClass = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
        MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
        r.message = ToStd(mono_property_get_value(property, exception, nullptr, nullptr));
    }
    return r;
}

int ValueFieldOffset(const char* className, const char* field)
{
    MonoClass* klass = mono_class_from_name(EngineImage(), "TolvuEngine", className);
    MonoClassField* f = klass ? mono_class_get_field_from_name(klass, field) : nullptr;
    if (!f)
        return -1;
    // Field offsets of a value type count the object header that its boxed form has.
    return int(mono_field_get_offset(f)) - int(sizeof(MonoObject));
}

int ValueSize(const char* className)
{
    MonoClass* klass = mono_class_from_name(EngineImage(), "TolvuEngine", className);
    return klass ? mono_class_value_size(klass, nullptr) : -1;
}

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (!listing && !StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR))
    {
        fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

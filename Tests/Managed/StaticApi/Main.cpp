// The static scripting API tests share one script runtime per process (it cannot be restarted).
#include "Common/ManagedTestSupport.h"
#include "StaticApiSupport.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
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
        RegisterEngineClasses();
        EXPECT_TRUE(LoadScriptingAPI(TOLVU_MANAGED_DIR, "staticapi"));
        return static_cast<MonoManager*>(GetGlobalManagerTable().m_Managers[kMonoManagerIndex]);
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
    static MonoImage* image = (EngineImage(), OpenAssemblyImage(TOLVU_STATIC_API_TEST_ASSEMBLY));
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
    return managedString ? ManagedText(managedString) : std::string();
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
        r.exceptionClass = ExceptionClassName(exception);
        r.message = ExceptionMessage(exception);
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
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .engineClasses = false});
}

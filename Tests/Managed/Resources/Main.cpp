// The resource tests share one script runtime per process (it cannot be restarted).
#include "Common/ManagedTestSupport.h"
#include "ResourcesTestSupport.h"

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>

MonoClass* EngineClass(const char* name)
{
    // Only the engine image and the TolvuEngine namespace are searched. A miss is recorded as a
    // failure but does not stop the test, so callers still get the null back and have to cope with
    // it.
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

MonoMethod* FindMethod(const char* className, const char* method, std::initializer_list<const char*> types)
{
    return MethodWithParameters(EngineClass(className), method, types);
}

Invoked Invoke(MonoMethod* method, void* self, std::initializer_list<void*> arguments)
{
    Invoked r;
    // A failed lookup becomes exception text, so a caller that expects an empty exception fails
    // with "no method" and Mono is not called with a null method.
    if (!method)
    {
        r.exception = "no method";
        return r;
    }
    // Mono takes an object argument as the object pointer itself and a value argument as the
    // address of the value.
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
    return RunManagedTests(argc, argv,
                           {.managedFolder = TOLVU_MANAGED_DIR, .tag = "resources", .afterTests = StopPreloadManager});
}

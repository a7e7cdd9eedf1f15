// The managed math tests share one script runtime per process (it cannot be restarted).
#include "Common/ManagedTestSupport.h"
#include "ManagedMathSupport.h"

#include <gtest/gtest.h>

#include <string>

// Looks up managed methods by name, runs them and turns what goes wrong into test failures. A
// method found by EngineMethod goes to Invoke, which reports a thrown exception and answers null;
// ExpectTableHolds finds its method in the test image, runs it through Invoke and judges the
// returned text.
MonoImage* EngineImage()
{
    return OpenAssemblyImage(TOLVU_MANAGED_DIR "/TolvuEngine.dll");
}

MonoImage* MathTestImage()
{
    return OpenAssemblyImage(TOLVU_MATH_TEST_ASSEMBLY);
}

MonoMethod* EngineMethod(const char* className, const char* method, int parameterCount)
{
    MonoImage* image = EngineImage();
    MonoClass* klass = image ? mono_class_from_name(image, "TolvuEngine", className) : nullptr;
    // A null image or class carries on as null, so the one expectation below reports a failure at
    // any of the three lookups.
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, parameterCount) : nullptr;
    EXPECT_NE(found, nullptr) << className << "." << method << "/" << parameterCount;
    return found;
}

MonoObject* Invoke(MonoMethod* method, void* self, void** args)
{
    // EngineMethod has already failed the test for a missing method.
    if (!method)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, self, args, &exception);
    if (exception)
    {
        MonoString* text = mono_object_to_string(exception, nullptr);
        char* utf8 = text ? mono_string_to_utf8(text) : nullptr;
        ADD_FAILURE() << mono_method_get_name(method) << " threw " << (utf8 ? utf8 : "");
        mono_free(utf8);
        return nullptr;
    }
    return result;
}

void ExpectTableHolds(const char* tableClass, const char* name)
{
    std::string method = std::string(name) + "_";
    MonoImage* image = MathTestImage();
    ASSERT_NE(image, nullptr) << "the test assembly did not load";
    MonoClass* klass = mono_class_from_name(image, "TolvuMathTests", tableClass);
    MonoMethod* table = klass ? mono_class_get_method_from_name(klass, method.c_str(), 0) : nullptr;
    ASSERT_NE(table, nullptr) << tableClass << "." << method;
    MonoObject* result = Invoke(table, nullptr, nullptr);
    ASSERT_NE(result, nullptr);
    char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
    std::string report = text;
    mono_free(text);
    std::string summary = report.substr(0, report.find('\n'));
    // With 12 passes and 10 failures this text is absent, because ", 10" does not match ", 0".
    EXPECT_NE(summary.find(" passed, 0 failed"), std::string::npos) << report;
    // Searching back from position 0 tests only the start, so "10 passed" is accepted and "0
    // passed" is not.
    EXPECT_NE(summary.rfind("0 passed", 0), 0u) << "no case ran";
}

int main(int argc, char** argv)
{
    return RunManagedTests(argc, argv, {.managedFolder = TOLVU_MANAGED_DIR, .engineClasses = false});
}

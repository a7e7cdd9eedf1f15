// The managed math tests share one script runtime per process (it cannot be restarted).
#include "ManagedMathSupport.h"

#include "Runtime/Mono/MonoRuntime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

MonoImage* EngineImage()
{
    static MonoImage* image = [] {
        MonoAssembly* assembly =
            mono_domain_assembly_open(mono_domain_get(), TOLVU_MANAGED_DIR "/TolvuEngine.dll");
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    return image;
}

MonoImage* MathTestImage()
{
    static MonoImage* image = [] {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_MATH_TEST_ASSEMBLY);
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    return image;
}

MonoMethod* EngineMethod(const char* className, const char* method, int parameterCount)
{
    MonoImage* image = EngineImage();
    MonoClass* klass = image ? mono_class_from_name(image, "TolvuEngine", className) : nullptr;
    MonoMethod* found = klass ? mono_class_get_method_from_name(klass, method, parameterCount) : nullptr;
    EXPECT_NE(found, nullptr) << className << "." << method << "/" << parameterCount;
    return found;
}

MonoObject* Invoke(MonoMethod* method, void* self, void** args)
{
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
    EXPECT_NE(summary.find(" passed, 0 failed"), std::string::npos) << report;
    EXPECT_NE(summary.rfind("0 passed", 0), 0u) << "no case ran";
}

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    // The runtime as the player starts it: float expressions evaluated in double.
    if (!listing && !StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR))
    {
        fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}

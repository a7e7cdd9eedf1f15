// Compiling script methods ahead: which methods are, and that doing so runs no static
// initializer and leaves their results as they are.
#include "MonoTestSupport.h"
#include "Runtime/Mono/ScriptCompileAhead.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
MonoImage* CompileAheadImage()
{
    static MonoImage* image = [] {
        MonoAssembly* assembly =
            mono_domain_assembly_open(mono_domain_get(), TestManagedPath("CompileAheadTests.dll").c_str());
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    return image;
}

MonoClass* Class(const char* name)
{
    return mono_class_from_name(CompileAheadImage(), "TolvuCompileAhead", name);
}

std::string InitializersRun()
{
    MonoClass* trace = Class("Trace");
    MonoClassField* field = mono_class_get_field_from_name(trace, "ran");
    MonoString* ran = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), trace), field, &ran);
    if (!ran)
        return "";
    char* text = mono_string_to_utf8(ran);
    std::string result = text;
    mono_free(text);
    return result;
}

MonoObject* Invoke(MonoObject* target, const char* method, int count, void** args)
{
    MonoMethod* m = mono_class_get_method_from_name(mono_object_get_class(target), method, count);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, target, args, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}
} // namespace

TEST(ScriptCompileAhead, OnlyMethodsThatRunNoStaticInitializerBeforeItsTimeAreCompiledAheadWithTheSameResults)
{
    ASSERT_NE(CompileAheadImage(), nullptr);
    // Every method of the assembly, by class and name: whether it may be compiled ahead.
    const std::map<std::string, bool> expected = {
        {"Trace:Mark", true},
        {"WithInitializer:M", false},          // its class has an initializer
        {"WithInitializer:.ctor", false},
        {"WithInitializer:.cctor", false},
        {"WithStaticConstructor:M", false},    // likewise, written as a constructor
        {"WithStaticConstructor:.ctor", false},
        {"WithStaticConstructor:.cctor", false},
        {"ReadInitializer:.ctor", false},
        {"ReadInitializer:.cctor", false},
        {"AddressedInitializer:.ctor", false},
        {"AddressedInitializer:.cctor", false},
        {"WrittenInitializer:.ctor", false},
        {"WrittenInitializer:.cctor", false},
        {"CalledInitializer:Get", false},
        {"CalledInitializer:.ctor", false},
        {"CalledInitializer:.cctor", false},
        {"LateInitializer:.ctor", false},
        {"LateInitializer:.cctor", false},
        {"Plain:Sum", true},
        {"Plain:Literal", true},
        {"Plain:ReadsPlainStatic", true},      // a static field of a class without initializer
        {"Plain:ReadsInitialized", false},     // ldsfld of a class with one
        {"Plain:AddressesInitialized", false}, // ldsflda
        {"Plain:WritesInitialized", false},    // stsfld
        {"Plain:CallsInitialized", true},      // a call runs the initializer only when it is made
        {"Plain:Identity", false},             // generic
        {"Plain:Bump", true},
        {"Plain:PastEveryOperand", false},     // the access after a switch and wide operands
        {"Plain:EveryOperand", true},
        {"Plain:.ctor", true},
        {"Callback:.ctor", false},             // provided by the runtime
        {"Callback:Invoke", false},
        {"Callback:BeginInvoke", false},
        {"Callback:EndInvoke", false},
        {"Shape:Corners", false},              // abstract
        {"Shape:.ctor", true},
        {"Box`1:Get", false},                  // of a generic type
        {"Box`1:.ctor", false},
    };
    std::map<std::string, bool> found;
    size_t compilable = 0;
    const int types = mono_image_get_table_rows(CompileAheadImage(), MONO_TABLE_TYPEDEF);
    for (int row = 2; row <= types; ++row)
    {
        MonoClass* klass = mono_class_get(CompileAheadImage(), MONO_TOKEN_TYPE_DEF | uint32_t(row));
        ASSERT_NE(klass, nullptr);
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            const std::string name = std::string(mono_class_get_name(klass)) + ":" + mono_method_get_name(method);
            found[name] = CanCompileMethodAhead(method);
            compilable += found[name];
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(CanCompileMethodAhead(nullptr));

    EXPECT_EQ(CompileImageAhead(CompileAheadImage()), compilable);
    EXPECT_EQ(CompileImageAhead(nullptr), 0u);
    EXPECT_EQ(InitializersRun(), "") << "compiling ahead ran static initializers";

    // The methods compiled ahead give what their source says.
    MonoObject* plain = mono_object_new(mono_domain_get(), Class("Plain"));
    mono_runtime_object_init(plain);
    int a = 40, b = 2;
    void* sumArgs[] = {&a, &b};
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(Invoke(plain, "Sum", 2, sumArgs))), 42);
    char* literal = mono_string_to_utf8(reinterpret_cast<MonoString*>(Invoke(plain, "Literal", 0, nullptr)));
    EXPECT_STREQ(literal, "compiled ahead");
    mono_free(literal);
    struct Case
    {
        int k;
        int64_t l;
        double result;
    };
    // d starts at 1.5 and takes the case's branch; k = 0 runs no loop.
    const Case cases[] = {{0, 9, 1.5 + 2.25}, {-1, 0, -1.5}};
    for (const Case& c : cases)
    {
        int k = c.k;
        int64_t l = c.l;
        void* args[] = {&k, &l, nullptr};
        EXPECT_EQ(*static_cast<double*>(mono_object_unbox(Invoke(plain, "EveryOperand", 3, args))), c.result) << c.k;
    }
    EXPECT_EQ(InitializersRun(), "");

    // Called, the methods left to their first call run the initializers then, as before.
    Invoke(plain, "ReadsInitialized", 0, nullptr);
    Invoke(plain, "CallsInitialized", 0, nullptr);
    EXPECT_EQ(InitializersRun(), "ReadInitializer;CalledInitializer;");
}

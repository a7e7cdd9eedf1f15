/*
 * Checks that strings, arrays, types and boxed values keep their content when they cross between
 * native and managed code. Typically a helper builds a managed object, InvokeProbe hands it to a
 * managed probe method, and the probe's answer is compared with the native original, so both sides
 * have to agree. In the argument arrays, references go in as they are and plain values by address.
 * The large-array and thread tests also force collections, to show that referenced objects survive
 * them.
 */
#include "MonoTestSupport.h"

#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <vector>

namespace
{
// Gets a managed string of count units with a NUL at index nulAt; callers pass -1 for a string
// without one. Both integers are passed by address and only need to live until the call returns.
MonoString* AsciiWithNul(int count, int nulAt)
{
    void* args[] = {&count, &nulAt};
    return reinterpret_cast<MonoString*>(InvokeProbe("AsciiWithNul", 2, args));
}
}

TEST(ManagedStrings, AsciiAndNonAsciiBothWays)
{
    struct Case
    {
        // In the last entry the literal is split before the "e", because a hex escape takes in
        // every hex digit that follows and would swallow that letter.
        const char* utf8;
        // Counts UTF-16 units, not bytes or characters: the last string has ten units up to its
        // final space, and the four-byte character adds a surrogate pair, which makes 12.
        int units;
    } cases[] = {
        {"", 0},
        {"Player", 6},
        {"Gr\xc3\xbc\xc3\x9f" "e \xce\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", 12}, // two-, three- and four-byte forms
    };
    for (const Case& c : cases)
    {
        MonoString* managed = NewManagedStringFromUtf8(c.utf8);
        void* args[] = {managed};
        EXPECT_EQ(Unbox<int>(InvokeProbe("Length", 1, args)), c.units) << c.utf8;
        MonoString* back = reinterpret_cast<MonoString*>(InvokeProbe("Identity", 1, args));
        EXPECT_EQ(ManagedStringToStdString(back), c.utf8);
        EXPECT_EQ(ManagedStringToStdString(NewManagedStringFromStdString(c.utf8)), c.utf8);
    }
    // The probe builds the same text as the last table entry, so the two must be changed together.
    MonoString* fromManaged = reinterpret_cast<MonoString*>(InvokeProbe("NonAscii", 0, nullptr));
    EXPECT_EQ(ManagedStringToStdString(fromManaged), cases[2].utf8);
    EXPECT_EQ(ManagedStringToStdString(fromManaged), ManagedStringToStdStringSlow(fromManaged));
}

TEST(ManagedStrings, NullGivesEmptyOnBothSides)
{
    MonoString* empty = NewManagedStringFromUtf8(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(mono_string_length(empty), 0);
    EXPECT_EQ(ManagedStringToStdString(nullptr), "");
    // This is one argument that is null, not an absent argument list.
    void* args[] = {nullptr};
    // The probe answers -1 for null, which tells it apart from the 0 of an empty string.
    EXPECT_EQ(Unbox<int>(InvokeProbe("Length", 1, args)), -1);
}

// Both the narrowing path (at most 256 ASCII units) and the general one keep every unit, an
// embedded NUL included, so that no string is cut short on its way in.
TEST(ManagedStrings, EmbeddedNulsSurviveBothPathsIn)
{
    // 256 is the last length that the narrowing path takes and 257 the first that goes to the
    // general one.
    for (int count : {256, 257})
    {
        SCOPED_TRACE(count);
        const std::string text = ManagedStringToStdString(AsciiWithNul(count, 10));
        // A conversion that stopped at the NUL would give a size of 10 here.
        ASSERT_EQ(text.size(), size_t(count));
        EXPECT_EQ(text[10], '\0');
        EXPECT_EQ(text.substr(0, 3), "abc");
        EXPECT_EQ(text, ManagedStringToStdStringSlow(AsciiWithNul(count, 10)));
    }
    std::string long257 = ManagedStringToStdString(AsciiWithNul(257, -1));
    EXPECT_EQ(long257.size(), 257u);
    EXPECT_EQ(long257, ManagedStringToStdStringSlow(AsciiWithNul(257, -1)));
    // A non-ASCII string with a NUL takes the general path.
    const std::string mixed("\xce\xa9\0x", 4);
    // The four bytes are a two-byte letter, a NUL and an "x"; losing anything after the NUL would
    // leave only the first two.
    EXPECT_EQ(ManagedStringToStdString(NewManagedStringFromStdString(mixed)), mixed);
}

// Out, every byte reaches the managed string too; bytes that are not UTF-8 are read up to the
// first NUL by the runtime's lenient decoder.
TEST(ManagedStrings, BytesAndStdStringsKeepTheirNuls)
{
    // There is no terminator, so the helper has to rely on the count it is given.
    const char bytes[] = {'a', 'b', '\0', 'c'};
    MonoString* fromBytes = NewManagedStringFromBytes(bytes, 4);
    EXPECT_EQ(mono_string_length(fromBytes), 4);
    EXPECT_EQ(ManagedStringToStdString(fromBytes), std::string(bytes, 4));
    // The count of 3 covers the two-byte letter and "x", so "yz" must not be read although it
    // follows in memory.
    EXPECT_EQ(ManagedStringToStdString(NewManagedStringFromBytes("\xce\xa9xyz", 3)), "\xce\xa9x");
    EXPECT_EQ(mono_string_length(NewManagedStringFromBytes(nullptr, 0)), 0);
    EXPECT_EQ(ManagedStringToStdString(NewManagedStringFromStdString(std::string("ab\0cd", 5))), std::string("ab\0cd", 5));
}

TEST(ManagedArrays, ValueTypes)
{
    const int ints[] = {1, 2, 3, 40};
    MonoArray* array = CreateManagedArrayCopy(ints, 4, mono_get_int32_class());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(GetManagedArrayLength(array), 4);
    void* args[] = {array};
    EXPECT_EQ(Unbox<int>(InvokeProbe("SumInts", 1, args)), 46);

    MonoClass* vector = mono_class_from_name(TestImage(), "TolvuTests", "Vector");
    ASSERT_NE(vector, nullptr);
    // Twelve bytes are three packed floats, which is what lets a plain run of native floats be
    // copied in as vectors.
    EXPECT_EQ(mono_class_array_element_size(vector), 12);
    const float vectors[] = {1, 2, 3, 4, 5, 6};
    // The count is in elements, not floats: six floats make two vectors.
    MonoArray* vectorArray = CreateManagedArrayCopy(vectors, 2, vector);
    EXPECT_EQ(GetManagedArrayLength(vectorArray), 2);
    EXPECT_EQ(GetManagedArrayData<float>(vectorArray)[5], 6.0f);
    void* vectorArgs[] = {vectorArray};
    // The components count 1, 10 and 100 times, so 1, 2, 3 gives 321 and 4, 5, 6 gives 654;
    // swapped components would change the sum.
    EXPECT_EQ(Unbox<float>(InvokeProbe("SumVectors", 1, vectorArgs)), 321.0f + 654.0f);
}

TEST(ManagedArrays, EngineObjectReferences)
{
    MonoClass* objectClass = mono_class_from_name(EngineImage(), "TolvuEngine", "Object");
    ASSERT_NE(objectClass, nullptr);
    MonoObject* objects[] = {mono_object_new(mono_domain_get(), objectClass), nullptr,
                             mono_object_new(mono_domain_get(), objectClass)};
    MonoArray* array = CreateManagedArrayCopy(objects, 3, objectClass);
    EXPECT_EQ(mono_class_array_element_size(objectClass), int(sizeof(void*)));
    EXPECT_EQ(GetManagedArrayLength(array), 3);
    // The array holds the same references as the source, not copies of the objects.
    EXPECT_EQ(GetManagedArrayData<MonoObject*>(array)[2], objects[2]);
    void* args[] = {array, objects[0]};
    // The null in the middle keeps its slot in the array but is not counted.
    EXPECT_EQ(Unbox<int>(InvokeProbe("CountObjects", 2, args)), 2);
}

TEST(ManagedArrays, NullSourceGivesAnEmptyArrayOfTheClass)
{
    // The count of 5 is ignored when there is no source to copy from.
    MonoArray* array = CreateManagedArrayCopy(nullptr, 5, mono_get_int32_class());
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(GetManagedArrayLength(array), 0);
    EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array))),
              mono_get_int32_class());
    EXPECT_EQ(GetManagedArrayLengthOrZero(nullptr), 0);
    EXPECT_EQ(GetManagedArrayLengthOrZero(array), 0);
}

// Large arrays of plain values skip the runtime's zeroing: they must still be whole arrays of
// their class, kept while referenced and freed by the collector when not.
TEST(ManagedArrays, LargeCopiesOfPlainValuesAreArraysTheCollectorKeepsAndFrees)
{
    MonoClass* vector = mono_class_from_name(TestImage(), "TolvuTests", "Vector");
    ASSERT_NE(vector, nullptr);
    const int kCount = 10000;
    std::vector<float> values(size_t(kCount) * 3);
    float expected = 0;
    for (int i = 0; i < kCount; ++i)
    {
        values[size_t(i) * 3] = float(i % 7);
        values[size_t(i) * 3 + 1] = 1;
        // Each vector is (i % 7, 1, 0), which the probe's weights turn into i % 7 + 10. The total
        // of 129994 stays below 2^24, so the float sum is exact.
        expected += float(i % 7) + 10;
    }
    MonoArray* kept = CreateManagedArrayCopy(values.data(), kCount, vector);
    ASSERT_NE(kept, nullptr);
    // The handle keeps the array alive through the collections below. It does not pin it, so the
    // later pointer comparison also shows that the array was not moved.
    const uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(kept), false);
    void* describeArgs[] = {kept};
    EXPECT_EQ(ManagedStringToStdString(reinterpret_cast<MonoString*>(InvokeProbe("DescribeArray", 1, describeArgs))),
              "TolvuTests.Vector[] 1 10000");

    // 240 MB of arrays nobody keeps: the heap stays far below that.
    CollectAllGarbage();
    // Measured straight after a collection, so that garbage from earlier work does not blur the
    // difference.
    const int64_t before = GetManagedHeapUsedSize();
    for (int i = 0; i < 2000; ++i)
        ASSERT_NE(CreateManagedArrayCopy(values.data(), kCount, vector), nullptr);
    CollectAllGarbage();
    // The limit of 64 MB leaves room for some arrays not yet freed, yet is far below the 240 MB
    // allocated.
    EXPECT_LT(GetManagedHeapUsedSize() - before, int64_t(64) << 20);

    MonoArray* same = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(handle));
    ASSERT_EQ(same, kept);
    EXPECT_EQ(GetManagedArrayLength(same), kCount);
    void* sumArgs[] = {same};
    EXPECT_EQ(Unbox<float>(InvokeProbe("SumVectors", 1, sumArgs)), expected);
    mono_gchandle_free(handle);

    const std::vector<int> ints(5000, 3);
    MonoArray* intArray = CreateManagedArrayCopy(ints.data(), 5000, mono_get_int32_class());
    void* intArgs[] = {intArray};
    EXPECT_EQ(Unbox<int>(InvokeProbe("SumInts", 1, intArgs)), 15000);
}

// Only arrays whose elements hold no managed reference may be made of memory the collector
// does not scan.
TEST(ManagedArrays, PlainValuesAreValueTypesWithoutReferencesAtAnyDepth)
{
    auto testClass = [](const char* name) { return mono_class_from_name(TestImage(), "TolvuTests", name); };
    struct Case
    {
        MonoClass* klass;
        bool plain;
    } cases[] = {
        {mono_get_int32_class(), true},
        {mono_get_double_class(), true},
        {mono_get_intptr_class(), true},
        {mono_class_from_name(mono_get_corlib(), "System", "DayOfWeek"), true},
        {testClass("Vector"), true},
        {testClass("PlainRecord"), true},
        {testClass("HoldingRecord"), false},
        {testClass("NestedHoldingRecord"), false},
        {mono_get_string_class(), false},
        {mono_get_object_class(), false},
        {mono_class_from_name(EngineImage(), "TolvuEngine", "Object"), false},
        {nullptr, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        // Only the last entry is meant to be null. Without this check a class name that was not
        // found would also give null and pass as "not plain".
        if (i + 1 < std::size(cases))
            ASSERT_NE(cases[i].klass, nullptr);
        EXPECT_EQ(IsPlainValueElementClass(cases[i].klass), cases[i].plain);
    }
    // A large array of records holding references is still made, zeroed, by the runtime.
    MonoArray* holding = NewManagedArrayToFill(testClass("HoldingRecord"), 1000);
    ASSERT_NE(holding, nullptr);
    EXPECT_EQ(GetManagedArrayLength(holding), 1000);
    // Each record spans two pointer-sized slots, so index 1999 is the last slot of the last
    // record. It must be null, as the collector would follow any leftover value there.
    EXPECT_EQ(GetManagedArrayData<MonoObject*>(holding)[2 * 999 + 1], nullptr);
}

TEST(ManagedTypes, ReflectionTypeAndBoxedBooleans)
{
    MonoReflectionType* type = reinterpret_cast<MonoReflectionType*>(InvokeProbe("TypeOfObject", 0, nullptr));
    MonoClass* klass = ReflectionTypeToClass(type);
    ASSERT_NE(klass, nullptr);
    EXPECT_STREQ(mono_class_get_name(klass), "Object");
    EXPECT_STREQ(mono_class_get_namespace(klass), "TolvuEngine");
    EXPECT_EQ(ReflectionTypeToClass(nullptr), nullptr);

    int one = 1;
    MonoBoolean byteTrue = 1, byteFalse = 0;
    // An integer 1 is not accepted as true: the boxed object has to be of the boolean class.
    EXPECT_FALSE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)));
    EXPECT_TRUE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &byteTrue)));
    EXPECT_FALSE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &byteFalse)));
    EXPECT_FALSE(IsBoxedTrue(nullptr));
    EXPECT_EQ(GetCompiledMethodCode(mono_domain_get(), nullptr), nullptr);
}

// Managed float arithmetic runs in double precision: 2^24 + 1 is exact in a double and
// not in a float, so the probe gives 1 only when the sum is not rounded to float.
TEST(ManagedFloatPrecision, WholeExpressionsRunInDoublePrecision)
{
    float big = 16777216.0f, one = 1.0f;
    void* args[] = {&big, &one};
    EXPECT_EQ(Unbox<float>(InvokeProbe("PrecisionProbe", 2, args)), 1.0f);
    // Storing to a volatile float forces the rounding to single precision, where 16777217 has no
    // exact form and becomes 16777216.
    volatile float narrowed = big + one;
    EXPECT_EQ(narrowed - big, 0.0f); // the same sum rounded to float loses the 1
}

// A thread of the engine's own attaches before it touches managed objects.
TEST(ManagedStrings, AnAttachedThreadMakesAndReadsStrings)
{
    // The results live outside the thread and are read only after join, so they need no lock.
    std::string seen;
    int length = 0;
    std::thread worker([&] {
        MonoThread* attached = AttachThreadToScriptRuntime();
        // A failed assertion here leaves only the lambda; the checks after join then fail as well.
        ASSERT_NE(attached, nullptr);
        MonoString* text = NewManagedStringFromUtf8("from the loading thread \xce\xa9");
        // At this point only this thread's local refers to the string, so the collector must know
        // the thread's stack to keep it.
        CollectAllGarbage();
        seen = ManagedStringToStdString(text);
        void* args[] = {text};
        length = Unbox<int>(InvokeProbe("Length", 1, args));
        // Detaching comes last, once no managed object is used any more; the text has already been
        // copied into a native string.
        DetachThreadFromScriptRuntime(attached);
    });
    worker.join();
    EXPECT_EQ(seen, "from the loading thread \xce\xa9");
    // 24 ASCII characters and one two-byte letter make 25 units, although the text is 26 bytes
    // long.
    EXPECT_EQ(length, 25);
}

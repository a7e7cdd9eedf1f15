// The helpers of the graphics binding files: shader property names by their two paths, the
// array conversions of class instances, the casts by class, and the declarations of Camera
// and Screen held against their rows.
#include "GraphicsScriptSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoInternalCallCheck.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// The length is passed on its own, so a NUL inside the text survives into the managed string. Each
// call makes a new string object, which the tests use to look up one text through two objects.
MonoString* Utf16String(const std::u16string& text)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(text.data()),
                                 int32_t(text.size()));
}

// --- Rows of the test assembly's own calls ---------------------------------------------------

std::vector<int> g_Converted;

// The field is looked up once, on the first call, and kept for the process; both converters below
// go through it.
MonoClassField* ValueField()
{
    static MonoClassField* field = mono_class_get_field_from_name(
        AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "Item"), "value");
    return field;
}

void ItemFromManaged(MonoObject* from, int& to)
{
    mono_field_get_value(from, ValueField(), &to);
    // The record lives outside the vector being built, so a test can still see which elements were
    // converted when a null further on ends the call with an exception.
    g_Converted.push_back(to);
}

void ItemToManaged(const int& from, MonoObject* to)
{
    // mono_field_set_value takes a non-const pointer to the value, hence the local copy.
    int value = from;
    mono_field_set_value(to, ValueField(), &value);
}

void Probes_ConvertItems(MonoArray* items)
{
    // Clearing comes before the conversion, so a null or empty array leaves the record empty
    // instead of showing the previous call's values.
    g_Converted.clear();
    std::vector<int> values;
    if (!ManagedArrayToNativeVector<int>(items, values, ItemFromManaged))
        return;
    EXPECT_EQ(values, g_Converted);
}

MonoArray* Probes_MakeItems(int count)
{
    // The values run from 1 to count, so a swapped or skipped element shows in the result; a count
    // of 0 gives an empty vector.
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i + 1);
    return NativeVectorToManagedArray<int>(values, AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "Item"),
                                           ItemToManaged);
}

const InternalCallEntry kProbeRows[] = {
    TOLVU_BINDING_TYPE("TolvuGraphicsTests.Probes", "public static partial class Probes"),
    TOLVU_INTERNAL_CALL("ConvertItems", "public static extern void ConvertItems(Item[] items)", Probes_ConvertItems),
    TOLVU_INTERNAL_CALL("MakeItems", "public static extern Item[] MakeItems(int count)", Probes_MakeItems),
};
// The row count comes from the array's size, so rows added above are registered without another
// edit.
const BindingTable kProbeTable = {"GraphicsProbes", kProbeRows, sizeof(kProbeRows) / sizeof(kProbeRows[0])};

void RegisterProbeRows()
{
    // The static's initialiser runs once per process. Each test that needs the rows can therefore
    // call this itself, in whatever order or selection the tests run, and the table is registered
    // a single time.
    static bool registered = [] {
        RegisterBindingTable(kProbeTable);
        return true;
    }();
    (void)registered;
}

MonoObject* Items(int count, int nullAt)
{
    // Mono takes value-type arguments by address, so both ints must stay alive until the call
    // returns.
    void* args[] = {&count, &nullAt};
    return CallProbe("Items", 2, args);
}
} // namespace

// 255 units below 128 go on the stack; 256, or one unit of 128 or above, through the runtime's
// conversion; either way a text has one ID, the one the shaders intern it as.
TEST(PropertyNames, TakeTheirTwoPathsAndGiveOneIDPerText)
{
    struct Name
    {
        const char* what;
        std::u16string text;
        std::string utf8;
        bool stack;
    };
    // The first two rows sit on either side of the limit: 254 + 1 = 255 units and 255 + 1 = 256.
    // The fourth has the lowest unit that is not ASCII, 128, which becomes the two bytes C2 80 in
    // UTF-8.
    const Name names[] = {
        {"255 ASCII", std::u16string(254, u'a') + u'X', std::string(254, 'a') + 'X', true},
        {"256 ASCII", std::u16string(255, u'a') + u'Y', std::string(255, 'a') + 'Y', false},
        {"non-ASCII", u"_Farbe\u00e9", "_Farbe\xc3\xa9", false},
        {"one unit of 128", std::u16string(u"_Tint") + char16_t(128), "_Tint\xc2\x80", false},
        {"short", u"_MainTex", "_MainTex", true},
        {"empty", u"", "", true},
    };
    std::set<int> ids;
    for (const Name& name : names)
    {
        SCOPED_TRACE(name.what);
        // The flag starts as the opposite of the expected answer, so a conversion that never
        // writes it fails the check.
        bool stack = !name.stack;
        const FastPropertyName first = ManagedStringToPropertyName(Utf16String(name.text), &stack);
        EXPECT_EQ(stack, name.stack);
        const FastPropertyName again = ManagedStringToPropertyName(Utf16String(name.text));
        EXPECT_EQ(first.index, again.index);
        EXPECT_EQ(first.index, FastPropertyName::Intern(name.utf8.c_str()));
        EXPECT_EQ(std::string(first.GetName()), name.utf8);
        ids.insert(first.index);
    }
    // As many IDs as names: no two texts share one, which a long name cut short or a badly
    // converted unit could cause.
    EXPECT_EQ(ids.size(), std::size(names));
    // A null string counts as the empty name and takes the stack path; the flag starts false so
    // that the true must come from the call.
    bool stack = false;
    EXPECT_EQ(ManagedStringToPropertyName(nullptr, &stack).index, FastPropertyName::Intern(""));
    EXPECT_TRUE(stack);
}

// The per-thread memory of converted names answers a string by its text: the same text in
// another string, a string rewritten in place and a name past its length all get their own ID.
TEST(PropertyNames, TheRememberedNamesAnswerByText)
{
    // The runs of 32 and 33 letters differ in length alone, so an answer based on the first 32
    // units would confuse them.
    const std::u16string texts[] = {u"_Color", u"_Colour", std::u16string(32, u'c'), std::u16string(33, u'c'), u""};
    for (const std::u16string& text : texts)
    {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        MonoString* name = Utf16String(text);
        const int expected = ManagedStringToPropertyName(name).index;
        // The first lookup may convert, the second repeats it with the same object, and the third
        // brings the same text in another object; all must agree with the uncached conversion.
        EXPECT_EQ(CachedPropertyName(name).index, expected);
        EXPECT_EQ(CachedPropertyName(name).index, expected);
        EXPECT_EQ(CachedPropertyName(Utf16String(text)).index, expected);
    }
    MonoString* name = Utf16String(u"_Alpha");
    const int alpha = CachedPropertyName(name).index;
    // This writes into the string's own characters, turning "_Alpha" into "_Blpha" at the same
    // address and length. A memory keyed by the object would still answer the old ID.
    mono_string_chars(name)[1] = u'B';
    EXPECT_EQ(CachedPropertyName(name).index, FastPropertyName::Intern("_Blpha"));
    EXPECT_NE(CachedPropertyName(name).index, alpha);
    EXPECT_EQ(CachedPropertyName(nullptr).index, FastPropertyName::Intern(""));

    // A hit answers the remembered ID; a text holding a NUL is converted but never remembered,
    // since a hit skips the NUL check.
    FastPropertyName hit;
    EXPECT_TRUE(CachedPropertyNameHit(name, hit));
    EXPECT_EQ(hit.index, FastPropertyName::Intern("_Blpha"));
    // The explicit length of 4 keeps the NUL and the b; without it the text would end after "_A".
    MonoString* withNul = Utf16String(std::u16string(u"_A\0b", 4));
    CachedPropertyName(withNul);
    EXPECT_FALSE(CachedPropertyNameHit(withNul, hit));
    EXPECT_FALSE(CachedPropertyNameHit(Utf16String(std::u16string(40, u'c')), hit));
}

// The elements before a null are converted, then NullReferenceException is raised there.
TEST(ManagedArrays, ANullElementRaisesAfterTheElementsBeforeIt)
{
    RegisterProbeRows();
    // The null stands first, in the middle, last, and with -1 nowhere.
    for (int nullAt : {0, 2, 4, -1})
    {
        SCOPED_TRACE(nullAt);
        void* args[] = {Items(5, nullAt)};
        MonoObject* thrown = CallProbe("TryConvertItems", 1, args);
        std::vector<int> before;
        // With nullAt 2 the expected record is {1, 2}; with 0 it is empty; with -1 it is all five
        // values.
        for (int i = 0; i < (nullAt < 0 ? 5 : nullAt); ++i)
            before.push_back(i + 1);
        EXPECT_EQ(g_Converted, before);
        if (nullAt < 0)
            EXPECT_EQ(thrown, nullptr);
        else
        {
            EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
            EXPECT_EQ(ExceptionMessage(thrown), "");
        }
    }
    // A null array is empty.
    void* none[] = {nullptr};
    EXPECT_EQ(CallProbe("TryConvertItems", 1, none), nullptr);
    // The run with -1 left five values in the record, so finding it empty shows that this call
    // reached the conversion and cleared it.
    EXPECT_TRUE(g_Converted.empty());
}

TEST(ManagedArrays, NativeVectorsBecomeNewInstancesFilledByTheConverter)
{
    RegisterProbeRows();
    int count = 4;
    void* args[] = {&count};
    // 1234 is the made values 1, 2, 3, 4 read as digits, so their order counts too; a plain sum
    // would be 10.
    EXPECT_EQ(Unboxed<int>(CallProbe("SumOfMadeItems", 1, args)), 1234);
    // args holds the address of count, so the next call sees the new value without the array being
    // rebuilt.
    count = 0;
    EXPECT_EQ(Unboxed<int>(CallProbe("SumOfMadeItems", 1, args)), 0);
}

TEST(ClassCasts, GiveTheObjectOnlyForItsClassOrADerivedOne)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    Cubemap* cubemap = static_cast<Cubemap*>(Object::CreateByClassID(ClassID(Cubemap)));
    RenderTexture* renderTexture = static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture)));
    Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
    EXPECT_EQ(CastObjectToTexture(texture), texture);
    EXPECT_EQ(CastObjectToTexture(renderTexture), renderTexture);
    // A cube map passes as a Texture2D because its class derives from it; the next line shows that
    // the reverse does not hold.
    EXPECT_EQ(CastObjectToTexture2D(cubemap), cubemap);
    EXPECT_EQ(CastObjectToCubemap(texture), nullptr);
    EXPECT_EQ(CastObjectToCubemap(cubemap), cubemap);
    EXPECT_EQ(CastObjectToRenderTexture(texture), nullptr);
    EXPECT_EQ(CastObjectToShader(shader), shader);
    EXPECT_EQ(CastObjectToMaterial(shader), nullptr);
    EXPECT_EQ(CastObjectToCamera(texture), nullptr);
    EXPECT_EQ(CastObjectToMesh(texture), nullptr);
    EXPECT_EQ(CastObjectToLight(nullptr), nullptr);
    EXPECT_EQ(CastObjectToFlare(shader), nullptr);
    // The four pointers have different types, so the list's element type has to be spelled out.
    for (Object* object : std::initializer_list<Object*>{texture, cubemap, renderTexture, shader})
        DestroySingleObject(object);
}

// Every extern of the two classes in the staged scripting API has its row and matches it.
TEST(GraphicsDeclarations, CameraAndScreenMatchTheirRows)
{
    MonoImage* engine = GetMonoManager().GetEngineImage();
    ASSERT_NE(engine, nullptr);
    std::map<std::string, int> declared;
    std::set<std::string> names;
    for (const std::string& name : ListInternalCallMethods(engine))
    {
        const std::string owner = name.substr(0, name.find("::"));
        // A name listed more than once, as overloads would be, counts once.
        if ((owner == "TolvuEngine.Camera" || owner == "TolvuEngine.Screen") && names.insert(name).second)
            ++declared[owner];
    }
    // These totals are fixed: adding or removing an extern in either class means changing them.
    // They also keep the checks below from passing on an empty list.
    EXPECT_EQ(declared["TolvuEngine.Camera"], 68);
    EXPECT_EQ(declared["TolvuEngine.Screen"], 22);
    std::vector<InternalCallName> rows;
    for (const InternalCallName& row : ListInternalCalls(GetAllBindingTables()))
        if (names.count(row.name))
            rows.push_back(row);
    // A declaration without a row makes this smaller, a name with two rows makes it larger.
    EXPECT_EQ(rows.size(), names.size());
    for (const InternalCallMismatch& mismatch : CheckInternalCallSignatures({engine}, rows))
        ADD_FAILURE() << mismatch.name << ": " << mismatch.problem;
    const InternalCallCheck check = CheckInternalCalls({engine}, ListInternalCalls(GetAllBindingTables()));
    // The check covers the whole engine image, but only the names of these two classes are held to
    // having a body here.
    for (const std::string& name : check.withoutBody)
        EXPECT_TRUE(names.count(name) == 0) << "no body: " << name;
}

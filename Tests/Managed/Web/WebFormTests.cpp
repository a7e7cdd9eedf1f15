// Form bodies and escaping as scripts build them.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

MonoImage* WebEngineImage();

namespace
{
typedef std::vector<uint8_t> Bytes;

// A class that is not found fails the test with its name in the message, but EXPECT does not end
// the test, so the null still goes back to the caller.
MonoClass* Class(const char* name)
{
    MonoClass* klass = mono_class_from_name(WebEngineImage(), "TolvuEngine", name);
    EXPECT_NE(nullptr, klass) << name;
    return klass;
}

// The member with exactly these parameter type names.
MonoMethod* Method(const char* className, const char* method, std::initializer_list<const char*> types)
{
    return MethodWithParameters(Class(className), method, types);
}

// Self is null for a static method. Reference arguments go into the list as the object pointers
// themselves, which is how mono_runtime_invoke takes strings and arrays. A managed exception is
// caught in the out parameter and fails the test instead of passing through native frames.
MonoObject* CallManaged(MonoMethod* method, void* self, std::vector<void*> args)
{
    MonoObject* exception = nullptr;
    // Without arguments a plain null is passed, since data() of an empty vector need not be null.
    MonoObject* result = mono_runtime_invoke(method, self, args.empty() ? nullptr : args.data(), &exception);
    EXPECT_EQ(nullptr, exception);
    return result;
}

// Copies the bytes into a new managed array. Empty input gives an array of length zero, not null,
// so the managed side still sees a real object.
MonoArray* ToArray(const Bytes& bytes)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
    if (!bytes.empty())
        memcpy(mono_array_addr_with_size(array, 1, 0), bytes.data(), bytes.size());
    return array;
}

// Copies the contents out, so the result no longer depends on the managed array. A null reference
// and a zero-length array both come back as empty Bytes.
Bytes FromArray(MonoObject* object)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(object);
    if (!array)
        return {};
    const uint8_t* data = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(array, 1, 0));
    return Bytes(data, data + mono_array_length(array));
}

// A literal becomes a std::string first and so ends at its first zero byte; input that holds zeros
// has to be given as a byte list.
Bytes B(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A null string turns into the text "<null>", so a comparison fails readably; building a
// std::string from a null pointer would be undefined.
std::string FormText(MonoObject* string)
{
    char* utf8 = string ? mono_string_to_utf8(reinterpret_cast<MonoString*>(string)) : nullptr;
    std::string text = utf8 ? utf8 : "<null>";
    // The caller owns the buffer from mono_string_to_utf8. It is released after text has taken its
    // copy.
    mono_free(utf8);
    return text;
}

Bytes Transcode(const char* method, const Bytes& input)
{
    return FromArray(CallManaged(Method("WebTextTranscoder", method, {"System.Byte[]"}), nullptr, {ToArray(input)}));
}

// URLEncode writes lower-case hex, so 0xC3 becomes %c3, while QPEncode writes upper-case, =C3.
// Decoding takes both cases: %4a and %4A each give J. A cut-off escape such as %4 or a final %
// passes through unchanged, but a complete one with bad digits, %zz, shrinks to a single question
// mark.
TEST(WebTextTranscoder, EscapesAndUnescapesAsTheTablesSay)
{
    struct Case
    {
        const char* method;
        Bytes input;
        Bytes expected;
    } cases[] = {
        // A blank is never an escape.
        {"URLEncode", B("a b"), B("a+b")},
        {"QPEncode", B("a b"), B("a_b")},
        {"URLEncode", {0xC3, 0xA9}, B("%c3%a9")},
        {"QPEncode", {0xC3, 0xA9}, B("=C3=A9")},
        // The escape and blank bytes of each form are always escaped; control bytes too.
        {"URLEncode", B("%+&=\n"), B("%25%2b%26%3d%0a")},
        {"QPEncode", B("=_?"), B("=3D=5F=3F")},
        {"URLEncode", B("Az09-._~"), B("Az09-._~")},
        {"URLDecode", B("%4"), B("%4")},
        {"URLDecode", B("%zz"), B("?")},
        {"URLDecode", B("%41%4a%4A"), B("AJJ")},
        {"URLDecode", B("a+b"), B("a b")},
        {"URLDecode", B("ab%"), B("ab%")},
        {"QPDecode", B("=C3=A9_x"), {0xC3, 0xA9, ' ', 'x'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Transcode(c.method, c.input)) << c.method;

    // Blank (0x20) and tilde (0x7E) are the two ends of the accepted range; 0x1F and 0x7F lie just
    // outside it. An empty array counts as clean. The answer arrives as a boxed boolean and has to
    // be unboxed before it is compared.
    MonoMethod* clean = Method("WebTextTranscoder", "IsSevenBitClean", {"System.Byte[]"});
    for (const auto& [input, expected] : std::vector<std::pair<Bytes, bool>>{
             {B(" ~"), true}, {{0x1F}, false}, {{0x7F}, false}, {{0xC3, 0xA9}, false}, {{}, true}})
        EXPECT_EQ(expected, *static_cast<MonoBoolean*>(mono_object_unbox(CallManaged(clean, nullptr, {ToArray(input)}))) != 0);
}

// Holds one managed WebFormBuilder per test and drives it through the embedding API. The Add
// methods fill it; Boundary, ContentType and Data read back what a request would send.
class WebForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = mono_object_new(mono_domain_get(), Class("WebFormBuilder"));
        // mono_object_new allocates without running a constructor. This call runs the
        // parameterless one, without which the object's fields would keep their zero values.
        mono_runtime_object_init(form);
    }
    void AddField(const char* name, const char* value)
    {
        CallManaged(Method("WebFormBuilder", "AddField", {"System.String", "System.String"}), form,
            {mono_string_new(mono_domain_get(), name), mono_string_new(mono_domain_get(), value)});
    }
    // Uses the overload without file name or content type, so the builder has to choose both from
    // the name and the bytes.
    void AddBinary(const char* name, const Bytes& contents)
    {
        CallManaged(Method("WebFormBuilder", "AddBinaryData", {"System.String", "System.Byte[]"}), form,
            {mono_string_new(mono_domain_get(), name), ToArray(contents)});
    }
    std::string Boundary()
    {
        MonoArray* array = nullptr;
        // For a field of reference type Mono stores the object reference itself in the variable,
        // hence the address of a MonoArray pointer.
        mono_field_get_value(form, mono_class_get_field_from_name(Class("WebFormBuilder"), "boundary"), &array);
        Bytes bytes = FromArray(reinterpret_cast<MonoObject*>(array));
        return std::string(bytes.begin(), bytes.end());
    }
    Bytes Data()
    {
        MonoProperty* p = mono_class_get_property_from_name(Class("WebFormBuilder"), "data");
        return FromArray(mono_property_get_value(p, form, nullptr, nullptr));
    }
    std::string ContentType()
    {
        MonoProperty* p = mono_class_get_property_from_name(Class("WebFormBuilder"), "headers");
        MonoObject* table = mono_property_get_value(p, form, nullptr, nullptr);
        // The indexer is looked up on the run-time class of the returned table, so the test need
        // not know which dictionary type it is.
        MonoMethod* item = mono_class_get_method_from_name(mono_object_get_class(table), "get_Item", 1);
        return FormText(CallManaged(item, table, {mono_string_new(mono_domain_get(), "Content-Type")}));
    }

    // The form that the helpers above act on. A test may point it at another form to read that one
    // instead.
    MonoObject* form = nullptr;
};

TEST_F(WebForm, FieldsAloneMakeAUrlEncodedBody)
{
    // The ampersand inside the value must come out as %26; left bare it would read as the start of
    // another field. Names go through the same escaping as values.
    AddField("name", "a b&c");
    AddField("k\xC3\xA9y", "\xC3\xA9");
    EXPECT_EQ("application/x-www-form-urlencoded", ContentType());
    EXPECT_EQ(B("name=a+b%26c&k%c3%a9y=%c3%a9"), Data());
}

TEST_F(WebForm, AFileSwitchesToAMultipartBodyWithTheBoundary)
{
    AddField("name", "value");
    AddBinary("file", {1, 2, 3});
    // The eight signature bytes and one more. That ninth byte makes "pic" a PNG, while "sig", with
    // the first eight alone, stays a plain octet stream named sig.dat.
    const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00};
    AddBinary("pic", png);
    // Exactly the signature is not PNG data.
    AddBinary("sig", Bytes(png.begin(), png.begin() + 8));
    AddField("n\xC3\xA4me", "x");
    const std::string b = Boundary();
    ASSERT_EQ(40u, b.size());
    for (char c : b)
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << b;
    EXPECT_EQ("multipart/form-data; boundary=\"" + b + "\"", ContentType());

    // Written out by hand from the multipart layout.
    std::string expected;
    // The line break before the dashes belongs to the delimiter, not to the part before it. That
    // is why "value" has no line break of its own and why the body starts with one.
    expected += "\r\n--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
                "Content-Disposition: form-data; name=\"name\"\r\n\r\nvalue";
    expected += "\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n"
                "Content-Disposition: form-data; name=\"file\"; filename=\"file.dat\"\r\n\r\n\x01\x02\x03";
    // The contents are appended by iterator range, which keeps the zero byte at the end of png.
    expected += "\r\n--" + b + "\r\nContent-Type: image/png\r\n"
                "Content-Disposition: form-data; name=\"pic\"; filename=\"pic.png\"\r\n\r\n" +
                std::string(png.begin(), png.end());
    expected += "\r\n--" + b + "\r\nContent-Type: application/octet-stream\r\n"
                "Content-Disposition: form-data; name=\"sig\"; filename=\"sig.dat\"\r\n\r\n" +
                std::string(png.begin(), png.begin() + 8);
    // A name outside ASCII is written as an encoded word: the two bytes of the umlaut become
    // =C3=A4 and the ASCII letters stay readable.
    expected += "\r\n--" + b + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
                "Content-Disposition: form-data; name=\"=?utf-8?Q?n=C3=A4me?=\"\r\n\r\nx";
    // Two more dashes after the boundary mark the end of the whole body.
    expected += "\r\n--" + b + "--\r\n";
    EXPECT_EQ(B(expected), Data());
}

TEST_F(WebForm, TwoFormsHaveDifferentBoundaries)
{
    MonoObject* other = mono_object_new(mono_domain_get(), Class("WebFormBuilder"));
    mono_runtime_object_init(other);
    std::string first = Boundary();
    // Boundary() reads whichever form the fixture points at, so the first boundary has to be taken
    // before this switch.
    form = other;
    EXPECT_NE(first, Boundary());
}
} // namespace

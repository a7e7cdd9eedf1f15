/*
 * Checks that text assets keep their content through storage, that text which is not valid UTF-8
 * is filtered on request, and that a script asset answers the class-name query of its base.
 * Expected bytes are built by a local helper rather than taken from the writer, and reading goes
 * into a second object so that values can only come from those bytes. The last test applies the
 * same write, read and type tree steps to a Pipeline component.
 */
#include "ObjectTestUtility.h"

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/Pipeline.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <string>
#include <vector>

namespace
{
typedef std::vector<UInt8> Bytes;

TypeTreeNode TextAssetTypeTree(Object& object)
{
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    object.TransferTypeTree(transfer);
    return root;
}

// The length in front, four bytes little-endian, decides where the text ends, so the text may
// contain zero bytes. "readme" takes 4 + 6 + 2 of padding = 12 bytes.
void AppendTextString(Bytes& bytes, const std::string& text)
{
    const UInt32 length = UInt32(text.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(length >> (8 * i)));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}
}

TEST_F(RegisteredClassesTest, TextAssetKeepsTextAndPathThroughItsStoredForm)
{
    TextAsset* text = NewObject<TextAsset>();
    EXPECT_TRUE(text->GetScript().empty());
    EXPECT_TRUE(text->GetPathName().empty());
    EXPECT_EQ(text->GetScriptClassName(), "");

    text->SetName("readme");
    // The length is passed explicitly because the embedded zero would otherwise end the string
    // after "bin". It counts 8 + 1 + 3 + 1 + 3 + 1 = 17 bytes.
    const std::string body("line one\nbin\0ary\xff", 17);
    // The text ends in 0xff and so is not valid UTF-8; true asks for every byte to be kept.
    text->SetScript(body, true);
    text->SetPathName("Assets/readme.txt");

    // Written from the field order and alignment, not from the writer itself.
    Bytes expected;
    // Name, text, path: 12 + 24 + 24 = 60 bytes, since both 17-byte strings are padded from 21 to
    // 24.
    AppendTextString(expected, "readme");
    AppendTextString(expected, body);
    AppendTextString(expected, "Assets/readme.txt");
    std::vector<UInt8> stored;
    WriteObjectToVector(*text, &stored);
    EXPECT_EQ(stored, expected);

    TextAsset* copy = NewObject<TextAsset>();
    ReadObjectFromVector(copy, stored);
    EXPECT_STREQ(copy->GetName(), "readme");
    EXPECT_EQ(copy->GetScript(), body);
    EXPECT_EQ(copy->GetPathName(), "Assets/readme.txt");

    TypeTreeNode root = TextAssetTypeTree(*text);
    EXPECT_EQ(root.m_Type, "TextAsset");
    // Must stop the test on a mismatch, as the loop below indexes the three names by position.
    ASSERT_EQ(root.m_Children.size(), 3u);
    const char* names[] = {"m_Name", "m_Script", "m_PathName"};
    int index = 0;
    for (const TypeTreeNode& field : root.m_Children)
    {
        EXPECT_EQ(field.m_Name, names[index++]);
        EXPECT_EQ(field.m_Type, "string");
        EXPECT_EQ(field.m_MetaFlag & 1u, 1u);
    }
    DestroySingleObject(text);
    DestroySingleObject(copy);
}

TEST_F(RegisteredClassesTest, TextAssetFiltersOnlyTextThatIsNotUTF8)
{
    struct Case
    {
        std::string text;
        bool keepAllBytes;
        std::string stored;
    };
    // Some literals are split because a hex escape swallows every hex digit after it: "\xffc"
    // would be read as one escape. In the first case 0xff, 0x7f and 0xc3 are all 127 or above, so
    // "abcd" remains.
    const Case cases[] = {
        // An invalid sequence loses every byte from 127 up; the rest keeps its order.
        {"ab\xff" "c\x7f" "d\xc3", false, "abcd"},
        {"ab\xff" "c\x7f" "d\xc3", true, "ab\xff" "c\x7f" "d\xc3"},
        // Valid UTF-8 with multi-byte characters stays whole (DEL is valid UTF-8 too).
        {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\x7f", false, "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\x7f"},
        // A multi-byte character cut off at the end is not valid.
        {"caf\xc3", false, "caf"},
        // An encoded surrogate half is not valid either.
        {"x\xed\xa0\x80y", false, "xy"},
        {"", false, ""},
    };
    TextAsset* text = NewObject<TextAsset>();
    for (const Case& c : cases)
    {
        // Both calls report success even when the filter has dropped bytes.
        if (c.keepAllBytes)
            EXPECT_TRUE(text->SetScript(c.text, true));
        else
            EXPECT_TRUE(text->SetScriptText(c.text));
        EXPECT_EQ(text->GetScript(), c.stored) << c.text;
    }
    // AssignScript stores the bytes as given, with no UTF-8 filter.
    text->AssignScript("\xff\xfe");
    EXPECT_EQ(text->GetScript(), "\xff\xfe");
    DestroySingleObject(text);
}

TEST_F(RegisteredClassesTest, ScriptAssetsNameTheirClassThroughTheTextAssetQuery)
{
    MonoScript* script = NewObject<MonoScript>();
    script->SetClassIdentity("Player", "Game", "Assembly-CSharp.dll");
    // Asking through the base type shows that the query is overridden. A plain TextAsset answers
    // with an empty name, a script with its class name alone, without namespace or assembly.
    TextAsset& asText = *script;
    EXPECT_EQ(asText.GetScriptClassName(), "Player");
    DestroySingleObject(script);
}

TEST_F(RegisteredClassesTest, PipelineStoresItsComponentPartUnderItsOwnName)
{
    const Object::RTTI* rtti = Object::FindRTTIByClassID(ClassID(Pipeline));
    ASSERT_NE(rtti, nullptr);
    EXPECT_EQ(rtti->className, "Pipeline");
    EXPECT_EQ(rtti->base->classID, ClassID(Component));
    EXPECT_FALSE(rtti->isAbstract);

    GameObject* gameObject = NewObject<GameObject>();
    Pipeline* pipeline = NewObject<Pipeline>();
    // Gives the pipeline an owner, so that its one stored field has a real object to refer to.
    gameObject->AddComponentInternal(pipeline);

    TypeTreeNode root = TextAssetTypeTree(*pipeline);
    EXPECT_EQ(root.m_Type, "Pipeline");
    ASSERT_EQ(root.m_Children.size(), 1u);
    EXPECT_EQ(root.m_Children.front().m_Name, "m_GameObject");

    std::vector<UInt8> stored;
    WriteObjectToVector(*pipeline, &stored);
    // The reference to the game object accounts for all 8 bytes; the pipeline adds no data of its
    // own.
    EXPECT_EQ(stored.size(), 8u);
    Pipeline* loaded = NewObject<Pipeline>();
    ReadObjectFromVector(loaded, stored);
    EXPECT_EQ(loaded->GetGameObjectInstanceID(), gameObject->GetInstanceID());
    // The loaded pipeline was never added to the game object, so this pointer is resolved from the
    // stored reference alone.
    EXPECT_EQ(loaded->GetGameObjectPtr(), gameObject);

    DestroySingleObject(loaded);
    DestroySingleObject(pipeline);
    DestroySingleObject(gameObject);
}

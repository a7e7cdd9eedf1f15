/*
 * Checks the tables that translate tags and layers between numbers and names, and how TagManager
 * stores them. The tables are global rather than part of the manager object: registering a tag
 * changes what the manager writes, and reading the manager replaces the user entries. That is why
 * the fixture resets them to the built-ins both before and after each test. Expected bytes are
 * assembled by the helpers here, independently of the writer under test.
 */
#include "Common/StoredFormTestSupport.h"
#include "ObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <string>
#include <vector>

namespace
{
using StoredFormTest::Bytes;
using StoredFormTest::Read;
using StoredFormTest::Write;

// Appends a four-byte little-endian length, the characters, then zeros up to a multiple of four.
// "Enemy" takes 4 + 5 + 3 = 12 bytes and an empty string 4. The padding goes by the size of the
// whole buffer, so the buffer must be aligned on entry.
void AppendString(Bytes& bytes, const std::string& text)
{
    const uint32_t length = uint32_t(text.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(length >> (8 * i)));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// The stored form, by hand: the tag list, then the 32 layer names.
Bytes StoredTagManager(const std::vector<std::string>& tags, const std::vector<std::string>& layers)
{
    Bytes bytes;
    const uint32_t count = uint32_t(tags.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(UInt8(count >> (8 * i)));
    for (const std::string& tag : tags)
        AppendString(bytes, tag);
    // The layers have no count in front, so all kNumLayers names must be present; those beyond the
    // given list are written as empty strings.
    for (int i = 0; i < kNumLayers; ++i)
        AppendString(bytes, i < int(layers.size()) ? layers[i] : std::string());
    return bytes;
}

// One entry for each layer below kFirstUserLayer; layers 3, 5, 6 and 7 exist without a name.
const std::vector<std::string> kBuiltinLayers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "", "", ""};

std::vector<std::string> WithUserLayers(std::vector<std::string> builtin, const std::vector<std::string>& user)
{
    // Fixing the size first puts user[0] exactly on layer kFirstUserLayer, which is 8, whatever
    // length the built-in list had.
    builtin.resize(kFirstUserLayer);
    builtin.insert(builtin.end(), user.begin(), user.end());
    return builtin;
}



class TagsTest : public RegisteredClassesTest
{
protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        RegisterDefaultTagsAndLayerMasks();
        m_Manager = NewObject<TagManager>();
        GetGlobalManagerTable().m_Managers[kTagManagerIndex] = m_Manager;
    }
    void TearDown() override
    {
        // Destroying the manager also clears its slot in the global table, so no later test finds
        // a dead pointer there.
        DestroySingleObject(m_Manager);
        RegisterDefaultTagsAndLayerMasks();
    }
    TagManager* m_Manager = nullptr;
};
}

TEST_F(TagsTest, BuiltInTagsAndLayersTranslateBothWays)
{
    struct Tag
    {
        int number;
        const char* name;
    };
    const Tag tags[] = {{0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},        {3, "EditorOnly"},
                        {5, "MainCamera"}, {6, "Player"},  {7, "GameController"}};
    for (const Tag& tag : tags)
    {
        EXPECT_EQ(TagToString(tag.number), tag.name);
        EXPECT_EQ(StringToTag(tag.name), tag.number);
    }
    // Number 4 is a gap between the built-in tags; like any unregistered number it gives the empty
    // name.
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(TagToString(kFirstUserTag), "");
    EXPECT_EQ(StringToTag("Enemy"), -1);
    EXPECT_EQ(StringToTag("player"), -1) << "names are case-sensitive";

    for (int layer = 0; layer < kNumLayers; ++layer)
    {
        const std::string expected = layer < kFirstUserLayer ? kBuiltinLayers[layer] : "";
        EXPECT_EQ(LayerToString(layer), expected) << layer;
        EXPECT_EQ(GetLayerName(layer), expected) << layer;
        if (!expected.empty())
        {
            EXPECT_EQ(NameToLayer(expected), layer);
        }
    }
    // Unnamed built-in layers such as 3 are not registered under the empty name, so searching for
    // it finds nothing.
    EXPECT_EQ(NameToLayer(""), -1);
    EXPECT_EQ(NameToLayer("Nothing"), -1);
    // Outside the table: the empty name, never a read past it.
    for (int outside : {32, 33, 1000, -1, int(0x80000000)})
    {
        // LayerToString takes the number unsigned, so -1 arrives as 4294967295, while GetLayerName
        // gets the negative value itself. Both must reject it.
        EXPECT_EQ(LayerToString(UInt32(outside)), "") << outside;
        EXPECT_EQ(GetLayerName(outside), "") << outside;
    }
}

TEST_F(TagsTest, StoredFormRoundTripsAndOnlyUserLayersAreTaken)
{
    const std::vector<std::string> user = {"Pieces", "", "Walls"};
    const Bytes stored = StoredTagManager({"Enemy", "Pickup", ""}, WithUserLayers(kBuiltinLayers, user));
    // Read returns the number of bytes consumed, so equality shows that the reader stopped exactly
    // at the end.
    EXPECT_EQ(Read(*m_Manager, stored), stored.size());

    // User tags are numbered by their place in the list, starting at 20000.
    EXPECT_EQ(StringToTag("Enemy"), 20000);
    EXPECT_EQ(StringToTag("Pickup"), 20001);
    EXPECT_EQ(TagToString(20002), "");
    EXPECT_EQ(StringToTag("Player"), 6) << "the built-ins stay";
    EXPECT_EQ(NameToLayer("Pieces"), 8);
    EXPECT_EQ(NameToLayer("Walls"), 10);
    // Empty user layers are registered by name too. Layer 9 and those from 11 up are all empty,
    // and the first one wins, where the built-ins alone gave -1.
    EXPECT_EQ(NameToLayer(""), 9) << "the first empty user layer";
    EXPECT_EQ(NameToLayer("Water"), 4);

    // The list that was read already ended in an empty tag; writing must not add a second one.
    EXPECT_EQ(Write(*m_Manager), stored);

    // Built-in layer names from a file are read and ignored; a later read replaces all.
    std::vector<std::string> foreign = kBuiltinLayers;
    // Layer 3 has no built-in name and layer 0 has one; a name from the file must be ignored in
    // both cases.
    foreign[3] = "Foo";
    foreign[0] = "Renamed";
    EXPECT_EQ(Read(*m_Manager, StoredTagManager({"Boss", ""}, foreign)), StoredTagManager({"Boss", ""}, foreign).size());
    EXPECT_EQ(NameToLayer("Foo"), -1);
    EXPECT_EQ(NameToLayer("Renamed"), -1);
    EXPECT_EQ(LayerToString(0), "Default");
    EXPECT_EQ(StringToTag("Enemy"), -1);
    // The second read starts the user tags afresh, so "Boss" takes the number that "Enemy" held.
    EXPECT_EQ(StringToTag("Boss"), 20000);
    EXPECT_EQ(LayerToString(8), "");
}

TEST_F(TagsTest, WritingAlwaysEndsTheTagListWithOneEmptyName)
{
    // No user tags: the list is the empty name alone.
    EXPECT_EQ(Write(*m_Manager), StoredTagManager({""}, kBuiltinLayers));

    RegisterTag(20000, "Enemy");
    RegisterTag(20001, "Pickup");
    EXPECT_EQ(Write(*m_Manager), StoredTagManager({"Enemy", "Pickup", ""}, kBuiltinLayers));
}

TEST_F(TagsTest, DuplicatesWarnAndTheFirstRegistrationStays)
{
    const std::vector<std::string> user = {"Pieces", "Pieces"};
    LogCapture log;
    Read(*m_Manager, StoredTagManager({"Player", "Enemy", "Enemy", ""}, WithUserLayers(kBuiltinLayers, user)));

    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
    {
        messages.push_back(entry.message);
        EXPECT_EQ(entry.logType, kLogTypeLog) << entry.message;
    }
    // The messages follow the order of reading: the tag list first, then the layers.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Default GameObject Tag: Player already registered",
                            "Default GameObject Tag: Enemy already registered",
                            "Default GameObject BitMask: Pieces already registered",
                        }));
    // The two directions part ways on a duplicate name. The name keeps its first number, so
    // "Player" stays 6 and "Enemy" stays 20001, yet each new number still gets its text: 20000
    // reads "Player" and 20002 reads "Enemy".
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(20000), "Player");
    EXPECT_EQ(StringToTag("Enemy"), 20001);
    EXPECT_EQ(TagToString(20002), "Enemy");
    EXPECT_EQ(NameToLayer("Pieces"), 8);
    EXPECT_EQ(LayerToString(9), "Pieces") << "the second layer still gets its name";

    log.Clear();
    // The opposite clash: the number is taken but the name is new. The number keeps its old name,
    // while the new name still becomes an alias, so "Hero" finds 6 and 6 still reads "Player".
    RegisterTag(6, "Hero");
    RegisterLayer(4, "Sea");
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(log.Contains("Default GameObject Tag for name: Hero already registered"));
    EXPECT_TRUE(log.Contains("Default GameObject BitMask for name: Sea already registered"));
    EXPECT_EQ(TagToString(6), "Player");
    EXPECT_EQ(StringToTag("Hero"), 6) << "the name was free";
    EXPECT_EQ(LayerToString(4), "Water");
}

TEST_F(TagsTest, TypeTreeNamesTheTagListAndEveryLayer)
{
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, 0);
    m_Manager->TransferTypeTree(transfer);
    EXPECT_EQ(root.m_Type, "TagManager");
    ASSERT_EQ(root.m_Children.size(), size_t(1 + kNumLayers));

    std::vector<std::string> names;
    std::vector<TransferMetaFlags> flags;
    for (const TypeTreeNode& child : root.m_Children)
    {
        names.push_back(child.m_Name);
        // The two alignment bits are masked out so that only the remaining flags are compared.
        flags.push_back(child.m_MetaFlag & ~TransferMetaFlags(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag));
    }
    EXPECT_EQ(root.m_Children.front().m_Type, "vector");
    EXPECT_EQ(names[0], "tags");
    EXPECT_EQ(flags[0], 0x800u);
    EXPECT_EQ(names[1], "Builtin Layer 0");
    EXPECT_EQ(names[8], "Builtin Layer 7");
    // The tag list is child 0, so layer i is child i + 1. The label's wording changes at layer 8,
    // but the numbering runs on.
    EXPECT_EQ(names[9], "User Layer 8");
    EXPECT_EQ(names[32], "User Layer 31");
    // Built-in layers carry the extra bit 0x10, user layers do not.
    for (int i = 0; i < kNumLayers; ++i)
        EXPECT_EQ(flags[1 + i], i < kFirstUserLayer ? 0x810u : 0x800u) << i;
}

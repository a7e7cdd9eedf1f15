/*
 * Checks the type trees built from Transfer functions, comparing whole trees as dumped text. Each
 * small struct declares its fields in a Transfer template; WriteRecord runs it to get the stored
 * bytes and BuildTypeTree to get a node for each field. In the dumps, indices run depth first,
 * size -1 marks a variable length, and offset -1 marks a node without a place of its own in the
 * object. The last test covers how nodes behave when assigned and copied.
 */
#include "SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Gives a field's distance from the start of its object as text. The dumps use it for fields that
// lie behind a string or container, whose size depends on the standard library.
template<class T, class F> std::string Offset(const T& object, const F& field)
{
    return std::to_string(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&object));
}

// The stored fields of a behaviour: its game object, then the enabled byte and padding.
struct BehaviourFields
{
    TestRef m_GameObject;
    UInt8 m_Enabled = 1;
    DECLARE_SERIALIZE(Behaviour)
};
template<class TransferFunction> void BehaviourFields::Transfer(TransferFunction& transfer)
{
    // Flags given to a field pass down to the nodes below it, and the two halves of a reference
    // add 0x1. 0x10061 already contains that bit, so all three nodes show the same value.
    transfer.Transfer(m_GameObject, "m_GameObject", 0x10061);
    transfer.Transfer(m_Enabled, "m_Enabled");
    // Pads the written record from 9 to 12 bytes. In the tree it adds no size: it marks the node
    // before it, m_Enabled, with 0x4000, and every node above a marked one gets 0x8000.
    transfer.Align();
}

TEST(TypeTree, ABehaviourIsTwelveBytesAndNineInItsTree)
{
    BehaviourFields behaviour;
    behaviour.m_GameObject.instanceID = 6;
    EXPECT_EQ(WriteRecord(behaviour), Bytes({6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

    TypeTreeNode root = BuildTypeTree(behaviour, "Behaviour");
    // A reference is stored as 8 bytes but takes 4 in memory, so m_Enabled is at offset 4 and the
    // root's size is 8 + 1 = 9. m_PathID has no counterpart in the object, hence offset -1 and,
    // below, a null direct pointer.
    EXPECT_EQ(root.Dump(),
              "Behaviour Base size 9 index 0 array 0 version 1 flags 0x8000 offset 0\n"
              "  PPtr<TestTarget> m_GameObject size 8 index 1 array 0 version 1 flags 0x10061 offset 0\n"
              "    SInt32 m_FileID size 4 index 2 array 0 version 1 flags 0x10061 offset 0\n"
              "    SInt32 m_PathID size 4 index 3 array 0 version 1 flags 0x10061 offset -1\n"
              "  UInt8 m_Enabled size 1 index 4 array 0 version 1 flags 0x4000 offset 4\n");
    EXPECT_EQ(root.m_Father, nullptr);
    // The father link has to name this local root, wherever BuildTypeTree put the tree together.
    EXPECT_EQ(root.m_Children.front().m_Father, &root);
    EXPECT_EQ(root.FindPath("m_Enabled")->m_DirectPtr, &behaviour.m_Enabled);
    EXPECT_EQ(root.FindPath("m_GameObject.m_PathID")->m_DirectPtr, nullptr);
}

struct Settings
{
    SInt32 count = 0;
    float scale = 1;
    DECLARE_SERIALIZE_NO_PPTR(Settings)
};
template<class TransferFunction> void Settings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(count, "count");
    // As a member of Mixed this node shows 0x900: its own 0x100 joined with the 0x800 passed down
    // from m_Settings.
    transfer.Transfer(scale, "scale", 0x100);
}

struct Mixed
{
    Settings m_Settings;
    std::string m_Name;
    UInt16 m_Tag = 0;
    double m_Time = 0;
    DECLARE_SERIALIZE(Mixed)
};
template<class TransferFunction> void Mixed::Transfer(TransferFunction& transfer)
{
    // The version belongs to the node being transferred. The nested Settings sets 2 on its own
    // node and leaves this 3 on the root.
    transfer.SetVersion(3);
    transfer.Transfer(m_Settings, "m_Settings", 0x800);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_Time, "m_Time");
}

TEST(TypeTree, StringsMakeEveryNodeAboveThemVariable)
{
    Mixed mixed;
    TypeTreeNode root = BuildTypeTree(mixed, "Mixed");
    // Only the string's chain is variable: Array, m_Name and the root are -1, while m_Settings
    // keeps its fixed 4 + 4 = 8. Unlike flags passed in by a Transfer, the 0x4000 on Array does
    // not reach its children, which show 0x0. The SInt32 field count appears as "int"; the size
    // nodes added by the transfer appear as "SInt32".
    EXPECT_EQ(root.Dump(),
              "Mixed Base size -1 index 0 array 0 version 3 flags 0x8000 offset 0\n"
              "  Settings m_Settings size 8 index 1 array 0 version 2 flags 0x800 offset 0\n"
              "    int count size 4 index 2 array 0 version 1 flags 0x800 offset 0\n"
              "    float scale size 4 index 3 array 0 version 1 flags 0x900 offset 4\n"
              "  string m_Name size -1 index 4 array 0 version 1 flags 0x8000 offset 8\n"
              "    Array Array size -1 index 5 array 1 version 1 flags 0x4000 offset -1\n"
              "      SInt32 size size 4 index 6 array 0 version 1 flags 0x0 offset -1\n"
              "      char data size 1 index 7 array 0 version 1 flags 0x0 offset -1\n"
              "  UInt16 m_Tag size 2 index 8 array 0 version 1 flags 0x0 offset " +
                  Offset(mixed, mixed.m_Tag) +
                  "\n"
                  "  double m_Time size 8 index 9 array 0 version 1 flags 0x0 offset " +
                  Offset(mixed, mixed.m_Time) + "\n");
}

TEST(TypeTree, FixedFieldsSumAtTheRoot)
{
    Settings settings;
    TypeTreeNode root = BuildTypeTree(settings, "Settings");
    EXPECT_EQ(root.m_ByteSize, 8);
    EXPECT_EQ(root.m_Version, 2);
}

struct Containers
{
    std::vector<UInt8> m_Bytes;
    std::map<TestRef, std::string> m_Names;
    std::vector<TestRef> m_Refs;
    std::vector<unsigned char> m_Pixels;
    DECLARE_SERIALIZE(Containers)
};
template<class TransferFunction> void Containers::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Transfer(m_Names, "m_Names");
    // 0x2 reaches every node under m_Refs, and the reference halves show 0x3 after adding their
    // own 0x1.
    transfer.Transfer(m_Refs, "m_Refs", 0x2);
    unsigned size = 0;
    // A typeless block goes in two calls, first the size and then the bytes. The size is 0 here,
    // so there are no bytes for the null pointer to supply. Its node is itself the array, with
    // size and data directly beneath it and no Array node between.
    transfer.TransferTypeless(&size, "m_Image");
    transfer.TransferTypelessData(size, nullptr);
}

TEST(TypeTree, ContainersHoldAnArrayNodeWithSizeAndData)
{
    Containers containers;
    // Three elements still give a single data node, because the tree describes the element type
    // and not the contents.
    containers.m_Bytes = {1, 2, 3};
    TypeTreeNode root = BuildTypeTree(containers, "Containers");
    // m_Refs has no 0x8000 because nothing below it is marked 0x4000. m_Names has it from the
    // string in its pair, through second, data and Array.
    EXPECT_EQ(root.Dump(),
              "Containers Base size -1 index 0 array 0 version 1 flags 0x8000 offset 0\n"
              "  vector m_Bytes size -1 index 1 array 0 version 1 flags 0x8000 offset 0\n"
              "    Array Array size -1 index 2 array 1 version 1 flags 0x4000 offset -1\n"
              "      SInt32 size size 4 index 3 array 0 version 1 flags 0x0 offset -1\n"
              "      UInt8 data size 1 index 4 array 0 version 1 flags 0x0 offset -1\n"
              "  map m_Names size -1 index 5 array 0 version 1 flags 0x8000 offset " +
                  Offset(containers, containers.m_Names) +
                  "\n"
                  "    Array Array size -1 index 6 array 1 version 1 flags 0x8000 offset -1\n"
                  "      SInt32 size size 4 index 7 array 0 version 1 flags 0x0 offset -1\n"
                  "      pair data size -1 index 8 array 0 version 1 flags 0x8000 offset -1\n"
                  "        PPtr<TestTarget> first size 8 index 9 array 0 version 1 flags 0x0 offset -1\n"
                  "          SInt32 m_FileID size 4 index 10 array 0 version 1 flags 0x1 offset -1\n"
                  "          SInt32 m_PathID size 4 index 11 array 0 version 1 flags 0x1 offset -1\n"
                  "        string second size -1 index 12 array 0 version 1 flags 0x8000 offset -1\n"
                  "          Array Array size -1 index 13 array 1 version 1 flags 0x4000 offset -1\n"
                  "            SInt32 size size 4 index 14 array 0 version 1 flags 0x0 offset -1\n"
                  "            char data size 1 index 15 array 0 version 1 flags 0x0 offset -1\n"
                  "  vector m_Refs size -1 index 16 array 0 version 1 flags 0x2 offset " +
                  Offset(containers, containers.m_Refs) +
                  "\n"
                  "    Array Array size -1 index 17 array 1 version 1 flags 0x2 offset -1\n"
                  "      SInt32 size size 4 index 18 array 0 version 1 flags 0x2 offset -1\n"
                  "      PPtr<TestTarget> data size 8 index 19 array 0 version 1 flags 0x2 offset -1\n"
                  "        SInt32 m_FileID size 4 index 20 array 0 version 1 flags 0x3 offset -1\n"
                  "        SInt32 m_PathID size 4 index 21 array 0 version 1 flags 0x3 offset -1\n"
                  "  TypelessData m_Image size -1 index 22 array 1 version 1 flags 0x4000 offset -1\n"
                  "    SInt32 size size 4 index 23 array 0 version 1 flags 0x0 offset -1\n"
                  "    UInt8 data size 1 index 24 array 0 version 1 flags 0x0 offset -1\n");
    // The element nodes were built from a default element, not from the object's data.
    EXPECT_EQ(root.FindPath("m_Bytes.Array.data")->m_DirectPtr, nullptr);
}

TEST(TypeTree, AssignmentKeepsTheTargetsOffsetAndPointer)
{
    BehaviourFields behaviour;
    TypeTreeNode root = BuildTypeTree(behaviour, "Behaviour");
    TypeTreeNode target;
    // Only the address of marker is compared; its value is never read.
    int marker;
    target.m_ByteOffset = 77;
    target.m_DirectPtr = &marker;
    // Assignment takes over sizes and children and points the children's father links at the
    // target, but leaves the target's offset and direct pointer alone.
    target = root;
    EXPECT_EQ(target.m_ByteOffset, 77);
    EXPECT_EQ(target.m_DirectPtr, &marker);
    EXPECT_EQ(target.m_ByteSize, 9);
    EXPECT_EQ(target.m_Children.size(), 2u);
    EXPECT_EQ(target.m_Children.front().m_Father, &target);

    // Copy construction differs from assignment here: the new node takes the offset and direct
    // pointer from its source as well. Its children still get the copy as their father.
    TypeTreeNode copy(root);
    EXPECT_EQ(copy.m_ByteOffset, 0);
    EXPECT_EQ(copy.m_DirectPtr, &behaviour);
    EXPECT_EQ(copy.m_Children.back().m_Father, &copy);
    EXPECT_EQ(copy.Dump(), root.Dump());
}
}

/*
 * Pins the binary form of InputManager by comparing what it writes with bytes built by hand, and
 * by reading those bytes back into another manager. Write and Read run the manager's transfer
 * methods over a memory buffer, while Int, Float and String build the expected layout
 * independently of the transfer code. The same transfer is also run to describe its fields as a
 * type tree and to look for object references. A change of field order, width or padding in the
 * axis shows up here as a mismatch.
 */
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include "Runtime/Input/InputManagerFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::vector<UInt8> Write(InputManager& input)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer(kNoTransferOptions);
    transfer.GetCachedWriter().Init(cache);
    input.TransferBinaryWrite(transfer);
    // The writer has to be completed before bytes is handed back, since the cache works on this
    // local vector.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Returns the number of bytes the read consumed.
size_t Read(InputManager& input, std::vector<UInt8> bytes)
{
    // The vector came in by value, so the cache works on a private copy and the caller's fixture
    // stays as it was for the size comparison.
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(cache, 0, bytes.size(), kNoTransferOptions);
    input.TransferBinaryRead(transfer);
    return transfer.GetCachedReader().End();
}

// Stored-form pieces, written out by hand.
void Int(std::vector<UInt8>& out, int32_t v)
{
    // Lowest byte first, whatever the byte order of the machine: 276 becomes 0x14, 0x01, 0, 0. The
    // cast to unsigned keeps the shift well defined for negative values.
    for (int i = 0; i < 4; ++i)
        out.push_back(UInt8(uint32_t(v) >> (8 * i)));
}
void Float(std::vector<UInt8>& out, float f)
{
    uint32_t bits;
    // Copies the bit pattern; a numeric cast would turn 0.001 into 0.
    std::memcpy(&bits, &f, 4);
    Int(out, int32_t(bits));
}
void String(std::vector<UInt8>& out, const char* s)
{
    const size_t n = std::strlen(s);
    Int(out, int32_t(n));
    out.insert(out.end(), s, s + n);
    // Padding is counted from the start of the buffer, so "a" takes 4 + 1 + 3 bytes, "Turn" takes
    // 4 + 4 with no padding, and an empty string is just its zero length.
    while (out.size() % 4)
        out.push_back(0);
}

// One axis "Turn": keys a / d, alt negative "left", gravity 3, dead 0.001,
// sensitivity 2, snap, joystick 2.
std::vector<UInt8> TurnAxisFixture(const char* positiveName = "d")
{
    // The positive key's name is a parameter so that tests can store a name the key table doesn't
    // know, or an empty one, with all else equal.
    std::vector<UInt8> b;
    Int(b, 1); // axis count
    String(b, "Turn");
    String(b, "");
    String(b, "");
    String(b, "a");          // negativeButton
    String(b, positiveName); // positiveButton
    String(b, "left");       // altNegativeButton
    String(b, "");           // altPositiveButton
    Float(b, 3.0f);
    Float(b, 0.001f);
    Float(b, 2.0f);
    // The two flags take one byte each with nothing between them; only after the second is the
    // data brought back to a multiple of 4 for the integers that follow.
    b.push_back(1); // snap
    b.push_back(0); // invert
    b.push_back(0); // padding to 4
    b.push_back(0);
    Int(b, 0); // type
    Int(b, 0); // axis
    Int(b, 2); // joyNum
    return b;
}

// Counts the references a remap visits and hands each ID back unchanged, so the remap itself
// alters nothing.
struct NoReferences : GenerateIDFunctor
{
    int calls = 0;
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags) override
    {
        ++calls;
        return id;
    }
};
}

TEST(InputManagerStoredForm, OneAxisByteForByte)
{
    ScopedInputManager scoped;
    InputManager& input = *scoped;
    // A new manager starts with its default axes, which would otherwise be written ahead of this
    // one.
    input.GetAxes().clear();
    InputAxis turn("Turn");
    turn.SetNegativeButton(StringToKey("a"));
    turn.SetPositiveButton(StringToKey("d"));
    turn.SetAltNegativeButton(StringToKey("left"));
    turn.SetGravity(3.0f);
    turn.SetSensitivity(2.0f);
    turn.SetSnap(true);
    turn.SetJoystickNumber(2);
    turn.SetValue(0.5f); // run-time state, not stored
    input.GetAxes().push_back(turn);

    EXPECT_EQ(Write(input), TurnAxisFixture());

    ScopedInputManager other;
    const std::vector<UInt8> fixture = TurnAxisFixture();
    // Consuming exactly the fixture's size shows that no field was skipped or read twice, which
    // matching values alone might not reveal.
    EXPECT_EQ(Read(*other, fixture), fixture.size());
    ASSERT_EQ(other->GetAxes().size(), 1u);
    const InputAxis& a = other->GetAxes()[0];
    EXPECT_EQ(a.GetName(), "Turn");
    EXPECT_EQ(a.GetNegativeButton(), 'a');
    EXPECT_EQ(a.GetPositiveButton(), 'd');
    // The file holds the name "left"; the axis holds its code, 276.
    EXPECT_EQ(a.GetAltNegativeButton(), 276);
    EXPECT_EQ(a.GetAltPositiveButton(), 0);
    EXPECT_EQ(a.GetGravity(), 3.0f);
    EXPECT_EQ(a.GetDeadZone(), 0.001f);
    EXPECT_EQ(a.GetSensitivity(), 2.0f);
    EXPECT_TRUE(a.GetSnap());
    EXPECT_FALSE(a.GetInvert());
    EXPECT_EQ(a.GetType(), 0);
    EXPECT_EQ(a.GetJoystickNumber(), 2);
    EXPECT_EQ(a.GetValue(), 0.0f);
}

TEST(InputManagerStoredForm, DefaultAxesRoundTrip)
{
    ScopedInputManager source;
    const std::vector<UInt8> bytes = Write(*source);

    ScopedInputManager target;
    // Stale entries show that reading replaces the list: 3 old axes must become 17, not 20, and
    // the old name must be gone.
    target->GetAxes().resize(3);
    target->GetAxes()[0].SetName("Stale");
    EXPECT_EQ(Read(*target, bytes), bytes.size());
    ASSERT_EQ(target->GetAxes().size(), 17u);
    for (size_t i = 0; i < 17; ++i)
    {
        const InputAxis& a = source->GetAxes()[i];
        const InputAxis& b = target->GetAxes()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.GetType(), b.GetType());
        EXPECT_EQ(a.GetPositiveButton(), b.GetPositiveButton());
        EXPECT_EQ(a.GetNegativeButton(), b.GetNegativeButton());
        EXPECT_EQ(a.GetAltPositiveButton(), b.GetAltPositiveButton());
        EXPECT_EQ(a.GetAltNegativeButton(), b.GetAltNegativeButton());
        EXPECT_EQ(a.GetGravity(), b.GetGravity());
        EXPECT_EQ(a.GetDeadZone(), b.GetDeadZone());
        EXPECT_EQ(a.GetSensitivity(), b.GetSensitivity());
        EXPECT_EQ(a.GetSnap(), b.GetSnap());
        EXPECT_EQ(a.GetInvert(), b.GetInvert());
        EXPECT_EQ(a.GetAxis(), b.GetAxis());
    }
    // Writing again catches fields that the loop above doesn't compare, such as the joystick
    // number and the descriptive names.
    EXPECT_EQ(Write(*target), bytes);

    // An empty axis list is stored as a zero count and read back as no axes.
    target->GetAxes().clear();
    const std::vector<UInt8> empty = Write(*target);
    EXPECT_EQ(empty, std::vector<UInt8>(4, 0));
    EXPECT_EQ(Read(*source, empty), 4u);
    EXPECT_TRUE(source->GetAxes().empty());
}

TEST(InputManagerStoredForm, UnknownAndUnnamedKeysBecomeNoKey)
{
    ScopedInputManager scoped;
    const std::vector<UInt8> fixture = TurnAxisFixture("no such key");
    // An unknown name costs only its own binding. All bytes are still consumed and the negative
    // key reads as before, so the fields around it don't shift.
    EXPECT_EQ(Read(*scoped, fixture), fixture.size());
    ASSERT_EQ(scoped->GetAxes().size(), 1u);
    EXPECT_EQ(scoped->GetAxes()[0].GetPositiveButton(), 0);
    EXPECT_EQ(scoped->GetAxes()[0].GetNegativeButton(), 'a');

    // A code without a name is written as the empty name.
    scoped->GetAxes()[0].SetPositiveButton(128);
    // The name of code 128 is lost in storage: it is written as an empty string, which reads back
    // as 0.
    EXPECT_EQ(Write(*scoped), TurnAxisFixture(""));
}

TEST(InputManagerStoredForm, TypeTree)
{
    ScopedInputManager scoped;
    TypeTreeNode root;
    TypeTreeTransfer transfer(root, kNoTransferOptions, &*scoped, sizeof(InputManager));
    scoped->TransferTypeTree(transfer);

    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "InputManager");
    // A size of -1 stands for no fixed size, as the axis list varies in length.
    EXPECT_EQ(root.m_ByteSize, -1);
    ASSERT_EQ(root.m_Children.size(), 1u);
    const TypeTreeNode* axes = root.FindPath("m_Axes");
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->m_Type, "vector");
    EXPECT_TRUE(axes->m_MetaFlag & kDebugPropertyMask);

    const TypeTreeNode* axis = root.FindPath("m_Axes.Array.data");
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->m_Type, "InputAxis");
    EXPECT_EQ(axis->m_Version, 3);

    // The order is part of the check, since it is also the order in which the values lie in the
    // stored bytes.
    const struct
    {
        const char* name;
        const char* type;
    } members[] = {
        {"m_Name", "string"},         {"descriptiveName", "string"},   {"descriptiveNegativeName", "string"},
        {"negativeButton", "string"}, {"positiveButton", "string"},    {"altNegativeButton", "string"},
        {"altPositiveButton", "string"}, {"gravity", "float"},         {"dead", "float"},
        {"sensitivity", "float"},     {"snap", "bool"},                {"invert", "bool"},
        {"type", "int"},              {"axis", "int"},                 {"joyNum", "int"},
    };
    ASSERT_EQ(axis->m_Children.size(), std::size(members));
    size_t i = 0;
    for (const TypeTreeNode& child : axis->m_Children)
    {
        SCOPED_TRACE(members[i].name);
        EXPECT_EQ(child.m_Name, members[i].name);
        EXPECT_EQ(child.m_Type, members[i].type);
        // The axis array's flag reaches every member; padding follows invert only.
        EXPECT_TRUE(child.m_MetaFlag & kDebugPropertyMask);
        // Both sides are reduced to bool first: the flag test yields a mask value, not 1. It must
        // be set for invert and clear for the other members.
        EXPECT_EQ((child.m_MetaFlag & kAlignBytesFlag) != 0, std::strcmp(members[i].name, "invert") == 0);
        ++i;
    }
    EXPECT_EQ(axis->FindChild("gravity")->m_ByteSize, 4);
    EXPECT_EQ(axis->FindChild("snap")->m_ByteSize, 1);
    EXPECT_TRUE(axis->m_MetaFlag & kAnyChildUsesAlignBytesFlag);
}

TEST(InputManagerStoredForm, HoldsNoReferences)
{
    ScopedInputManager scoped;
    NoReferences functor;
    PPtrRemapTransfer transfer(functor, true);
    scoped->TransferPPtrRemap(transfer);
    // Axes hold strings, numbers and flags but no object pointers, so the functor is never called,
    // and the 17 default axes come through the remap untouched.
    EXPECT_EQ(functor.calls, 0);
    EXPECT_EQ(scoped->GetAxes().size(), 17u);
}

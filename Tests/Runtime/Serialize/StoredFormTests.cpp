/*
 * Pins the bytes that the transfer routines produce for strings, containers, primitives, object
 * references and untyped data, and the values that come back when bytes are read. A tested value
 * sits in a one-field record or a small struct whose single Transfer routine serves both
 * directions, so the order of its calls is the layout. WriteRecord gives bytes to compare with a
 * literal, and ReadRecord fills a record from bytes, often those just written. The last tests feed
 * counts and lengths that the data cannot satisfy, then check the values left behind and the
 * errors logged.
 */
#include "Common/LogCapture.h"
#include "SerializeTestSupport.h"

#include <gtest/gtest.h>
#include <map>

// Stored forms of the primitives, containers and references, byte for byte.
namespace
{
struct TestVector3
{
    float x = 0, y = 0, z = 0;
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(Vector3f)
};
template<class TransferFunction> void TestVector3::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}

// Lends a bare value the Transfer routine that WriteRecord and ReadRecord need. The field name
// adds nothing to the bytes: a UInt16 wrapped this way is stored in exactly 2.
template<class T>
struct One
{
    T value{};
    DECLARE_SERIALIZE(One)
};
template<class T> template<class TransferFunction> void One<T>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
}

template<class T> std::vector<UInt8> StoredForm(const T& value)
{
    One<T> record;
    record.value = value;
    return WriteRecord(record);
}

// Takes the bytes by value, so a temporary from Bytes or StoredForm can be passed while ReadRecord
// gets a named vector. The count ReadRecord returns is dropped; tests that need it call ReadRecord
// themselves.
template<class T> T ReadBack(std::vector<UInt8> bytes, TransferOptions options = 0)
{
    One<T> record;
    ReadRecord(record, bytes, options);
    return record.value;
}

TEST(StoredForm, StringsAreCountedAndPadded)
{
    EXPECT_EQ(StoredForm(std::string()), Bytes({0, 0, 0, 0}));
    // A 4-byte count and 5 characters make 9 bytes, so 3 zeros follow to reach 12. The count is 5
    // and leaves the padding out.
    EXPECT_EQ(StoredForm(std::string("hello")), Bytes({5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
    // 4 + 4 is already a multiple of 4, so no padding is added.
    EXPECT_EQ(StoredForm(std::string("abcd")), Bytes({4, 0, 0, 0, 'a', 'b', 'c', 'd'}));
    EXPECT_EQ(ReadBack<std::string>(StoredForm(std::string("hello"))), "hello");
    EXPECT_EQ(ReadBack<std::string>(Bytes({0, 0, 0, 0})), "");
}

struct ByteThenString
{
    UInt8 byte = 1;
    std::string text = "ab";
    DECLARE_SERIALIZE(ByteThenString)
};
template<class TransferFunction> void ByteThenString::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(byte, "byte");
    transfer.Transfer(text, "text");
}

TEST(StoredForm, PaddingIsCountedFromTheStreamStart)
{
    ByteThenString record;
    // The count follows the byte at once; the padding after the characters runs to
    // the next multiple of 4 of the stream: 1 + 4 + 2 + 1.
    EXPECT_EQ(WriteRecord(record), Bytes({1, 2, 0, 0, 0, 'a', 'b', 0}));

    // Read from a stream that starts two bytes earlier, the same record pads differently.
    std::vector<UInt8> shifted = Bytes({9, 9, 1, 2, 0, 0, 0, 'a', 'b', 0xEE});
    MemoryCacher cache(shifted, true);
    BinaryReadTransfer transfer;
    // The record begins at index 2, behind the two 9s: its byte is at 2, its count at 3 to 6 and
    // its characters at 7 and 8.
    transfer.GetCachedReader().Init(cache, 2, 8);
    ByteThenString read;
    read.Transfer(transfer);
    EXPECT_EQ(read.text, "ab");
    EXPECT_EQ(transfer.GetCachedReader().GetPosition(), 9u);
}

// The align member is not transferred. It is a switch for the routine, so a reader would need the
// same setting as the writer to find value at the right offset.
struct ThreeBools
{
    bool a = true, b = false, c = true;
    SInt32 value = 0x11223344;
    bool align = true;
    DECLARE_SERIALIZE(ThreeBools)
};
template<class TransferFunction> void ThreeBools::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    transfer.Transfer(c, "c");
    // Three bools take 3 bytes. With the alignment one zero follows and value starts at offset 4;
    // without it value starts at offset 3, since an integer does not align itself.
    if (align)
        transfer.Align();
    transfer.Transfer(value, "value");
}

TEST(StoredForm, PaddingOnlyWhereTheRoutineAsks)
{
    ThreeBools aligned;
    EXPECT_EQ(WriteRecord(aligned), Bytes({1, 0, 1, 0, 0x44, 0x33, 0x22, 0x11}));
    ThreeBools packed;
    packed.align = false;
    EXPECT_EQ(WriteRecord(packed), Bytes({1, 0, 1, 0x44, 0x33, 0x22, 0x11}));
}

TEST(StoredForm, ArraysAreCountedAndPaddedOnlyForBytes)
{
    EXPECT_EQ(StoredForm(std::vector<TestVector3>()), Bytes({0, 0, 0, 0}));
    std::vector<TestVector3> two(2);
    two[0] = {1, 2, 3};
    two[1] = {4, 5, 6};
    std::vector<UInt8> stored = StoredForm(two);
    // 4 bytes of count plus 2 elements of 3 floats: 4 + 2 * 12 = 28.
    ASSERT_EQ(stored.size(), 28u);
    EXPECT_EQ(stored[0], 2);
    float fifth;
    // Skips the count and four floats to offset 20, which is two[1].y. The copy avoids reading a
    // float through a pointer into a byte array.
    std::memcpy(&fifth, &stored[4 + 4 * 4], 4);
    EXPECT_EQ(fifth, 5.0f);
    std::vector<TestVector3> back = ReadBack<std::vector<TestVector3>>(stored);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].z, 6.0f);

    EXPECT_EQ(StoredForm(std::vector<UInt8>{1, 2, 3}), Bytes({3, 0, 0, 0, 1, 2, 3, 0}));
    // 4 + 6 = 10 bytes and no padding, although 10 is not a multiple of 4; the byte vector above
    // is filled up from 7 to 8.
    EXPECT_EQ(StoredForm(std::vector<UInt16>{1, 2, 3}), Bytes({3, 0, 0, 0, 1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(ReadBack<std::vector<UInt8>>(Bytes({3, 0, 0, 0, 1, 2, 3, 0})), (std::vector<UInt8>{1, 2, 3}));
}

TEST(StoredForm, PairsMapsAndSets)
{
    // The second member follows the first at once, at offset 1, and the 5 bytes are not padded.
    EXPECT_EQ(StoredForm(std::pair<UInt8, SInt32>(7, 9)), Bytes({7, 9, 0, 0, 0}));
    std::map<SInt32, std::string> map{{2, "b"}, {1, "a"}};
    std::vector<UInt8> stored = StoredForm(map);
    // Entries come in key order, not in the order of the initializer. Each takes 12 bytes here:
    // key 4, string count 4, one character and 3 of padding, so the whole is 4 + 2 * 12 = 28.
    EXPECT_EQ(stored, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'b', 0, 0, 0}));
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((ReadBack<std::map<SInt32, std::string>>(stored)), map);
    std::set<UInt16> set{5, 3};
    EXPECT_EQ(StoredForm(set), Bytes({2, 0, 0, 0, 3, 0, 5, 0}));
    EXPECT_EQ(ReadBack<std::set<UInt16>>(StoredForm(set)), set);
}

TEST(StoredForm, PrimitivesAreTheirBytes)
{
    EXPECT_EQ(StoredForm(UInt16(0x0102)), Bytes({2, 1}));
    EXPECT_EQ(StoredForm(SInt16(-2)), Bytes({0xFE, 0xFF}));
    EXPECT_EQ(StoredForm(UInt32(0x01020304)), Bytes({4, 3, 2, 1}));
    EXPECT_EQ(StoredForm(1.0f), Bytes({0, 0, 0x80, 0x3F}));
    EXPECT_EQ(StoredForm(1.0), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(StoredForm(char('x')), Bytes({'x'}));
    // Any non-zero byte reads as true.
    EXPECT_TRUE(ReadBack<bool>(Bytes({2})));
    EXPECT_FALSE(ReadBack<bool>(Bytes({0})));
}

int ToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    return identifier.pathID == 0 ? 0 : 1000 * identifier.fileID + identifier.pathID * 2;
}
// Undoes ToInstanceID: 2014 gives file 2 and 14 / 2 = path 7. Zero and negative IDs leave the
// identifier as constructed.
LocalSerializedObjectIdentifier ToLocal(SInt32 instanceID)
{
    LocalSerializedObjectIdentifier identifier;
    if (instanceID > 0)
    {
        identifier.fileID = instanceID / 1000;
        identifier.pathID = (instanceID % 1000) / 2;
    }
    return identifier;
}

TEST(StoredForm, ReferencesAreFileIDAndPathID)
{
    TestRef reference;
    // A negative ID shows that the sign survives: -24 is 0xFFFFFFE8, stored low byte first.
    reference.instanceID = -24;
    // Outside files: (instance ID, 0), and m_FileID is the ID read back.
    EXPECT_EQ(StoredForm(reference), Bytes({0xE8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(ReadBack<TestRef>(StoredForm(reference)).instanceID, -24);
    EXPECT_EQ(ReadBack<TestRef>(Bytes({0, 0, 0, 0, 0, 0, 0, 0})).instanceID, 0);

    // In files: converted through the persistent manager.
    TestPersistentProvider provider;
    provider.toInstanceID = ToInstanceID;
    provider.toLocal = ToLocal;
    One<TestRef> record;
    record.value.instanceID = 2014;
    EXPECT_EQ(WriteRecord(record, kReadWriteFromSerializedFile), Bytes({2, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(ReadBack<TestRef>(Bytes({2, 0, 0, 0, 7, 0, 0, 0}), kReadWriteFromSerializedFile).instanceID, 2014);
    // A path ID of 0 reads as null even with file ID 3; the mapping would otherwise give 3000.
    EXPECT_EQ(ReadBack<TestRef>(Bytes({3, 0, 0, 0, 0, 0, 0, 0}), kReadWriteFromSerializedFile).instanceID, 0);
}

// The same ID and flag as in the test above, but with no provider set up: the reference is written
// as two zeros, and a stored (2, 7) reads as 0.
TEST(StoredForm, WithoutAPersistentManagerNothingIsInAFile)
{
    One<TestRef> record;
    record.value.instanceID = 2014;
    EXPECT_EQ(WriteRecord(record, kReadWriteFromSerializedFile), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadBack<TestRef>(Bytes({2, 0, 0, 0, 7, 0, 0, 0}), kReadWriteFromSerializedFile).instanceID, 0);
}

struct Typeless
{
    std::vector<UInt8> pixels;
    DECLARE_SERIALIZE(Typeless)
};
// The count must go first. When writing it comes from pixels; when reading it replaces size, and
// pixels is resized to it before the data call, which needs the room to copy into.
template<class TransferFunction> void Typeless::Transfer(TransferFunction& transfer)
{
    unsigned size = unsigned(pixels.size());
    transfer.TransferTypeless(&size, "image data");
    if constexpr (TransferFunction::IsReading())
        pixels.resize(size);
    transfer.TransferTypelessData(size, pixels.empty() ? nullptr : pixels.data());
}

TEST(StoredForm, TypelessDataIsCountedAndPadded)
{
    Typeless record;
    record.pixels = {9, 8, 7, 6, 5};
    std::vector<UInt8> stored = WriteRecord(record);
    EXPECT_EQ(stored, Bytes({5, 0, 0, 0, 9, 8, 7, 6, 5, 0, 0, 0}));
    Typeless back;
    // The result includes the padding: 4 + 5 + 3 = 12.
    EXPECT_EQ(ReadRecord(back, stored), 12u);
    EXPECT_EQ(back.pixels, record.pixels);
}

struct Everything
{
    bool flag = true;
    std::string name = "everything";
    std::vector<std::string> names{"a", "", "abcde"};
    std::map<TestRef, std::vector<SInt32>> byRef{{TestRef{-2}, {1, 2}}, {TestRef{-4}, {}}};
    std::pair<float, TestRef> pair{2.5f, TestRef{-6}};
    std::vector<TestVector3> points{{1, 2, 3}};
    double number = 1e100;
    DECLARE_SERIALIZE(Everything)
    bool operator==(const Everything& o) const
    {
        return flag == o.flag && name == o.name && names == o.names && byRef == o.byRef && pair == o.pair &&
               points.size() == o.points.size() && points[0].y == o.points[0].y && number == o.number;
    }
};
template<class TransferFunction> void Everything::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(flag, "flag");
    // Brings the one-byte flag up to offset 4. The fields after it each take a multiple of 4
    // bytes, which is why the whole record does too.
    transfer.Align();
    transfer.Transfer(name, "name");
    transfer.Transfer(names, "names");
    transfer.Transfer(byRef, "byRef");
    transfer.Transfer(pair, "pair");
    transfer.Transfer(points, "points");
    transfer.Transfer(number, "number");
}

TEST(StoredForm, ARecordReadsBackAsWritten)
{
    Everything written;
    std::vector<UInt8> stored = WriteRecord(written);
    Everything read;
    // A new record starts with the same defaults as the written one. These fields are emptied
    // first, or a read that left them alone would still compare equal.
    read.flag = false;
    read.name.clear();
    read.names.clear();
    read.byRef.clear();
    read.points.clear();
    read.number = 0;
    EXPECT_EQ(ReadRecord(read, stored), stored.size());
    EXPECT_TRUE(read == written);
    EXPECT_EQ(stored.size() % 4, 0u);
}

TEST(StoredForm, CountsThatCannotFitAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* what;
        std::vector<UInt8> bytes;
    };
    // The last case is the boundary: 5 characters claimed where 4 are left.
    const Case cases[] = {
        {"huge string", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'})},
        {"negative count", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"one short", Bytes({5, 0, 0, 0, 'a', 'b', 'c', 'd'})},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the expected single error belongs to that case alone.
        LogCapture log;
        std::vector<UInt8> bytes = c.bytes;
        EXPECT_EQ(ReadBack<std::string>(bytes), "") << c.what;
        EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1u) << c.what;
    }

    LogCapture log;
    // 0x10000000 vectors of three floats claimed by 8 bytes.
    EXPECT_TRUE(ReadBack<std::vector<TestVector3>>(Bytes({0, 0, 0, 0x10, 1, 2, 3, 4})).empty());
    EXPECT_TRUE((ReadBack<std::map<SInt32, SInt32>>(Bytes({0, 0, 0, 0x10, 1, 2, 3, 4})).empty()));
    // Nested: the outer count fits, an inner one does not.
    std::vector<std::string> nested = ReadBack<std::vector<std::string>>(Bytes({1, 0, 0, 0, 0xFF, 0, 0, 0}));
    // The outer count of 1 is accepted, so its element exists, but the inner count of 255 has no
    // bytes behind it and the string stays empty.
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], "");
    Typeless typeless;
    std::vector<UInt8> bytes = Bytes({0xFF, 0xFF, 0, 0, 1, 2});
    // Claims 0xFFFF bytes where 2 remain. The count must come back as 0, since Transfer resizes
    // pixels to whatever it receives.
    ReadRecord(typeless, bytes);
    EXPECT_TRUE(typeless.pixels.empty());
    // One error for each of the four reads above: vector, map, nested string and typeless data.
    EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 4u);
}

TEST(StoredForm, ATruncatedRecordReadsAsZeros)
{
    LogCapture log;
    Everything written;
    std::vector<UInt8> stored = WriteRecord(written);
    // Cuts into the last field only: number is 8 bytes long and keeps 3 of them, so the fields
    // before it are complete and one error is logged.
    stored.resize(stored.size() - 5);
    Everything read;
    ReadRecord(read, stored);
    // The member started at 1e100, so the failed read overwrites it with zero instead of leaving
    // it.
    EXPECT_EQ(read.number, 0.0);
    EXPECT_EQ(read.name, "everything");
    EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1u);
}
}

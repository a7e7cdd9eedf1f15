/*
 * Tests SerializedFile against files spelled out byte by byte, and against files it wrote itself.
 * Hex text becomes bytes through HexBytes, Patched damages chosen fields, and OpenFromDisk stores
 * the result in the fixture's folder and opens it. Objects are then read into an ObjectSlot, which
 * destroys them, while the fixture's provider converts their references. LogCapture checks which
 * refusals are silent and which report a message. Many patch offsets are sums over the layouts of
 * the two hex files, so a changed field there shifts them.
 */
#include "Common/LogCapture.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "SerializeTestClasses.h"
#include "SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The smallest readable file of format 8: 42 bytes.
const char* const kMinimalFile = R"(
    0000001E 0000002A 00000008   # metadata size 30, file size 42, format 8 (big-endian)
    00                           # byte order: machine
    332E332E30663400             # "3.3.0f4"
    09000000                     # target platform 9
    00000000                     # no type trees
    00000000                     # short local IDs
    00000000                     # no objects
    00000000                     # no external references
    00                           # empty trailing string
)";

// Two things (class 195) and one external reference: 153 bytes.
const char* const kTwoThingsFile = R"(
    00000069 00000099 00000008   # metadata size 105, file size 153, format 8
    # data, at 12: thing 1 (20 bytes) then thing 2 (16 bytes)
    02000000 61620000            # m_Name "ab" and padding
    07000000                     # m_Value 7
    00000000 02000000            # m_Other: this file, local ID 2
    00000000                     # m_Name ""
    FFFFFFFF                     # m_Value -1
    01000000 05000000            # m_Other: external file 1, local ID 5
    # metadata, at 48
    00 332E332E30663400 09000000 00000000 00000000
    02000000                     # two objects
    01000000 0C000000 14000000 C3000000 C300 0000   # ID 1 at 12, 20 bytes, type 195, class 195
    02000000 20000000 10000000 C3000000 C300 0000   # ID 2 at 32, 16 bytes
    01000000                     # one external reference
    00                           # second path ""
    01000000 02000000 03000000 04000000   # GUID
    02000000                     # type 2
    6C6962726172792F6F7468657200 # "library/other"
    00
)";

// Opens test files from a private folder, with the test classes registered and a provider
// installed. The counter gives each file its own name, starting with "file0", and one test expects
// that name in a message.
class SerializedFileTest : public SerializeClassesTest
{
protected:
    // Opens bytes from disk; the file stays readable for the test.
    std::unique_ptr<SerializedFile> OpenFromDisk(const std::vector<UInt8>& bytes, TransferOptions options = 0)
    {
        // A refused file comes back as null, so tests check acceptance by the pointer alone.
        std::unique_ptr<SerializedFile> file(new SerializedFile);
        std::string path = folder.Write("file" + std::to_string(m_Count++), bytes);
        if (!file->InitializeRead(path, ResourceImageGroup(), 16384, 2, options))
            return nullptr;
        return file;
    }

    TemporaryFolder folder;
    TestPersistentProvider provider;
    int m_Count = 0;
};

TEST_F(SerializedFileTest, TheMinimalFileIsRead)
{
    std::vector<UInt8> bytes = HexBytes(kMinimalFile);
    ASSERT_EQ(bytes.size(), 42u);
    LogCapture log;
    std::unique_ptr<SerializedFile> file = OpenFromDisk(bytes);
    ASSERT_TRUE(file);
    // The header's sizes agree: 12 header bytes and 30 of metadata make the stored 42.
    EXPECT_EQ(file->GetFormatVersion(), 8);
    EXPECT_EQ(file->GetVersionString(), "3.3.0f4");
    EXPECT_EQ(file->GetTargetPlatform(), 9);
    EXPECT_FALSE(file->IsSwapped());
    // The options passed in were 0, so this flag is set by the file itself.
    EXPECT_EQ(file->GetOptions(), kSerializedFileOpenedForRead);
    EXPECT_TRUE(file->GetObjectTable().empty());
    // An empty table answers 0, which is not a usable local ID: WriteObject refuses it.
    EXPECT_EQ(file->GetHighestLocalID(), 0);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SerializedFileTest, OurWriterProducesTheMinimalFileExactly)
{
    SerializedFile file;
    file.InitializeWrite();
    std::vector<UInt8> written;
    ASSERT_TRUE(file.FinishWriting(written));
    // Nothing was added, so the bytes show the writer's defaults: format 8, version "3.3.0f4",
    // platform 9, and zero counts.
    EXPECT_EQ(written, HexBytes(kMinimalFile));
}

TEST_F(SerializedFileTest, ObjectsOfAHandWrittenFileAreRead)
{
    provider.toInstanceID = [](const LocalSerializedObjectIdentifier& id) {
        // The formula keeps the file and the local ID visible in the result. Thing 1 refers to
        // this file's ID 2, giving 100 * 1 + 4 = 104; thing 2 refers to file 1, ID 5, giving 100 *
        // 2 + 10 = 210.
        return id.pathID == 0 ? 0 : 100 * (id.fileID + 1) + 2 * id.pathID;
    };
    std::unique_ptr<SerializedFile> file = OpenFromDisk(HexBytes(kTwoThingsFile));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->GetExternalReferences().size(), 1u);
    const FileIdentifier& external = file->GetExternalReferences()[0];
    EXPECT_EQ(external.pathName, "library/other");
    EXPECT_EQ(external.type, 2);
    // The last of the four GUID words, so the words before it were read at the right width.
    EXPECT_EQ(external.guid.data[3], 4u);
    EXPECT_EQ(external.bufferedPath, "");
    EXPECT_EQ(file->GetHighestLocalID(), 2);
    EXPECT_EQ(file->GetClassID(2), 195);
    // An ID the table does not hold answers -1 instead of failing.
    EXPECT_EQ(file->GetClassID(3), -1);

    LogCapture log;
    ObjectSlot first, second;
    // The second argument is the instance ID the object gets. It is unrelated to the local ID,
    // which just finds the record.
    file->ReadObject(1, 1000, kCreateDefault, true, first.object);
    file->ReadObject(2, 1002, kCreateDefault, true, second.object);
    ASSERT_TRUE(first.object && second.object);
    SerializeTestThing* one = first.As<SerializeTestThing>();
    SerializeTestThing* two = second.As<SerializeTestThing>();
    EXPECT_STREQ(one->GetName(), "ab");
    EXPECT_EQ(one->m_Value, 7);
    EXPECT_EQ(one->m_Other.GetInstanceID(), 104);
    EXPECT_STREQ(two->GetName(), "");
    EXPECT_EQ(two->m_Value, -1);
    EXPECT_EQ(two->m_Other.GetInstanceID(), 210);
    EXPECT_TRUE(one->IsPersistent());
    EXPECT_EQ(one->GetInstanceID(), 1000);
    // Reading also registers the object, so it can be found by its instance ID at once.
    EXPECT_EQ(FindLoadedObjectByInstanceID(1002), two);
    EXPECT_EQ(one->GetHideFlags(), 0);
    // The file reads; awaking is the persistent manager's business.
    EXPECT_EQ(one->m_AwakeMode, -1);
    EXPECT_EQ(log.Count(), 0u);

    // Reading into an object that exists reloads it.
    one->m_Value = 99;
    // Kept to prove that the reload fills the same object and does not make another.
    Object* before = first.object;
    // The fourth argument sets persistence on a reload too: it is false here, and IsPersistent
    // turns false below.
    file->ReadObject(1, 1000, kCreateDefault, false, first.object);
    EXPECT_EQ(first.object, before);
    EXPECT_EQ(one->m_Value, 7);
    EXPECT_FALSE(one->IsPersistent());
}

TEST_F(SerializedFileTest, TheSameFileIsReadFromMemoryBlocks)
{
    // The file lies at offset 100 of two memory blocks, straddling the first block's end.
    std::vector<UInt8> file = HexBytes(kTwoThingsFile);
    const size_t blockSize = MemoryCacherReadBlocks::kMemoryBlockSize;
    // The first block gets 40 of the file's 153 bytes. Thing 2 lies at 32 to 47, so its name and
    // value end the first block and its reference starts the second, as does all of the metadata
    // from 48.
    size_t start = blockSize - 40;
    // The filler is not zero, so a read that starts before the file gives wrong numbers and not
    // harmless zeros.
    std::vector<UInt8> stream(start + file.size(), 0xEE);
    std::copy(file.begin(), file.end(), stream.begin() + ptrdiff_t(start));
    std::vector<UInt8> blockA(stream.begin(), stream.begin() + blockSize);
    std::vector<UInt8> blockB(stream.begin() + blockSize, stream.end());
    UInt8* blocks[] = {blockA.data(), blockB.data()};

    SerializedFile serialized;
    ASSERT_TRUE(serialized.InitializeRead(blocks, stream.size(), start, 0));
    EXPECT_TRUE(serialized.IsMemoryBacked());
    // A file read from memory has no path and calls itself "none".
    EXPECT_EQ(serialized.GetPathName(), "none");
    ObjectSlot slot;
    serialized.ReadObject(2, 1004, kCreateDefault, true, slot.object);
    ASSERT_TRUE(slot.object);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Value, -1);

    // A length that runs past the file's end is refused.
    SerializedFile longer;
    // Starting a byte early puts 0xEE in front of the header and shifts its fields: the metadata
    // size reads 0xEE000000 and the file size 0x69000000, neither of which fits the 154 bytes
    // offered.
    EXPECT_FALSE(longer.InitializeRead(blocks, stream.size(), start - 1, 0));
}

// The minimal file with one byte changed, or with a different tail.
std::vector<UInt8> Patched(std::vector<UInt8> bytes, size_t offset, std::initializer_list<int> values)
{
    // The vector was taken by value, so the caller's bytes stay as they were. Values overwrite and
    // never extend, so offset plus their count must lie within the bytes.
    for (int v : values)
        bytes[offset++] = UInt8(v);
    return bytes;
}

TEST_F(SerializedFileTest, BadHeadersAndTablesAreRefused)
{
    const std::vector<UInt8> minimal = HexBytes(kMinimalFile);
    const std::vector<UInt8> two = HexBytes(kTwoThingsFile);
    // One byte is added while the header still says 42.
    std::vector<UInt8> longer = minimal;
    longer.push_back(0);
    // The sizes agree, 12 + 8 = 20, and the version text fills the file to its last byte, so the
    // missing zero terminator is the one thing wrong.
    std::vector<UInt8> truncatedString = HexBytes("00000008 00000014 00000008 00 332E332E306634");

    struct Case
    {
        const char* what;
        std::vector<UInt8> bytes;
    };
    // In the header, bytes 0 to 3 are the metadata size, 4 to 7 the file size and 8 to 11 the
    // format, high byte first; byte 12 is the byte order in the minimal file. In the larger file
    // the metadata starts at 48, with the object count at +21, the first record at +25 and the
    // external count at +65. A record takes 20 bytes, with its data size at +8, so 25 + 28 is the
    // size of the second.
    const Case cases[] = {
        {"11 bytes", std::vector<UInt8>(minimal.begin(), minimal.begin() + 11)},
        {"12 bytes: the header alone", HexBytes("00000000 0000000C 00000008")},
        {"12 bytes claiming one byte of metadata", HexBytes("00000001 0000000C 00000008")},
        {"stored size shorter than the stream", longer},
        {"stored size longer than the stream", Patched(minimal, 7, {0x2B})},
        {"metadata size 0xFFFFFFFF", Patched(minimal, 0, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"metadata larger than the file", Patched(minimal, 3, {0x2B})},
        {"metadata reaching into the header", Patched(minimal, 3, {0x20})},
        {"format 9", Patched(minimal, 11, {9})},
        {"format 1", Patched(minimal, 11, {1})},
        {"byte order 2", Patched(minimal, 12, {2})},
        {"unterminated version string", truncatedString},
        {"an object past the data", Patched(two, 48 + 25 + 28, {0x11})},
        {"a negative byte size", Patched(two, 48 + 25 + 8 + 3, {0x80})},
        {"a huge object count", Patched(two, 48 + 21, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"a huge external count", Patched(two, 48 + 65, {0xFF, 0xFF, 0xFF, 0x0F})},
        {"a table running past the metadata", Patched(two, 48 + 21, {3})},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the count from including messages of an earlier one.
        LogCapture log;
        EXPECT_FALSE(OpenFromDisk(c.bytes)) << c.what;
        // Inconsistencies of header and table are refused without a message.
        EXPECT_EQ(log.Count(), 0u) << c.what;
    }
}

TEST_F(SerializedFileTest, AnObjectEndingExactlyAtTheDataEndIsAccepted)
{
    // Thing 2 grows by the byte after it: that is the metadata's first byte.
    std::vector<UInt8> two = HexBytes(kTwoThingsFile);
    // Thing 2 ends at 32 + 16 = 48, just where the metadata starts (153 - 105), so the end bound
    // is inclusive.
    EXPECT_TRUE(OpenFromDisk(two));
    // The second record's size becomes 17, and 32 + 17 = 49 is one byte too far.
    EXPECT_FALSE(OpenFromDisk(Patched(two, 48 + 25 + 20 + 8, {0x11})));
}

TEST_F(SerializedFileTest, FormatVersionsPickTheFieldsPresent)
{
    struct Case
    {
        const char* what;
        const char* hex;
        int format;
    };
    // Each metadata size follows from the fields: formats 0 to 4 hold the byte order and three
    // counts, 1 + 12 = 13 bytes, and format 6 adds the trailing string for 14. Format 7 with
    // "3.3.0f4" has 1 + 8 + 16 + 1 = 26. The last case shows that a foreign version string, "x",
    // is accepted while the file holds no objects.
    const Case cases[] = {
        // No version string, platform or long-ID flag below 7; no GUIDs or trailing string below 5.
        {"format 0", "0000000D 00000019 00000000  00 00000000 00000000 00000000", 0},
        {"format 2", "0000000D 00000019 00000002  00 00000000 00000000 00000000", 2},
        {"format 4", "0000000D 00000019 00000004  00 00000000 00000000 00000000", 4},
        {"format 6", "0000000E 0000001A 00000006  00 00000000 00000000 00000000 00", 6},
        {"format 7", "0000001A 00000026 00000007  00 332E332E30663400 00000000 00000000 00000000 00000000 00", 7},
        {"format 7, any version", "00000014 00000020 00000007  00 7800 00000000 00000000 00000000 00000000 00", 7},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<SerializedFile> file = OpenFromDisk(HexBytes(c.hex));
        ASSERT_TRUE(file) << c.what;
        EXPECT_EQ(file->GetFormatVersion(), c.format) << c.what;
        // None of these formats yields a platform, and -2 is the answer then; format 7 has four
        // words after its version where format 8 has five.
        EXPECT_EQ(file->GetTargetPlatform(), -2) << c.what;
        // The two format 7 cases carry version strings of their own, so they are left out.
        if (c.format < 7)
        {
            EXPECT_EQ(file->GetVersionString(), "") << c.what;
        }
    }

    // Format 6 with externals: second path, GUID, type, path.
    std::unique_ptr<SerializedFile> six = OpenFromDisk(HexBytes(R"(
        00000026 00000032 00000006
        00 00000000 00000000
        01000000 7800 0A000000 0B000000 0C000000 0D000000 03000000 7900
        00)"));
    ASSERT_TRUE(six);
    ASSERT_EQ(six->GetExternalReferences().size(), 1u);
    // The second path is stored before the GUID and the main path after the type, so mixing up the
    // two would swap "x" and "y".
    EXPECT_EQ(six->GetExternalReferences()[0].bufferedPath, "x");
    EXPECT_EQ(six->GetExternalReferences()[0].pathName, "y");
    // The first GUID word is stored as 0A000000, which is 10 in the machine's order.
    EXPECT_EQ(six->GetExternalReferences()[0].guid.data[0], 10u);
}

TEST_F(SerializedFileTest, OldFormatsWithObjectsFailTheVersionCheck)
{
    // Format 6 has no version string, so a file with objects is refused...
    const char* withObject = R"(
        00000022 00000032 00000006
        00000000                          # 4 bytes of data
        00 00000000
        01000000 01000000 0C000000 04000000 C3000000 C300 0000
        00000000 00)";
    LogCapture log;
    EXPECT_FALSE(OpenFromDisk(HexBytes(withObject)));
    // The name "file0" holds because this is the first file the test opens. The actual version is
    // empty, since format 6 stores none.
    EXPECT_TRUE(log.Contains("Invalid serialized file version. File: \"" + folder.Path() + "/file0\". Expected "
                             "version: 3.3.0f4. Actual version: ."));
    // ...unless it is the built-in resources file,
    EXPECT_TRUE(OpenFromDisk(HexBytes(withObject), kIsBuiltinResourcesFile));
    // or it says it has type trees (which are then ignored, with a warning).
    LogCapture typeTreeLog;
    // Metadata starts at 50 - 34 = 16, so 16 + 1 is the low byte of the type tree count, just
    // after the byte order.
    EXPECT_TRUE(OpenFromDisk(Patched(HexBytes(withObject), 16 + 1, {1})));
    EXPECT_TRUE(typeTreeLog.Contains("Serialized file contains typetree's but the target can't use them. Will "
                                     "ignore typetrees."));
}

TEST_F(SerializedFileTest, AWrongVersionRefusesOnlyAFileWithObjects)
{
    std::vector<UInt8> two = HexBytes(kTwoThingsFile);
    // The byte after the byte order is the first character of the version, so "3.3.0f4" becomes
    // "4.3.0f4".
    std::vector<UInt8> wrongVersion = Patched(two, 48 + 1, {'4'});
    LogCapture log;
    EXPECT_FALSE(OpenFromDisk(wrongVersion));
    EXPECT_EQ(log.CountContaining("Expected version: 3.3.0f4. Actual version: 4.3.0f4."), 1u);
    // The same change at 12 + 1 in the file without objects does no harm.
    EXPECT_TRUE(OpenFromDisk(Patched(HexBytes(kMinimalFile), 13, {'4'})));
}

TEST_F(SerializedFileTest, AnotherBuildTargetIsRefusedWithItsMessage)
{
    LogCapture log;
    // Offset 21 is the platform: 12 header bytes, 1 for the byte order and 8 for the version.
    // Unlike the version, it is checked even when the file has no objects.
    EXPECT_FALSE(OpenFromDisk(Patched(HexBytes(kMinimalFile), 21, {2})));
    EXPECT_TRUE(log.Contains("The file can not be loaded because it was created for another build target that is "
                             "not compatible with this platform.\nPlease make sure to build asset bundles using the "
                             "build target platform that it is used by."));
}

TEST_F(SerializedFileTest, ObjectsThatCannotBeReadAreReported)
{
    // Thing 1 is stored as class 7, which nothing produces.
    std::vector<UInt8> two = HexBytes(kTwoThingsFile);
    // Offset 16 in a record is the 2-byte class. The 4-byte type before it stays 195, so
    // production goes by the class field.
    std::unique_ptr<SerializedFile> file = OpenFromDisk(Patched(two, 48 + 25 + 16, {7}));
    ASSERT_TRUE(file);
    LogCapture log;
    ObjectSlot slot;
    file->ReadObject(1, 1000, kCreateDefault, true, slot.object);
    // The file opens in spite of the unknown class; the failure comes with the read and leaves the
    // slot null.
    EXPECT_EQ(slot.object, nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 7"));

    // Thing 1's record claims 4 bytes more than its routine reads.
    std::unique_ptr<SerializedFile> longer = OpenFromDisk(Patched(two, 48 + 25 + 8, {0x18}));
    ASSERT_TRUE(longer);
    LogCapture sizeLog;
    longer->ReadObject(1, 1000, kCreateDefault, true, slot.object);
    ASSERT_TRUE(slot.object);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Value, 7);
    EXPECT_EQ(sizeLog.CountContaining("position - byteStart != info.byteSize"), 1u);
    // A wrong size is reported once and the object is still delivered.
    EXPECT_EQ(sizeLog.Count(), 1u);
    // The object has to go before instance ID 1000 is used for the next one.
    slot.Reset();

    // And 4 bytes fewer: the reference runs out of the range and reads as zeros.
    std::unique_ptr<SerializedFile> shorter = OpenFromDisk(Patched(two, 48 + 25 + 8, {0x10}));
    ASSERT_TRUE(shorter);
    LogCapture shortLog;
    shorter->ReadObject(1, 1000, kCreateDefault, true, slot.object);
    ASSERT_TRUE(slot.object);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Value, 7);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Other.GetInstanceID(), 0);
    EXPECT_EQ(shortLog.CountContaining("[Position out of bounds!]"), 1u);
}

TEST_F(SerializedFileTest, TheBuiltinResourcesFileHidesEveryObject)
{
    // The version is changed as well, to show that the built-in flag lifts the version check even
    // with objects present.
    std::unique_ptr<SerializedFile> file = OpenFromDisk(Patched(HexBytes(kTwoThingsFile), 48 + 1, {'4'}), kIsBuiltinResourcesFile);
    ASSERT_TRUE(file);
    ObjectSlot slot;
    file->ReadObject(1, 1000, kCreateDefault, true, slot.object);
    ASSERT_TRUE(slot.object);
    // The flags come from the file's option and not from the stored data: the same object read
    // from an ordinary file has hide flags 0.
    EXPECT_EQ(slot.object->GetHideFlags(), kAllHideFlags);
}

TEST_F(SerializedFileTest, LongIDsUseWideRecords)
{
    // Thing 1 only, with an 8-byte local ID whose low 32 bits are 9.
    const char* wide = R"(
        00000036 00000056 00000008
        02000000 61620000 07000000 00000000 00000000
        00 332E332E30663400 09000000 00000000
        01000000                             # long IDs
        01000000
        09000000 FFFFFFFF 0C000000 14000000 C3000000 C300 0000
        00000000 00)";
    std::unique_ptr<SerializedFile> file = OpenFromDisk(HexBytes(wide));
    ASSERT_TRUE(file);
    // The upper half of the stored ID is FFFFFFFF and is dropped. Records are 24 bytes wide here,
    // so the fields after the ID would be misread at the narrow width.
    EXPECT_TRUE(file->IsAvailable(9));
    ObjectSlot slot;
    file->ReadObject(9, 1000, kCreateDefault, true, slot.object);
    ASSERT_TRUE(slot.object);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Value, 7);
}

TEST_F(SerializedFileTest, SwappedMetadataIsReadInItsOrder)
{
    const char* swapped = R"(
        00000032 00000052 00000008
        02000000 61620000 07000000 00000000 00000000
        01 332E332E30663400 00000009 00000000 00000000
        00000001
        00000004 0000000C 00000014 000000C3 00C3 0000
        00000000 00)";
    // Byte order 1 turns the metadata's numbers around, so the class is stored as 00C3. The header
    // is high byte first in either case.
    std::unique_ptr<SerializedFile> file = OpenFromDisk(HexBytes(swapped));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->IsSwapped());
    EXPECT_EQ(file->GetClassID(4), 195);
    // No class reads swapped data: the object is made and reports the short read.
    LogCapture log;
    ObjectSlot slot;
    file->ReadObject(4, 1000, kCreateDefault, true, slot.object);
    ASSERT_TRUE(slot.object);
    // The value keeps its initial 0 although the file stores 7.
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Value, 0);
    EXPECT_TRUE(log.Contains("position - byteStart != info.byteSize"));
}

TEST_F(SerializedFileTest, DestroyedMarksAndLocalIDs)
{
    std::unique_ptr<SerializedFile> file = OpenFromDisk(HexBytes(kTwoThingsFile));
    ASSERT_TRUE(file);
    std::vector<SInt32> ids;
    file->CollectLocalIDs(ids);
    EXPECT_EQ(ids, (std::vector<SInt32>{1, 2}));
    EXPECT_FALSE(file->IsDirty());

    // The result tells whether the file held the ID, not whether a mark was set.
    EXPECT_TRUE(file->MarkDestroyed(1));
    EXPECT_FALSE(file->IsAvailable(1));
    EXPECT_TRUE(file->IsDirty());
    // For an ID the file lacks, the mark still adds a record, which is why the highest local ID
    // below is 5.
    EXPECT_FALSE(file->MarkDestroyed(5));
    EXPECT_FALSE(file->IsAvailable(5));
    EXPECT_EQ(file->GetHighestLocalID(), 5);
    ids.clear();
    file->CollectLocalIDs(ids);
    // ID 1 is marked and 5 exists just as a mark, so neither is listed.
    EXPECT_EQ(ids, std::vector<SInt32>{2});

    ObjectSlot slot;
    file->ReadObject(1, 1000, kCreateDefault, true, slot.object);
    // A destroyed record is not read, though its bytes are still in the file.
    EXPECT_EQ(slot.object, nullptr);
}

TEST_F(SerializedFileTest, AFileWeWriteReadsBackObjectForObject)
{
    // The persistent manager's part, played by the test: objects -10..-40 live in this
    // file under local ID -id; object 5000 lives in "library/other" under local ID 7.
    SerializedFile written;
    provider.toLocal = [&written](int instanceID) {
        LocalSerializedObjectIdentifier id;
        if (instanceID < 0)
            id.pathID = -instanceID;
        else if (instanceID == 5000)
        {
            // The reference is added when a reference to object 5000 is first converted, in the
            // middle of writing. The check keeps repeated questions from adding it twice.
            if (written.GetExternalReferences().empty())
            {
                FileIdentifier other;
                other.pathName = "library/other";
                other.type = 3;
                written.AddExternalReference(other);
            }
            // External files count from 1, as 0 means this file; the first entry of the list is
            // therefore 1.
            id.fileID = 1;
            id.pathID = 7;
        }
        return id;
    };

    std::vector<ObjectSlot> sources(4);
    for (int i = 0; i < 4; i++)
    {
        sources[size_t(i)].object = Object::CreateByClassID(ClassID(SerializeTestThing));
        SerializeTestThing* thing = sources[size_t(i)].As<SerializeTestThing>();
        // The names are 0, 3, 6 and 9 characters long, so padding to 4 bytes needs 0, 1, 2 and 3
        // bytes.
        thing->SetName(std::string(size_t(i * 3), 'n').c_str());
        thing->m_Value = i * 11 - 5;
    }
    sources[0].As<SerializeTestThing>()->m_Other.SetInstanceID(-20);
    sources[1].As<SerializeTestThing>()->m_Other.SetInstanceID(5000);
    // No object is written under local ID 99999; the reference has to survive all the same. The
    // fourth thing keeps a null reference.
    sources[2].As<SerializeTestThing>()->m_Other.SetInstanceID(-99999);

    written.InitializeWrite();
    // Written out of order; the table is sorted by local ID.
    const SInt32 localIDs[] = {30, 10, 20, 40};
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(written.WriteObject(*sources[size_t(i)].object, localIDs[i]));
    LogCapture log;
    // Local ID 10 is already taken and 0 is not allowed. Each refusal logs one message, and the
    // count is still 2 at the end, so nothing later complains.
    EXPECT_FALSE(written.WriteObject(*sources[0].object, 10));
    EXPECT_FALSE(written.WriteObject(*sources[0].object, 0));
    EXPECT_EQ(log.Count(), 2u);
    std::string path = folder.Path() + "/written";
    ASSERT_TRUE(written.FinishWriting(path));

    provider.toInstanceID = [](const LocalSerializedObjectIdentifier& id) {
        // Reading uses another formula than writing, so the expected IDs below cannot match by
        // accident: local ID 20 here gives 40, and ID 7 in file 1 gives 100014.
        return id.pathID == 0 ? 0 : id.fileID * 100000 + 2 * id.pathID;
    };
    SerializedFile read;
    ASSERT_TRUE(read.InitializeRead(path, ResourceImageGroup(), 16384, 2, 0));
    const std::vector<ObjectInfo>& table = read.GetObjectTable();
    ASSERT_EQ(table.size(), 4u);
    for (size_t i = 0; i < table.size(); i++)
    {
        // The table runs 10, 20, 30, 40 although the objects were written as 30, 10, 20, 40.
        EXPECT_EQ(table[i].localID, SInt32(10 * (i + 1)));
        EXPECT_EQ(table[i].byteStart % 4, 0);
        EXPECT_EQ(table[i].classID, 195);
    }
    ASSERT_EQ(read.GetExternalReferences().size(), 1u);
    EXPECT_EQ(read.GetExternalReferences()[0].pathName, "library/other");
    EXPECT_EQ(read.GetExternalReferences()[0].type, 3);

    for (int i = 0; i < 4; i++)
    {
        // Declared inside the loop, so each copy is destroyed before the next is read.
        ObjectSlot slot;
        read.ReadObject(localIDs[i], 2000 + 2 * i, kCreateDefault, true, slot.object);
        ASSERT_TRUE(slot.object) << i;
        SerializeTestThing* source = sources[size_t(i)].As<SerializeTestThing>();
        SerializeTestThing* copy = slot.As<SerializeTestThing>();
        EXPECT_STREQ(copy->GetName(), source->GetName());
        EXPECT_EQ(copy->m_Value, source->m_Value);
    }
    ObjectSlot slot;
    read.ReadObject(30, 2000, kCreateDefault, true, slot.object);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Other.GetInstanceID(), 40);
    // Instance ID 2000 is used for all three reads, so the slot is emptied between them.
    slot.Reset();
    read.ReadObject(10, 2000, kCreateDefault, true, slot.object);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Other.GetInstanceID(), 100014);
    slot.Reset();
    read.ReadObject(20, 2000, kCreateDefault, true, slot.object);
    EXPECT_EQ(slot.As<SerializeTestThing>()->m_Other.GetInstanceID(), 2 * 99999);
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(SerializedFileTest, ObjectsReadOnTheLoadingThreadWaitForIntegration)
{
    std::unique_ptr<SerializedFile> file = OpenFromDisk(HexBytes(kTwoThingsFile));
    ASSERT_TRUE(file);
    ObjectSlot slot;
    file->ReadObject(1, 1000, kCreateFromLoadingThread, true, slot.object);
    ASSERT_TRUE(slot.object);
    EXPECT_EQ(slot.object->GetInstanceID(), 1000);
    // The object knows its ID but is not in the object map yet, so no look-up can find it half
    // loaded.
    EXPECT_EQ(FindLoadedObjectByInstanceID(1000), nullptr);
    // Stands for the integration step, done before the slot destroys the object.
    Object::InsertInstanceIDLocked(slot.object);
}

// Look-ups go straight to the entry when the local IDs run without gaps, and search
// otherwise; every layout must find exactly the IDs it holds.
TEST_F(SerializedFileTest, EveryLocalIDIsFoundWhetherTheIDsRunInARowOrNot)
{
    struct Layout
    {
        const char* name;
        std::vector<SInt32> localIDs;
    };
    // The run from -3 has to step over 0, which cannot be written. ID 1 is therefore at index 3
    // and not at 1 - (-3) = 4, so plain subtraction would miss it.
    const Layout layouts[] = {
        {"in a row from 1", {1, 2, 3, 4, 5, 6}},
        {"in a row from -3", {-3, -2, -1, 1, 2}},
        {"one gap", {1, 2, 3, 5, 6, 7}},
        {"sparse", {2, 9, 10, 40, 41, 1000}},
        {"one object", {7}},
    };
    ObjectSlot source;
    source.object = Object::CreateByClassID(ClassID(SerializeTestThing));
    for (const Layout& layout : layouts)
    {
        SerializedFile written;
        written.InitializeWrite();
        // One object is written under every ID, since just the table matters here.
        for (SInt32 id : layout.localIDs)
            ASSERT_TRUE(written.WriteObject(*source.object, id)) << layout.name;
        const std::string path = folder.Path() + "/layout" + std::to_string(m_Count++);
        ASSERT_TRUE(written.FinishWriting(path)) << layout.name;
        SerializedFile read;
        ASSERT_TRUE(read.InitializeRead(path, ResourceImageGroup(), 16384, 2, 0)) << layout.name;

        // Then a destroyed mark: for an ID the file does not hold, it adds a record that
        // breaks the row.
        const SInt32 marked = layout.localIDs.front() + 1;
        const bool markedIsHeld =
            std::find(layout.localIDs.begin(), layout.localIDs.end(), marked) != layout.localIDs.end();
        const int thing = int(ClassID(SerializeTestThing));
        // The first pass checks the table as read, the second after the mark set at the end of the
        // first.
        for (int pass = 0; pass < 2; ++pass)
        {
            // Three IDs beyond each end are tried as well, where a direct index would leave the
            // table.
            for (SInt32 id = layout.localIDs.front() - 3; id <= layout.localIDs.back() + 3; ++id)
            {
                const bool held = std::find(layout.localIDs.begin(), layout.localIDs.end(), id) != layout.localIDs.end();
                const bool destroyed = pass == 1 && id == marked;
                EXPECT_EQ(read.IsAvailable(id), held && !destroyed) << layout.name << " " << id << " pass " << pass;
                // A destroyed ID has no available class, while GetClassID below still answers for
                // one the file held.
                EXPECT_EQ(read.GetAvailableClassID(id), held && !destroyed ? thing : -1) << layout.name << " " << id;
                if (held)
                    EXPECT_EQ(read.GetClassID(id), thing) << layout.name << " " << id;
                else if (!destroyed)
                    EXPECT_EQ(read.GetClassID(id), -1) << layout.name << " " << id;
            }
            if (pass == 0)
                EXPECT_EQ(read.MarkDestroyed(marked), markedIsHeld) << layout.name;
        }
    }
}
}

/*
 * These tests compress data in memory, feed it to a CompressedFileStreamMemory and compare what
 * comes out. Feed takes the input in pieces, reads the properties from the first one and decodes
 * into an array of 102,400-byte blocks. ReadDirectoryFromMemory then parses the file table at the
 * head of the decoded bytes and may be called again as more data arrives. Failures of either step
 * are kept as a message in the stream, which is why the tests look at GetError before trusting a
 * result.
 */
#include "Common/WebFileTestData.h"
#include "Runtime/Serialize/CompressedFileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

// In the test data's namespace: its names do not reach the folder's other sources.
namespace webtest
{

namespace
{
const char* const kProperties = "Invalid Tolvu Web File (Couldn't Decode Properties).";
const char* const kDecompression = "Invalid Tolvu Web File (Decompression Failure).";
const char* const kDirectory = "Invalid Tolvu Web File (Can't read Directory).";

// GetError gives null while there is no error. Mapping that to an empty string lets the tests
// compare text, not pointers, and avoids building a std::string from null.
std::string ErrorOf(const CompressedFileStream& s)
{
    return s.GetError() ? s.GetError() : "";
}

// Copies what has been decoded so far, which can be less than the announced size. CopyDecoded
// joins the separate blocks into one run of bytes.
Bytes Decoded(const CompressedFileStreamMemory& s)
{
    Bytes out(s.GetDecodedBytes());
    EXPECT_TRUE(s.CopyDecoded(0, out.data(), out.size()));
    return out;
}

// The first file is longer than one 102,400-byte block, the second is repetitive text that
// compresses well, and the third is empty, so its start equals its end. Other tests rely on this
// order and on there being three.
std::vector<std::pair<std::string, Bytes>> SampleFiles()
{
    Bytes text;
    for (int i = 0; i < 30000; ++i)
        text.push_back(uint8_t("level data "[i % 11]));
    return {{"CustomAssetBundle-1", RandomBytes(150000, 1)}, {"CustomAssetBundle-1.resS", text},
            {"empty", {}}};
}
}

TEST(CompressedFileStream, DecodesPiecesOfAnySizeAndReadsTheFileTable)
{
    const auto files = SampleFiles();
    const Bytes decoded = MakeDecodedData(files);
    const Bytes compressed = CompressClassic(decoded);

    // The fixed seed gives the same piece sizes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round)
    {
        CompressedFileStreamMemory stream;
        size_t at = 0;
        // The first piece must hold the 13 property bytes; after that any size goes.
        size_t piece = 13 + rng() % 100;
        while (at < compressed.size())
        {
            const size_t n = std::min(piece, compressed.size() - at);
            stream.Feed(compressed.data() + at, n);
            at += n;
            // Round 0 goes on byte by byte; the later rounds mix pieces of 1 to 40,000 bytes.
            piece = round == 0 ? 1 : 1 + rng() % 40000;
        }
        ASSERT_EQ(ErrorOf(stream), "");
        // The first value is the size announced in the header, the second the number of bytes
        // produced. They agree only once decoding is complete.
        ASSERT_EQ(stream.GetDecodedSize(), decoded.size());
        ASSERT_EQ(stream.GetDecodedBytes(), decoded.size());
        EXPECT_EQ(Decoded(stream), decoded);

        ASSERT_TRUE(stream.ReadDirectoryFromMemory());
        const auto& table = stream.GetFiles();
        ASSERT_EQ(table.size(), 3u);
        // The table starts with a 4-byte count. Each entry adds its name plus 9 bytes: a NUL, a
        // 4-byte offset and a 4-byte size. Here that is 4 + 28 + 33 + 14 = 79, where the first
        // file's data begins.
        uint32_t offset = 4;
        for (const auto& f : files)
            offset += uint32_t(f.first.size() + 9);
        for (const auto& f : files)
        {
            const CompressedFileEntry& entry = table.at(f.first);
            EXPECT_EQ(entry.start, offset);
            EXPECT_EQ(entry.end, offset + f.second.size());
            // Entries share the stream's block array, and their start and end count from the
            // beginning of all decoded data, not from a block.
            EXPECT_EQ(entry.blocks, stream.GetBlocks());
            Bytes bytes(f.second.size());
            ASSERT_TRUE(stream.CopyDecoded(entry.start, bytes.data(), bytes.size()));
            EXPECT_EQ(bytes, f.second);
            offset = entry.end;
        }
        // Finish also clears the properties, so PropertiesRead turns false again.
        stream.Finish();
        EXPECT_FALSE(stream.PropertiesRead());
    }
}

TEST(CompressedFileStream, BlockArrayFollowsTheDecodedSize)
{
    // The count is size / 102400 + 1, so an exact multiple gets one spare entry: 204800 / 102400 +
    // 1 = 3.
    EXPECT_EQ(CompressedFileStreamMemory::BlockCountForSize(204800), 3u);
    EXPECT_EQ(CompressedFileStreamMemory::BlockCountForSize(0), 1u);
    EXPECT_EQ(CompressedFileStreamMemory::BlockCountForSize(102399), 1u);

    // 204,800 bytes fill two whole blocks; the third entry stays empty.
    const Bytes decoded = RandomBytes(204800, 3);
    CompressedFileStreamMemory stream;
    const Bytes compressed = CompressClassic(decoded);
    stream.Feed(compressed.data(), compressed.size());
    ASSERT_EQ(stream.GetDecodedBytes(), 204800u);
    uint8_t** blocks = stream.GetBlocks();
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(memcmp(blocks[0], decoded.data(), 102400), 0);
    EXPECT_EQ(memcmp(blocks[1], decoded.data() + 102400, 102400), 0);
    EXPECT_EQ(blocks[2], nullptr);
}

TEST(CompressedFileStream, DecodedSizeKeepsItsLow32Bits)
{
    const Bytes decoded = RandomBytes(16, 4);
    // The second argument replaces the size in the header. 2^32 + 16 is cut to 16, which matches
    // the data really present.
    const Bytes compressed = CompressClassic(decoded, (uint64_t(1) << 32) + 16);
    CompressedFileStreamMemory stream;
    stream.Feed(compressed.data(), compressed.size());
    EXPECT_EQ(ErrorOf(stream), "");
    EXPECT_EQ(stream.GetDecodedSize(), 16u);
    EXPECT_EQ(Decoded(stream), decoded);
}

TEST(CompressedFileStream, BadInputStopsWithItsMessage)
{
    const Bytes good = CompressClassic(RandomBytes(5000, 5));
    struct Case
    {
        const char* name;
        Bytes input;
        const char* error;
    };
    std::vector<Case> cases;
    // One byte short of the 13 property bytes. A short first piece is an error at once; the stream
    // does not wait for the rest.
    cases.push_back({"a first piece of 12 bytes", Bytes(good.begin(), good.begin() + 12), kProperties});
    Bytes badProps = good;
    badProps[0] = 0xFF;   // lc/lp/pb out of range
    cases.push_back({"invalid properties byte", badProps, kProperties});
    // A 1 GB dictionary for 1 GB of data is more than any stream may ask for.
    Bytes hugeDictionary = CompressClassic(RandomBytes(100, 6), uint64_t(1) << 30);
    // Bytes 1 to 4 hold the dictionary size, low byte first, so 00 00 00 40 means 2^30. The
    // announced size is 1 GB as well, so bounding the dictionary by the decoded size does not
    // bring it down.
    hugeDictionary[1] = 0;
    hugeDictionary[2] = 0;
    hugeDictionary[3] = 0;
    hugeDictionary[4] = 0x40;
    cases.push_back({"dictionary beyond the limit", hugeDictionary, kProperties});
    Bytes badStream = good;
    badStream[13] = 1;   // a range-coded stream starts with a zero byte
    cases.push_back({"corrupt stream", badStream, kDecompression});
    // The header promises 6000 bytes, but the end marker comes after 5000.
    Bytes earlyEnd = CompressClassic(RandomBytes(5000, 5), 6000);
    cases.push_back({"end marker before the announced size", earlyEnd, kDecompression});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompressedFileStreamMemory stream;
        stream.Feed(c.input.data(), c.input.size());
        EXPECT_EQ(ErrorOf(stream), c.error);
        // An error is final: further input is ignored.
        const uint32_t decoded = stream.GetDecodedBytes();
        // Valid input this time, so an unchanged count shows that the stream ignores it and does
        // not start over.
        stream.Feed(good.data(), good.size());
        EXPECT_EQ(ErrorOf(stream), c.error);
        EXPECT_EQ(stream.GetDecodedBytes(), decoded);
    }
}

TEST(CompressedFileStream, LargeDictionaryIsBoundedByTheDecodedSize)
{
    const Bytes decoded = RandomBytes(100, 8);
    Bytes compressed = CompressClassic(decoded);
    // Asks for a 1 GB dictionary, but 100 bytes never need more than the minimum.
    compressed[1] = 0;
    // The same 1 GB request as in the bad input cases is accepted here, because the header
    // announces only 100 bytes.
    compressed[2] = 0;
    compressed[3] = 0;
    compressed[4] = 0x40;
    CompressedFileStreamMemory stream;
    stream.Feed(compressed.data(), compressed.size());
    EXPECT_EQ(ErrorOf(stream), "");
    EXPECT_EQ(Decoded(stream), decoded);
}

TEST(CompressedFileStream, DecodingStopsAtTheAnnouncedSize)
{
    const Bytes decoded = RandomBytes(3000, 9);
    Bytes compressed = CompressClassic(decoded);
    const Bytes junk = RandomBytes(300000, 10);
    // Surplus bytes arrive both in the same piece as the end of the data and in a piece of their
    // own. Neither is an error.
    compressed.insert(compressed.end(), junk.begin(), junk.end());

    CompressedFileStreamMemory stream;
    stream.Feed(compressed.data(), compressed.size());
    stream.Feed(junk.data(), junk.size());
    EXPECT_EQ(ErrorOf(stream), "");
    EXPECT_EQ(Decoded(stream), decoded);

    // After the finish, more input cannot start a second stream.
    stream.Finish();
    const Bytes again = CompressClassic(RandomBytes(50, 11));
    stream.Feed(again.data(), again.size());
    EXPECT_EQ(ErrorOf(stream), "");
    EXPECT_EQ(stream.GetDecodedBytes(), 3000u);
}

TEST(CompressedFileStream, FileTableListsOnlyCompleteFiles)
{
    const auto files = SampleFiles();
    const Bytes decoded = MakeDecodedData(files);
    const Bytes compressed = CompressClassic(decoded);
    CompressedFileStreamMemory stream;
    // Feed until the first file is complete but the second is not.
    size_t at = 0;
    // The table's 79 bytes plus 150,000 bytes of data put the end of the first file at 150,079.
    const uint32_t firstEnd = uint32_t(4 + (files[0].first.size() + 9) + (files[1].first.size() + 9) +
                                       (files[2].first.size() + 9) + files[0].second.size());
    while (stream.GetDecodedBytes() < firstEnd)
    {
        // The first piece must cover the 13 property bytes. Small steps afterwards keep the
        // decoder from running far past the first file's end.
        const size_t n = at == 0 ? 200 : 64;
        stream.Feed(compressed.data() + at, n);
        at += n;
    }
    // Guards the setup: had the second file been completed too, the checks below would prove
    // nothing.
    ASSERT_LT(stream.GetDecodedBytes(), firstEnd + files[1].second.size());
    ASSERT_TRUE(stream.ReadDirectoryFromMemory());
    EXPECT_EQ(stream.GetFiles().count("CustomAssetBundle-1"), 1u);
    EXPECT_EQ(stream.GetFiles().count("CustomAssetBundle-1.resS"), 0u);

    stream.Feed(compressed.data() + at, compressed.size() - at);
    // A second call picks up the files completed since the first.
    ASSERT_TRUE(stream.ReadDirectoryFromMemory());
    EXPECT_EQ(stream.GetFiles().size(), 3u);
}

TEST(CompressedFileStream, MalformedFileTablesAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes table;
    };
    std::vector<Case> cases;
    {
        // Two files announced, one complete entry present.
        Bytes t;
        PutU32BE(t, 2);
        PutText(t, "a");
        PutU32BE(t, 30);
        PutU32BE(t, 2);
        // The 0xEE filler contains no zero byte, so the name of the second entry never ends.
        t.resize(64, 0xEE);
        cases.push_back({"count above the entries", t});
    }
    {
        Bytes t;
        // An entry takes at least 9 bytes, so the 60 bytes after the count have room for six at
        // most.
        PutU32BE(t, 0xFFFFFFFF);
        t.resize(64, 0);
        cases.push_back({"count beyond the bytes there", t});
    }
    {
        Bytes t;
        PutU32BE(t, 1);
        PutText(t, "a");
        // In 32 bits 0xFFFFFFF0 + 0x20 gives 0x10, which would pass a plain comparison with the
        // decoded size of 64.
        PutU32BE(t, 0xFFFFFFF0);
        PutU32BE(t, 0x20);   // offset + size wraps past 4 GB
        t.resize(64, 0);
        cases.push_back({"offset plus size wraps", t});
    }
    {
        Bytes t;
        PutU32BE(t, 1);
        PutText(t, "a");
        PutU32BE(t, 20);
        // 20 + 1000 = 1020 exceeds the full size of 64. A file that merely has not been decoded
        // yet is left out of the table without an error.
        PutU32BE(t, 1000);   // ends past the decoded size
        t.resize(64, 0);
        cases.push_back({"file beyond the decoded size", t});
    }
    {
        Bytes t;
        PutU32BE(t, 1);
        t.insert(t.end(), 60, 'x');   // name without its NUL
        cases.push_back({"name without NUL", t});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompressedFileStreamMemory stream;
        const Bytes compressed = CompressClassic(c.table);
        stream.Feed(compressed.data(), compressed.size());
        // Decompression has to succeed, so that the error below can come only from the table.
        ASSERT_EQ(ErrorOf(stream), "");
        EXPECT_FALSE(stream.ReadDirectoryFromMemory());
        EXPECT_EQ(ErrorOf(stream), kDirectory);
        // Entries that were read before the fault must not remain, such as the valid one in the
        // first case.
        EXPECT_TRUE(stream.GetFiles().empty());
    }
}
}  // namespace webtest

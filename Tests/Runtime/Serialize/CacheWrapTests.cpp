/*
 * The reader tests run CacheWrapReader mostly over a RecordingCache, which notes block locks and
 * direct reads, so they check the route of the bytes as well as their values. Init sets the start
 * and length of the range, reads move an absolute position through it, and End returns that
 * position and leaves no block locked. The writer tests let CacheWrapWriter grow a byte vector
 * through MemoryCacher, where CompleteWriting plays the part of End and also reports success.
 * Errors are looked up in a LogCapture that is created before the cache.
 */
#include "Common/LogCapture.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Matched as a substring, because the file name logged before it depends on the cache.
const char* kCorrupted = "is corrupted! Remove it and launch tolvu again!\n[Position out of bounds!]";

TEST(CacheWrapReader, ValueAcrossTwoBlocksIsAssembledFromBoth)
{
    RecordingCache cache(CountingBytes(64), 16);
    CacheWrapReader reader;
    reader.Init(cache, 0, 64);
    // With 16-byte blocks the four bytes at 14 are split: 14 and 15 come from block 0, 16 and 17
    // from block 1.
    reader.Skip(14);
    UInt32 value = 0;
    reader.Read(value);
    std::vector<UInt8> expected = CountingBytes(64);
    UInt32 wanted;
    std::memcpy(&wanted, &expected[14], 4);
    EXPECT_EQ(value, wanted);
    EXPECT_EQ(reader.GetPosition(), 18u);
    EXPECT_EQ(cache.locks, (std::vector<int>{0, 1}));
    reader.End();
    EXPECT_EQ(cache.lockCount, 0);
}

TEST(CacheWrapReader, ReadEndingAtBlockEndStaysInTheBlock)
{
    RecordingCache cache(CountingBytes(64), 16);
    CacheWrapReader reader;
    reader.Init(cache, 0, 64);
    // 12 + 4 = 16 is exactly the end of block 0. The read must not lock block 1, which nothing has
    // asked for yet.
    reader.Skip(12);
    UInt32 value;
    reader.Read(value);
    EXPECT_EQ(reader.GetPosition(), 16u);
    EXPECT_EQ(cache.locks, (std::vector<int>{0}));
}

TEST(CacheWrapReader, BulkReadBypassesTheCacheForWholeBlocks)
{
    // 40000 bytes at 100 with 16384-byte blocks: 16284 through block 0, one block
    // read directly, the last 7332 through block 2.
    std::vector<UInt8> data = CountingBytes(60000);
    RecordingCache cache(data, 16384);
    CacheWrapReader reader;
    reader.Init(cache, 100, 40000);
    std::vector<UInt8> out(40000);
    reader.ReadRawBytes(out.data(), out.size());

    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 100));
    ASSERT_EQ(cache.directReads.size(), 1u);
    EXPECT_EQ(cache.directReads[0].position, 16384u);
    EXPECT_EQ(cache.directReads[0].length, 16384u);
    // Block 1 is missing here because its bytes went straight into the output buffer.
    EXPECT_EQ(cache.locks, (std::vector<int>{0, 2}));
    EXPECT_EQ(16384u - 100u, 16284u);
    EXPECT_EQ(40000u - 16284u - 16384u, 7332u);
    EXPECT_EQ(reader.End(), 40100u);
    EXPECT_EQ(cache.lockCount, 0);
}

TEST(CacheWrapReader, ReadPastTheRangeLogsOnceAndYieldsZeros)
{
    LogCapture log;
    RecordingCache cache(CountingBytes(64), 16);
    CacheWrapReader reader;
    // The range covers bytes 4 to 11, enough for two UInt32 values. The variables for the third
    // and fourth start at 1, so a zero proves that the failed read overwrote them.
    reader.Init(cache, 4, 8);
    UInt32 a = 0, b = 0, c = 1, d = 1;
    reader.Read(a);
    reader.Read(b);
    reader.Read(c); // past the range end
    reader.Read(d);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(d, 0u);
    EXPECT_TRUE(reader.HasFailed());
    // Two reads failed, but only the first one logs.
    EXPECT_EQ(log.CountContaining(kCorrupted), 1u);
    EXPECT_TRUE(log.Contains("The file 'recorded' is corrupted!"));
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

TEST(CacheWrapReader, LaterBlocksAreCutToTheRangeEnd)
{
    // A range ending inside block 1: reading on through block 1 must not see the
    // bytes after the range, although the block holds them.
    LogCapture log;
    RecordingCache cache(CountingBytes(64), 16);
    CacheWrapReader reader;
    reader.Init(cache, 12, 8);
    UInt32 a, b, c = 1;
    reader.Read(a); // 12..15, block 0
    reader.Read(b); // 16..19, block 1, still inside the range
    reader.Read(c); // 20..23, inside block 1 but past the range
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(log.CountContaining(kCorrupted), 1u);
}

TEST(CacheWrapReader, AlignIsCountedFromTheStreamStart)
{
    RecordingCache cache(CountingBytes(64), 16);
    CacheWrapReader reader;
    // One byte read at 6 leaves the position at 7, and aligning to 4 gives 8. Counted from the
    // range start it would be 1 rounded up to 4, thus position 10.
    reader.Init(cache, 6, 20);
    UInt8 byte;
    reader.Read(byte);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 8u);
    // An aligned position must stay where it is.
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 8u);
}

TEST(CacheWrapReader, EndReportsAPositionOutsideTheRange)
{
    LogCapture log;
    RecordingCache cache(CountingBytes(64), 16);
    CacheWrapReader reader;
    reader.Init(cache, 0, 64);
    // Position 64 equals the range end. That is the normal state after reading everything, so End
    // logs nothing.
    reader.Skip(64);
    EXPECT_EQ(reader.End(), 64u);
    EXPECT_EQ(log.Count(), 0u);
    // This range starts beyond the 64-byte stream. End still returns the position, and the log
    // carries the error.
    reader.Init(cache, 70, 4);
    EXPECT_EQ(reader.End(), 70u);
    EXPECT_EQ(log.CountContaining(kCorrupted), 1u);
}

TEST(CacheWrapReader, MemoryStreamCorruptionNamesNone)
{
    LogCapture log;
    std::vector<UInt8> block = CountingBytes(32);
    UInt8* blocks[] = {block.data()};
    MemoryCacherReadBlocks cache(blocks, 1, 32);
    CacheWrapReader reader;
    // Eight bytes from 28 need 28 to 35, but the only block ends at 32. The value becomes zero as
    // a whole instead of keeping the four bytes that exist.
    reader.Init(cache, 28, 8);
    UInt64 value = 1;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(log.Contains("The file 'none' is corrupted!"));
}

TEST(CacheWrapReader, WithoutAnActiveImageNoImageDataIsFound)
{
    LogCapture log;
    RecordingCache cache(CountingBytes(16), 16);
    CacheWrapReader reader;
    reader.Init(cache, 0, 16);
    EXPECT_EQ(reader.FetchResourceImageData(0, 4), nullptr);
    EXPECT_TRUE(log.Contains("Resource image for 'recorded' couldn't be loaded!"));
}

TEST(CacheWrapWriter, WriteEndingAtBlockEndMovesToTheNextBlock)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    CacheWrapWriter writer;
    writer.Init(cache);
    // 252 bytes leave room for just one UInt32 in the first 256-byte block. The vector grows by
    // whole blocks, so its size runs ahead of the position until CompleteWriting.
    std::vector<UInt8> filler(252, 0xAB);
    writer.WriteRawBytes(filler.data(), filler.size());
    EXPECT_EQ(bytes.size(), 256u);
    UInt32 value = 0x01020304;
    writer.Write(value); // ends exactly at the block's end: slow path
    EXPECT_EQ(bytes.size(), 512u);
    EXPECT_EQ(writer.GetPosition(), 256u);
    UInt16 straddling = 0x0506;
    writer.Write(straddling);
    EXPECT_TRUE(writer.CompleteWriting());
    // Completing cuts the vector to what was written: 256 + 2 = 258.
    EXPECT_EQ(bytes.size(), 258u);
    EXPECT_EQ(cache.GetLockCount(), 0);
    // The low byte of 0x01020304 is stored first.
    EXPECT_EQ(bytes[252], 0x04);
    EXPECT_EQ(bytes[255], 0x01);
    EXPECT_EQ(bytes[256], 0x06);
}

TEST(CacheWrapWriter, BulkWritesSpanManyBlocksAndAlignPadsWithZeros)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    CacheWrapWriter writer;
    writer.Init(cache);
    UInt8 one = 1;
    writer.Write(one);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 4u);
    std::vector<UInt8> data = CountingBytes(1000);
    writer.WriteRawBytes(data.data(), data.size());
    writer.Write(one);
    writer.Align();
    EXPECT_TRUE(writer.CompleteWriting());
    // 4 + 1000 + 1 = 1005, padded to 1008.
    ASSERT_EQ(bytes.size(), 1008u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 4));
    EXPECT_EQ(bytes[1004], 1);
    EXPECT_EQ(bytes[1005] | bytes[1006] | bytes[1007], 0);
}

TEST(CacheWrapWriter, AReadOnlyCacheFailsTheWrite)
{
    RecordingCache cache(CountingBytes(16), 16);
    CacheWrapWriter writer;
    writer.Init(cache);
    UInt32 value = 7;
    writer.Write(value);
    // The refused write shows up in this result, so a caller has to check it.
    EXPECT_FALSE(writer.CompleteWriting());
}
}

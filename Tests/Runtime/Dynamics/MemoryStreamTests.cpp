/*
 * Checks a byte stream that keeps separate read and write positions over one buffer, either its
 * own or one supplied by the caller. Stores append at the write position and grow the buffer when
 * room runs out; reads advance on their own from the start and are bounded by the capacity, not by
 * what was stored. The tests pin exact capacities, so a change of growth policy shows up here.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(MemoryStream, OneByteGrowsANewStreamTo4096)
{
    MemoryStream stream;
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_EQ(stream.GetCapacity(), 0u);
    stream.storeByte(7);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    EXPECT_EQ(stream.GetWritePosition(), 1u);
    EXPECT_EQ(stream.readByte(), 7);
}

TEST(MemoryStream, ALargeStoreGrowsByTwiceItsSize)
{
    std::vector<NxU8> bytes(5000);
    // The values wrap modulo 256, giving a varied pattern in which a shifted or partial copy would
    // show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = NxU8(i * 7);
    MemoryStream stream;
    stream.storeBuffer(bytes.data(), 5000);
    EXPECT_EQ(stream.GetCapacity(), 10000u);
    EXPECT_EQ(stream.GetWritePosition(), 5000u);
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), bytes.data(), 5000), 0);
    // Filling to the last byte grows again: one byte of room always follows the content.
    std::vector<NxU8> rest(5000 - 1, 1);
    // The write position becomes 5000 + 4999 = 9999, still below the capacity of 10000, so nothing
    // grows.
    stream.storeBuffer(rest.data(), NxU32(rest.size()));
    EXPECT_EQ(stream.GetCapacity(), 10000u);
    // Ending exactly at 10000 triggers growth by 4096, the smallest step, since twice one byte is
    // less.
    stream.storeByte(2);
    EXPECT_EQ(stream.GetCapacity(), 14096u);
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), bytes.data(), 5000), 0);
    EXPECT_EQ(stream.GetBuffer()[10000 - 1], 2);
}

TEST(MemoryStream, ValuesComeBackInOrder)
{
    MemoryStream stream;
    stream.storeByte(0xAB).storeWord(0x1234).storeDword(0xDEADBEEF).storeFloat(1.5f).storeDouble(-2.25);
    // Values are packed without alignment padding, 19 bytes in total.
    EXPECT_EQ(stream.GetWritePosition(), 1u + 2u + 4u + 4u + 8u);
    EXPECT_EQ(stream.readByte(), 0xAB);
    EXPECT_EQ(stream.readWord(), 0x1234);
    EXPECT_EQ(stream.readDword(), 0xDEADBEEFu);
    EXPECT_EQ(stream.readFloat(), 1.5f);
    EXPECT_EQ(stream.readDouble(), -2.25);
    EXPECT_EQ(stream.GetReadPosition(), 19u);

    // Eight bytes stored and read back: both positions 8, capacity 4096.
    MemoryStream eight;
    eight.storeDword(1).storeDword(2);
    EXPECT_EQ(eight.readDword(), 1u);
    EXPECT_EQ(eight.readDword(), 2u);
    EXPECT_EQ(eight.GetReadPosition(), 8u);
    EXPECT_EQ(eight.GetWritePosition(), 8u);
    EXPECT_EQ(eight.GetCapacity(), 4096u);
}

TEST(MemoryStream, AReadPastTheCapacityReadsNothing)
{
    NxU8 bytes[6] = {1, 2, 3, 4, 5, 6};
    MemoryStream stream(bytes, 6);
    EXPECT_FALSE(stream.OwnsBuffer());
    EXPECT_EQ(stream.readDword(), 0x04030201u);
    // Two bytes remain: a four-byte read reads nothing and leaves the position.
    EXPECT_EQ(stream.readDword(), 0u);
    EXPECT_EQ(stream.GetReadPosition(), 4u);
    NxU8 out[4] = {9, 9, 9, 9};
    // The refused read leaves the destination untouched, hence the filler of 9; the two-byte read
    // after it still succeeds.
    stream.readBuffer(out, 4);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(stream.readWord(), 0x0605);
    EXPECT_EQ(stream.getReadableBytes(), 0u);
}

// A read whose end passes 4 GB must not wrap to a small end and copy from the buffer.
TEST(MemoryStream, AReadWhoseEndWouldPass32BitsReadsNothing)
{
    NxU8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryStream stream(bytes, 8);
    EXPECT_EQ(stream.readWord(), 0x0201);
    NxU8 out[8] = {};
    // In 32 bits, 2 + 0xFFFFFFFF wraps to 1, which would pass a check against the capacity of 8.
    stream.readBuffer(out, 0xFFFFFFFFu);
    EXPECT_EQ(stream.GetReadPosition(), 2u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(stream.readWord(), 0x0403);
}

TEST(MemoryStream, StoringIntoACallersBufferMovesToAnOwnedOneWhenFull)
{
    NxU8 bytes[4] = {0, 0, 0, 0};
    MemoryStream stream(bytes, 4);
    stream.storeWord(0x0201);
    EXPECT_FALSE(stream.OwnsBuffer());
    EXPECT_EQ(bytes[0], 1);
    // The end, 2 + 2, reaches the capacity of 4, so the contents move before this word is written.
    stream.storeWord(0x0403);
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_EQ(stream.GetCapacity(), 4u + 4096u);
    EXPECT_EQ(stream.GetBuffer()[0], 1);
    EXPECT_EQ(stream.GetBuffer()[3], 4);
    // The second word went only to the new buffer; the caller's array keeps just the first.
    EXPECT_EQ(bytes[2], 0);
}

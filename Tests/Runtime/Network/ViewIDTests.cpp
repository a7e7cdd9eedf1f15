/*
 * Checks the compact bit form and the text form of NetworkViewID, and the batch bookkeeping of
 * ViewIdAllocator. The ID tests write a value into a BitStream, or build one bit by bit, and read
 * it back, so Write and Read are held to the same layout. Each allocator test starts with Reset,
 * and a batch has to be added before its IDs can be drawn. With the batch size of 50 used here,
 * batch n covers the IDs n * 50 to n * 50 + 49.
 */
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/ViewIdAllocator.h"

#include "Kits/Network/BitStream.h"

#include <gtest/gtest.h>

// The view ID's compact form against hand-written bit strings, its text form, and the
// allocator's batches.

TEST(NetworkViewID, CompactFormsAgainstTheirBitStrings)
{
    // A short form takes 16 bits in all and a long one 32. The last case holds the largest values
    // the short scene form can carry, 1023 in 10 bits and 15 in 4; 1024 is the first ID that needs
    // the long form.
    const struct
    {
        NetworkViewID id;
        const char* bits;
    } cases[] = {
        // short scene: 0, 0, prefix raw 4 bits, ID raw 10 bits (low byte, then bits 9..8)
        {NetworkViewID::Scene(5, 3), "00" "0011" "00000101" "00"},
        // long scene: 1, 0, 0, prefix raw 15 bits, ID raw 14 bits; 1024 = 0x400
        {NetworkViewID::Scene(1024, 0), "100" "00000000" "0000000" "00000000" "000100"},
        // short allocated: 0, 1, ID raw 14 bits; 50 = 00110010
        {NetworkViewID::Allocated(50), "01" "00110010" "000000"},
        // long allocated: 1, 0, 1, ID raw 29 bits; 16384 = 0x4000
        {NetworkViewID::Allocated(16384), "101" "00000000" "01000000" "00000000" "00000"},
        {NetworkViewID::Scene(1023, 15), "00" "1111" "11111111" "11"},
    };
    for (const auto& c : cases)
    {
        BitStream stream;
        EXPECT_TRUE(c.id.Write(stream)) << c.id.ToString();
        EXPECT_EQ(stream.ToBitString(), c.bits) << c.id.ToString();
        // Starts as a different valid ID, so a Read that returned true without storing anything
        // would fail the comparison below.
        NetworkViewID read = NetworkViewID::Allocated(99);
        EXPECT_TRUE(read.Read(stream));
        EXPECT_EQ(read, c.id) << c.id.ToString();
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewID, ValuesBeyondTheLongFormWriteNothing)
{
    // Each ID has a value its long form cannot hold: 600000000 exceeds 29 bits, 16384 needs a 15th
    // ID bit, 32768 a 16th prefix bit, and -1 is negative.
    for (const NetworkViewID& id : {NetworkViewID::Allocated(600000000), NetworkViewID::Scene(16384, 0),
                                    NetworkViewID::Scene(1, 32768), NetworkViewID::Allocated(-1)})
    {
        BitStream stream;
        EXPECT_FALSE(id.Write(stream)) << id.ToString();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    }
    // The largest allocated ID, 2^29 - 1, still fits: 3 leading form bits and 29 value bits make
    // 32.
    BitStream stream;
    EXPECT_TRUE(NetworkViewID::Allocated(536870911).Write(stream));
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 32u);
}

TEST(NetworkViewID, ShortStreamsAndTheWideFormReadAsTheZeroID)
{
    // The first string is one bit short of the 16 that a short form takes. The second begins with
    // 101, the long allocated form, which needs 32.
    const struct
    {
        const char* bits;
        const char* why;
    } cases[] = {
        {"010011001000000", "15 bits left"},
        {"1010000000000000", "a long form cut at 16 bits"},
        {"11" "1" "0000000000000000000000000000000000000000000000000000000000000", "the 64-bit form, 64 bits"},
        {"11" "1" "00000000000000000000000000000", "the 64-bit form cut short"},
    };
    for (const auto& c : cases)
    {
        BitStream stream;
        for (const char* bit = c.bits; *bit != '\0'; ++bit)
            stream.Write(*bit == '1');
        // A nonzero start shows that a failed Read resets the ID instead of leaving the old one in
        // place.
        NetworkViewID id = NetworkViewID::Allocated(7);
        EXPECT_FALSE(id.Read(stream)) << c.why;
        EXPECT_TRUE(id.IsUnassigned()) << c.why;
    }
}

TEST(NetworkViewID, TextFormsAndEquality)
{
    EXPECT_EQ(NetworkViewID::Scene(5, 2).ToString(), "SceneID: 5 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::Allocated(12).ToString(), "AllocatedID: 12");
    EXPECT_TRUE(NetworkViewID().IsUnassigned());
    EXPECT_NE(NetworkViewID::Scene(5, 0), NetworkViewID::Allocated(5));
}

TEST(ViewIdAllocator, TheServersFirstBatchGivesOneTo49AndThenRunsOut)
{
    ViewIdAllocator allocator;
    allocator.Reset(50, 100, 0, -1);
    // AllocateBatch returns the next batch number and notes which player it went to;
    // AddBatchOnServer then puts its IDs in the pool. Batch 0 spans 0 to 49, but 0 means
    // unassigned, so only 49 IDs come out.
    allocator.AddBatchOnServer(allocator.AllocateBatch(0));
    for (int expected = 1; expected <= 49; ++expected)
        ASSERT_EQ(allocator.AllocateViewID(), NetworkViewID::Allocated(expected));
    EXPECT_TRUE(allocator.AllocateViewID().IsUnassigned());
    // Later batches give all their IDs.
    allocator.AddBatchOnServer(allocator.AllocateBatch(0));
    EXPECT_EQ(allocator.GetAvailableCount(), 50);
    EXPECT_EQ(allocator.AllocateViewID(), NetworkViewID::Allocated(50));
}

TEST(ViewIdAllocator, BatchesToRequestCountsPendingBatchesAsInHand)
{
    // In hand are the available IDs plus 50 for each pending batch; below 100, enough batches are
    // requested to reach 100 again. With 49 and 1 pending that is 99, so (100 - 99 - 1) / 50 + 1 =
    // 1; with 50 and 1 it is 100, so none.
    const struct
    {
        int available, pending, expected;
    } cases[] = {
        {30, 1, 1},   // (100 - 80 - 1) / 50 + 1
        {100, 0, 0},
        {99, 0, 1},
        {0, 0, 2},
        {0, 2, 0},
        {49, 1, 1},
        {50, 1, 0},
        {0, 1, 1},
    };
    for (const auto& c : cases)
    {
        ViewIdAllocator allocator;
        allocator.Reset(50, 100, 0, 3);
        // Batches 2 and 3 hold the IDs 100 to 199. Batch 0 is avoided because it yields one ID
        // fewer, and the loop below counts down from exactly 100.
        allocator.AddBatchOnClient(2);
        allocator.AddBatchOnClient(3);
        for (int i = c.available; i < 100; ++i)
            allocator.AllocateViewID();
        ASSERT_EQ(allocator.GetAvailableCount(), c.available);
        allocator.AddPendingRequests(c.pending);
        EXPECT_EQ(allocator.BatchesToRequest(), c.expected) << c.available << " + " << c.pending;
    }
}

TEST(ViewIdAllocator, OwnersOnTheServerComeFromItsTableAndOnAClientFromItsOwnBatches)
{
    ViewIdAllocator server;
    server.Reset(50, 100, 0, -1);
    EXPECT_EQ(server.AllocateBatch(0), 0);
    EXPECT_EQ(server.AllocateBatch(1), 1);
    EXPECT_EQ(server.AllocateBatch(2), 2);
    // The batch is the ID divided by 50: 49 falls in batch 0, 50 in batch 1, 149 in batch 2. 150
    // falls in batch 3, which nobody was given, hence -1.
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(49)), 0);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(50)), 1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(149)), 2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(150)), -1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(3, 1)), 0);

    ViewIdAllocator client;
    client.Reset(50, 100, 0, 1);
    client.AddBatchOnClient(1);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(60)), 1);
    // Batch 2 belongs to another client; this one can only tell it is not its own.
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(120)), 0);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Scene(3, 0)), 0);
}

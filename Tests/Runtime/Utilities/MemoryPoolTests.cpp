/*
 * Pins down how a pool of equal-sized blocks rounds its sizes, hands out and takes back memory,
 * and grows. Blocks are cut from larger chunks called bubbles; freed blocks are reused last in,
 * first out, and another bubble is added once the existing ones have no block left. The tests
 * choose sizes for which the moment of growth can be worked out exactly.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Common/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{
// The first two fields go into the constructor, the last two are the expected results. For example
// a request of 20 is raised to 24, and 32768 / 24 = 1365.3 gives 1365 blocks.
struct PoolShape
{
    size_t requestedBlock;
    size_t bubble;
    size_t block;
    size_t blocksPerBubble;
};

// Block sizes below a pointer, or not a multiple of one, are raised so the free-list
// link fits and stays aligned; a bubble holds as many whole blocks as fit.
const PoolShape kShapes[] = {
    {2, 32768, 8, 4096},
    {8, 32768, 8, 4096},
    {12, 32768, 16, 2048},
    {20, 32768, 24, 1365},
    {56, 32768, 56, 585},
    {100, 16384, 104, 157},
    {64, 65536, 64, 1024},
    {64, 10, 64, 1},  // a bubble smaller than a block still yields one block
};
}

TEST(MemoryPool, BlockSizeAndBlocksPerBubble)
{
    for (const PoolShape& s : kShapes)
    {
        SCOPED_TRACE(testing::Message() << "block " << s.requestedBlock << " bubble " << s.bubble);
        MemoryPool pool(false, "test", s.requestedBlock, s.bubble);
        EXPECT_EQ(pool.GetBlockSize(), s.block);
        EXPECT_EQ(pool.GetBlocksPerBubble(), s.blocksPerBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 1u) << "the first bubble is allocated at construction";
    }
}

TEST(MemoryPool, FillsABubbleInAddressOrderThenGrowsBySecondBubble)
{
    MemoryPool pool(false, "mempoolalloc", 56, 32768);
    std::vector<char*> blocks;
    // 585 blocks of 56 bytes take 32760 of the 32768 bytes, so this loop uses up the first bubble
    // exactly.
    for (int i = 0; i < 585; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate()));
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    // A step of exactly 56 means that nothing, such as a header, is stored between blocks.
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_EQ(blocks[i] - blocks[i - 1], 56) << "block " << i;

    char* extra = static_cast<char*>(pool.Allocate());
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u) << "the 586th block comes from a second bubble";
    // The second bubble may lie on either side of the first in memory, so both directions are
    // accepted.
    EXPECT_TRUE(extra < blocks.front() || extra >= blocks.back() + 56);

    // Every block is distinct, pointer-aligned and writable over its whole size.
    blocks.push_back(extra);
    std::set<char*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (char* b : blocks)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(void*), 0u);
        // Overwrites the whole block, including the bytes that hold the free-list link while it is
        // free; Deallocate has to write that link anew.
        std::memset(b, 0xAB, 56);
    }
    for (char* b : blocks)
        pool.Deallocate(b);
    EXPECT_EQ(pool.GetBubbleCount(), 2u) << "bubbles are kept until DeallocateAll";
}

TEST(MemoryPool, ReusesFreedBlocksLastFreedFirst)
{
    MemoryPool pool(false, "test", 24, 1024);
    void* a = pool.Allocate();
    pool.Deallocate(a);
    EXPECT_EQ(pool.Allocate(), a);

    void* x = pool.Allocate();
    void* y = pool.Allocate();
    void* z = pool.Allocate();
    // Freed in an order that is neither that of allocation nor its reverse, so y, z, x can only
    // come from the order of freeing.
    pool.Deallocate(x);
    pool.Deallocate(z);
    pool.Deallocate(y);
    EXPECT_EQ(pool.Allocate(), y);
    EXPECT_EQ(pool.Allocate(), z);
    EXPECT_EQ(pool.Allocate(), x);

    pool.Deallocate(nullptr);  // ignored
    EXPECT_NE(pool.Allocate(), nullptr);
}

TEST(MemoryPool, OversizeRequestIsLoggedAndChangesNothing)
{
    // Four blocks per bubble. One is taken and given back, so the free list has a known head.
    MemoryPool pool(false, "test", 32, 32 * 4);
    void* freed = pool.Allocate();
    pool.Deallocate(freed);

    LogCapture log;
    // One byte too many is enough to be refused, while exactly the block size is accepted further
    // down.
    EXPECT_EQ(pool.Allocate(pool.GetBlockSize() + 1), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "requested larger amount than block size!");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);

    // The free list was not touched: the block freed before is still the next one out.
    EXPECT_EQ(pool.Allocate(pool.GetBlockSize()), freed);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(MemoryPool, DeallocateAllReleasesBubblesAndPoolGrowsAgain)
{
    MemoryPool pool(false, "test", 16, 64);
    // A 64-byte bubble holds four 16-byte blocks, so nine allocations need 4 + 4 + 1, which is
    // three bubbles.
    for (int i = 0; i < 9; ++i)
        ASSERT_NE(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 3u);
    // All nine blocks are still handed out at this point. The call releases their memory
    // regardless, so pointers obtained before it must not be used or freed afterwards.
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    void* p = pool.Allocate();
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
}

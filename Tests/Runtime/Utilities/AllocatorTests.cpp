/*
 * Checks a shared default allocator, an arena that hands out memory by advancing through blocks, a
 * temporary allocator on top of such an arena, and the adapter that lets standard containers use
 * allocators. The arena tests read block counts, sizes and start addresses to show when a block is
 * opened, reused or dropped. The container test plugs in a small tracking allocator whose record
 * of live blocks reveals which allocator served and released a buffer.
 */
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/BlockMemoryArena.h"
#include "Runtime/Utilities/StlAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <set>
#include <vector>

namespace
{
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Serves requests of at most kLimit bytes itself and asks for the fallback above that.
class SmallBlockAllocator : public BaseAllocator
{
public:
    static constexpr size_t kLimit = 64;
    // Containers that use this allocator must be destroyed before it, or the blocks still in the
    // set fail the test.
    ~SmallBlockAllocator() override { EXPECT_TRUE(live.empty()) << "blocks leaked"; }
    void* Allocate(size_t size) override
    {
        void* p = std::malloc(size);
        live.insert(p);
        ++allocations;
        return p;
    }
    void Deallocate(void* p) override
    {
        // Erase returns 0 for a pointer that came from elsewhere or was already freed, so both
        // mistakes show up here.
        EXPECT_EQ(live.erase(p), 1u) << "freed a block it never handed out";
        std::free(p);
    }
    // Exactly 64 bytes still stay here: 16 ints of 4 bytes are served, while 17 ints make 68 bytes
    // and go to the fallback.
    bool NeedsFallback(size_t count, size_t elementSize) override { return count * elementSize > kLimit; }
    bool Owns(const void* p, size_t) const override { return live.count(const_cast<void*>(p)) != 0; }

    std::set<void*> live;
    int allocations = 0;
};
}

TEST(Allocators, DefaultAllocatorAnswers)
{
    TolvuDefaultAllocator& a = GetTolvuDefaultAllocator();
    EXPECT_EQ(&a, &GetTolvuDefaultAllocator());
    void* p = a.Allocate(100);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 100);
    EXPECT_TRUE(a.Owns(p, 100));
    EXPECT_FALSE(a.NeedsFallback(1 << 20, 16));
    EXPECT_EQ(a.GetAllocationCount(), 0);
    EXPECT_EQ(a.Reallocate(p, 200), nullptr);
    EXPECT_EQ(a.GetPtrSize(p), 0u);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
    a.Deallocate(p);
}

TEST(BlockMemoryArena, BumpsWithinABlockAndHonoursAlignment)
{
    BlockMemoryArena arena(1024);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    char* first = static_cast<char*>(arena.Allocate(3, 1));
    ASSERT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.GetBlockSize(0), 1024u);
    EXPECT_EQ(first, arena.GetBlockStart(0));
    EXPECT_EQ(static_cast<char*>(arena.Allocate(5, 1)), first + 3);

    struct Case
    {
        size_t size, alignment;
    };
    const Case cases[] = {{1, 1}, {4, 4}, {8, 8}, {1, 2}, {24, 16}, {3, 8}, {40, 64}};
    char* previousEnd = first + 8;
    // If the block starts on a 64-byte boundary, {4, 4} goes to offset 12 after the single byte at
    // 8, {24, 16} to 32 after an end at 25, and {40, 64} to 64 after an end at 59.
    for (const Case& c : cases)
    {
        char* p = static_cast<char*>(arena.Allocate(c.size, c.alignment));
        EXPECT_EQ(Address(p) % c.alignment, 0u) << c.size << "/" << c.alignment;
        EXPECT_GE(p, previousEnd) << "allocations never overlap";
        EXPECT_LT(p, previousEnd + c.alignment) << "only the alignment gap is skipped";
        std::memset(p, 0x5A, c.size);
        previousEnd = p + c.size;
    }
    EXPECT_EQ(arena.GetBlockCount(), 1u);
}

TEST(BlockMemoryArena, OpensBlocksOfDefaultOrRequestSize)
{
    BlockMemoryArena arena(kTemporaryArenaBlockSize);
    arena.Allocate(0x1F000, 4);
    // Does not fit the rest of the first block: a new block of the default size.
    char* second = static_cast<char*>(arena.Allocate(0x2000, 4));
    ASSERT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(arena.GetBlockSize(1), kTemporaryArenaBlockSize);
    EXPECT_EQ(second, arena.GetBlockStart(1));

    // Larger than the default: a block of exactly the request's size.
    const size_t big = kTemporaryArenaBlockSize + 12345;
    char* large = static_cast<char*>(arena.Allocate(big, 8));
    ASSERT_EQ(arena.GetBlockCount(), 3u);
    EXPECT_EQ(arena.GetBlockSize(2), big);
    EXPECT_EQ(large, arena.GetBlockStart(2));
    std::memset(large, 0, big);

    // A large request aligned beyond what new[] guarantees still fits its block.
    const size_t alignment = 4096;
    // Up to 4095 bytes of padding may be needed before the aligned address, so the block has to
    // have room for more than the request alone.
    char* aligned = static_cast<char*>(arena.Allocate(big, alignment));
    EXPECT_EQ(Address(aligned) % alignment, 0u);
    const char* start = static_cast<const char*>(arena.GetBlockStart(3));
    EXPECT_LE(aligned + big, start + arena.GetBlockSize(3));
    std::memset(aligned, 0, big);
}

TEST(BlockMemoryArena, ResetKeepsAndRewindsTheFirstBlock)
{
    BlockMemoryArena arena(256);
    arena.Reset(false);  // empty: nothing happens
    EXPECT_EQ(arena.GetBlockCount(), 0u);

    void* first = arena.Allocate(16, 4);
    // 16 + 250 bytes exceed 256, which opens a second block, and 1000 exceeds the block size
    // itself, which opens a third.
    arena.Allocate(250, 4);
    arena.Allocate(1000, 4);
    EXPECT_EQ(arena.GetBlockCount(), 3u);

    for (int frame = 0; frame < 3; ++frame)
    {
        // The first pass drops two extra blocks and later passes only rewind; either way the next
        // request gets the same address again.
        arena.Reset(false);
        EXPECT_EQ(arena.GetBlockCount(), 1u);
        EXPECT_EQ(arena.Allocate(16, 4), first) << "frame " << frame;
    }

    arena.Reset(true);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    EXPECT_NE(arena.Allocate(8, 8), nullptr);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
}

TEST(BlockMemoryArena, TemporaryArenaAndAllocator)
{
    BlockMemoryArena& temp = GetTemporaryArena();
    EXPECT_EQ(&temp, &GetTemporaryArena());
    EXPECT_EQ(temp.GetDefaultBlockSize(), 0x20000u);

    BlockMemoryArena arena(512);
    TemporaryAllocator allocator(arena);
    EXPECT_FALSE(allocator.NeedsFallback(1 << 20, 8));
    char* a = static_cast<char*>(allocator.Allocate(3));
    // The 3-byte request occupies a full alignment step, so b starts kAlignment bytes after a
    // rather than 3.
    char* b = static_cast<char*>(allocator.Allocate(8));
    EXPECT_EQ(a, arena.GetBlockStart(0));
    EXPECT_EQ(b, a + TemporaryAllocator::kAlignment) << "each block aligned for any fundamental type";
    EXPECT_TRUE(allocator.Owns(a, 3));
    allocator.Deallocate(a);  // nothing until the arena is reset
    EXPECT_EQ(allocator.Allocate(1), b + TemporaryAllocator::kAlignment);
    arena.Reset(false);
    EXPECT_EQ(allocator.Allocate(1), a);
}

TEST(StlAllocator, ContainersGoThroughTheAllocatorAndFallBackForLargeRequests)
{
    SmallBlockAllocator small;
    {
        std::vector<int, StlAllocator<int>> values{StlAllocator<int>(&small)};
        for (int i = 0; i < 8; ++i)
            values.push_back(i);  // 32 bytes at most: served by the allocator
        EXPECT_FALSE(values.get_allocator().UsedFallback());
        EXPECT_GT(small.allocations, 0);
        EXPECT_FALSE(small.live.empty());

        // With a vector that doubles, the 16-int buffer is exactly 64 bytes and stays small; the
        // 32-int one needs 128 and falls back. The vector gets its new buffer before freeing the
        // old one, so the mark is already set when the last small buffer is returned, and the mark
        // alone cannot decide who frees it.
        for (int i = 8; i < 1000; ++i)
            values.push_back(i);  // beyond 64 bytes: the default allocator, marked
        EXPECT_TRUE(values.get_allocator().UsedFallback());
        EXPECT_TRUE(small.live.empty()) << "the small buffers went back to the allocator that owns them";
        EXPECT_FALSE(small.Owns(values.data(), 0));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(values[i], i);

        // Moving carries the mark with the buffer.
        std::vector<int, StlAllocator<int>> moved{StlAllocator<int>(&small)};
        moved = std::move(values);
        EXPECT_TRUE(moved.get_allocator().UsedFallback());
    }

    // Node containers rebind the adapter and keep the allocator.
    {
        std::list<int, StlAllocator<int>> nodes{StlAllocator<int>(&small)};
        nodes.push_back(1);
        nodes.push_back(2);
        EXPECT_EQ(small.live.size(), 2u);
    }
    EXPECT_TRUE(small.live.empty());

    // Without an allocator the default one serves.
    StlAllocator<double> plain;
    EXPECT_EQ(plain.GetAllocator(), &GetTolvuDefaultAllocator());
    EXPECT_EQ(StlAllocator<double>(nullptr).GetAllocator(), &GetTolvuDefaultAllocator());
    // SIZE_MAX / 4 doubles of 8 bytes would need about twice SIZE_MAX bytes, so the product
    // overflows and must be caught before it turns into a smaller request.
    EXPECT_THROW(plain.allocate(SIZE_MAX / 4), std::bad_array_new_length);
}

#pragma once
#include "Runtime/Utilities/BaseAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Bump allocation from a list of blocks for memory that dies all together. Reset
// keeps the first block, so an arena rewound every frame settles on one heap block
// and a typical frame makes no heap call. Not locked.
class BlockMemoryArena
{
public:
    explicit BlockMemoryArena(size_t defaultBlockSize);
    ~BlockMemoryArena();
    BlockMemoryArena(const BlockMemoryArena&) = delete;
    BlockMemoryArena& operator=(const BlockMemoryArena&) = delete;

    // alignment: a power of two. A request that does not fit the last block opens a
    // new block of the default size, or of the request's size when that is larger.
    void* Allocate(size_t size, size_t alignment);
    // freeAll: return every block to the heap. Otherwise keep the first block and
    // rewind it. Memory handed out before is invalid afterwards in both cases.
    void Reset(bool freeAll);

    size_t GetDefaultBlockSize() const { return m_DefaultBlockSize; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    size_t GetBlockSize(size_t index) const { return m_Blocks[index].size; }
    const void* GetBlockStart(size_t index) const { return m_Blocks[index].start; }

private:
    struct Block
    {
        char* start;
        char* fill;
        size_t size;
    };

    Block& OpenBlock(size_t size, size_t alignment);

    std::vector<Block> m_Blocks;
    uint32_t m_DefaultBlockSize;
};

// An allocator over an arena: Deallocate does nothing, the memory goes with the
// arena's next Reset. Blocks are aligned for any fundamental type.
class TemporaryAllocator : public BaseAllocator
{
public:
    static constexpr size_t kAlignment = alignof(std::max_align_t);

    explicit TemporaryAllocator(BlockMemoryArena& arena) : m_Arena(&arena) {}
    ~TemporaryAllocator() override {}

    void* Allocate(size_t size) override { return m_Arena->Allocate(size, kAlignment); }
    void Deallocate(void*) override {}
    bool NeedsFallback(size_t, size_t) override { return false; }
    bool Owns(const void*, size_t) const override { return true; }

private:
    BlockMemoryArena* m_Arena;
};

// The per-frame temporary arena (128 KB blocks), rewound by the player loop at the
// end of every frame: nothing taken from it may be used after the frame it was taken
// in. Main thread only.
const size_t kTemporaryArenaBlockSize = 0x20000;
BlockMemoryArena& GetTemporaryArena();

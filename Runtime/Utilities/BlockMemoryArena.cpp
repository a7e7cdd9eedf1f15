/*
 * Serves requests by moving a fill pointer through the last block of a list, and opens another
 * block when a request does not fit. Single allocations are not freed; Reset ends the life of all
 * of them together. Earlier blocks are not searched again, so space left at their ends stays idle
 * until Reset.
 */
#include "Runtime/Utilities/BlockMemoryArena.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <new>

namespace
{
// Offset from start of the first address at or after position that is aligned.
size_t AlignedOffset(const char* start, const char* position, size_t alignment)
{
    uintptr_t base = reinterpret_cast<uintptr_t>(start);
    // The address is rounded up, not the offset, because the block's start may be less strictly
    // aligned than the request: with alignment 16, an address ending in 0x28 becomes one ending in
    // 0x30.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(position) + alignment - 1) & ~uintptr_t(alignment - 1);
    return size_t(aligned - base);
}
}

BlockMemoryArena::BlockMemoryArena(size_t defaultBlockSize)
    : m_DefaultBlockSize(static_cast<uint32_t>(std::max<size_t>(defaultBlockSize, 1)))
{
}

BlockMemoryArena::~BlockMemoryArena()
{
    Reset(true);
}

BlockMemoryArena::Block& BlockMemoryArena::OpenBlock(size_t size, size_t alignment)
{
    // new[] storage is aligned for every fundamental type; only a stricter alignment
    // needs room to move the start.
    size_t needed = size;
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        needed += alignment - 1;
    size_t blockSize = std::max<size_t>(m_DefaultBlockSize, needed);
    char* start = new char[blockSize];
    m_Blocks.push_back(Block{start, start, blockSize});
    return m_Blocks.back();
}

void* BlockMemoryArena::Allocate(size_t size, size_t alignment)
{
    Assert(alignment != 0 && (alignment & (alignment - 1)) == 0);
    if (alignment == 0)
        alignment = 1;

    Block* block = m_Blocks.empty() ? &OpenBlock(size, alignment) : &m_Blocks.back();
    size_t offset = AlignedOffset(block->start, block->fill, alignment);
    // The offset is compared first because alignment can push it past the block's end, and size -
    // offset would then wrap around to a huge number.
    if (offset > block->size || size > block->size - offset)
    {
        block = &OpenBlock(size, alignment);
        offset = AlignedOffset(block->start, block->start, alignment);
    }
    char* p = block->start + offset;
    block->fill = p + size;
    return p;
}

void BlockMemoryArena::Reset(bool freeAll)
{
    if (m_Blocks.empty())
        return;
    size_t keep = freeAll ? 0 : 1;
    for (size_t i = keep; i < m_Blocks.size(); ++i)
        delete[] m_Blocks[i].start;
    m_Blocks.resize(keep);
    if (keep)
        m_Blocks[0].fill = m_Blocks[0].start;
}

BlockMemoryArena& GetTemporaryArena()
{
    static BlockMemoryArena arena(kTemporaryArenaBlockSize);
    return arena;
}

namespace
{
[[maybe_unused]] BlockMemoryArena& s_CreateTemporaryArena = GetTemporaryArena();
}

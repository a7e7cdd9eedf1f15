/*
 * Keeps a byte stream as a list of fixed-size blocks, so growing it never moves bytes already
 * written. Locking for writing allocates blocks on demand, while the readable length changes only
 * in CompleteWriting. Until then LockCacheBlock and DirectRead still go by the previous length.
 */
#include "Runtime/Serialize/BlockMemoryCacher.h"

#include <algorithm>
#include <cstring>

namespace
{
const size_t kBlockSize = BlockMemoryCacher::kBlockMemoryCacherBlockSize;
const size_t kInitialBlockListSize = 256;
}

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator& allocator)
    : m_Allocator(allocator), m_Length(0), m_LockCount(0), m_Blocks(StlAllocator<UInt8*>(&allocator))
{
    m_Blocks.reserve(kInitialBlockListSize);
}

BlockMemoryCacher::~BlockMemoryCacher() { ResizeBlocks(0); }

void BlockMemoryCacher::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    // Counted even when the range comes back empty, because UnlockCacheBlock lowers the count
    // without looking at the block.
    ++m_LockCount;
    const size_t start = size_t(block) * kBlockSize;
    if (block < 0 || size_t(block) >= m_Blocks.size() || start >= m_Length)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[size_t(block)];
    *end = *begin + std::min(kBlockSize, size_t(m_Length) - start);
}

void BlockMemoryCacher::LockCacheBlockForWriting(int block, UInt8** begin, UInt8** end)
{
    ++m_LockCount;
    if (block < 0)
    {
        *begin = *end = nullptr;
        return;
    }
    if (size_t(block) + 1 >= m_Blocks.size())
        ResizeBlocks(size_t(block) + 1);
    *begin = m_Blocks[size_t(block)];
    *end = *begin != nullptr ? *begin + kBlockSize : nullptr;
}

bool BlockMemoryCacher::CompleteWriting(size_t size)
{
    m_Length = UInt32(size);
    // Keeps the block that holds the end position: 300 bytes leave two blocks, and so do exactly
    // 256, where the end lies at the start of block 1.
    ResizeBlocks(size / kBlockSize + 1);
    return true;
}

void BlockMemoryCacher::DirectRead(void* destination, size_t position, size_t length)
{
    // Comparing by subtraction avoids the overflow that position + length could have.
    if (position > m_Length || m_Length - position < length)
    {
        std::memset(destination, 0, length);
        return;
    }
    UInt8* out = static_cast<UInt8*>(destination);
    while (length != 0)
    {
        const size_t offset = position % kBlockSize;
        const size_t count = std::min(length, kBlockSize - offset);
        const UInt8* block = m_Blocks[position / kBlockSize];
        if (block != nullptr)
            std::memcpy(out, block + offset, count);
        else
            std::memset(out, 0, count);
        out += count;
        position += count;
        length -= count;
    }
}

void BlockMemoryCacher::ResizeBlocks(size_t count)
{
    const size_t oldCount = m_Blocks.size();
    for (size_t i = oldCount; i > count; --i)
        m_Allocator.Deallocate(m_Blocks[i - 1]);
    if (m_Blocks.capacity() < count)
        m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
    // Dropping the pointers has to wait until the loop above has given their blocks back.
    m_Blocks.resize(count, nullptr);
    for (size_t i = oldCount; i < count; ++i)
        m_Blocks[i] = static_cast<UInt8*>(m_Allocator.Allocate(kBlockSize));
}

#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <limits>

namespace
{
uint32_t ClampToU32(size_t value)
{
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(value);
}
}

MemoryPool::MemoryPool(bool /*threadSafe*/, const char* /*name*/, size_t blockSize, size_t bubbleSize)
    : m_HeadOfFreeList(nullptr), m_AllocateMemoryAutomatically(true)
{
    // Round up to whole pointers: a smaller block could not hold the link, and a size
    // that is not a multiple would misalign every other block's link.
    size_t rounded = blockSize < kMinBlockSize ? kMinBlockSize : blockSize;
    rounded = (rounded + kMinBlockSize - 1) & ~(kMinBlockSize - 1);
    m_BlockSize = ClampToU32(rounded);
    // A bubble smaller than one block would never yield a block.
    m_BubbleSize = ClampToU32(bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize);
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
    AllocNewBubble();
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(size_t amount)
{
    if (amount > m_BlockSize)
    {
        ErrorString("requested larger amount than block size!");
        return nullptr;
    }
    return Allocate();
}

void MemoryPool::AllocNewBubble()
{
    if (!m_AllocateMemoryAutomatically)
        return;

    char* bubble = static_cast<char*>(std::malloc(m_BubbleSize));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Bubbles.push_back(bubble);

    // Chain the blocks in address order so a fresh bubble is handed out front to back.
    char* last = bubble + size_t(m_BlocksPerBubble - 1) * m_BlockSize;
    for (char* p = bubble; p != last; p += m_BlockSize)
        reinterpret_cast<FreeBlock*>(p)->next = reinterpret_cast<FreeBlock*>(p + m_BlockSize);
    reinterpret_cast<FreeBlock*>(last)->next = m_HeadOfFreeList;
    m_HeadOfFreeList = reinterpret_cast<FreeBlock*>(bubble);
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        std::free(bubble);
    m_Bubbles.clear();
    m_HeadOfFreeList = nullptr;
}

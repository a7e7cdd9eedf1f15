/*
 * Presents the caller's byte vector as 256-byte blocks, growing it while blocks are written and
 * trimming it to the real size at the end.
 */
#include "Runtime/Serialize/MemoryCacher.h"

#include <algorithm>
#include <cstring>

MemoryCacher::MemoryCacher(std::vector<UInt8>& data, bool forReading)
    : m_Data(data), m_Length(forReading ? data.size() : 0)
{
}

void MemoryCacher::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    size_t start = size_t(block) * kBlockSize;
    // Counted even when the block is out of range, so the matching unlock balances.
    ++m_LockCount;
    if (block < 0 || start >= m_Length)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Data.data() + start;
    *end = *begin + std::min(size_t(kBlockSize), m_Length - start);
}

void MemoryCacher::LockCacheBlockForWriting(int block, UInt8** begin, UInt8** end)
{
    ++m_LockCount;
    // Block 2 needs 768 bytes. Growing may move the vector, which invalidates pointers from
    // earlier locks.
    size_t needed = size_t(block + 1) * kBlockSize;
    if (m_Data.size() < needed)
        m_Data.resize(needed);
    *begin = m_Data.data() + size_t(block) * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacher::CompleteWriting(size_t size)
{
    m_Data.resize(size);
    return true;
}

void MemoryCacher::DirectRead(void* destination, size_t position, size_t length)
{
    if (position > m_Length || m_Length - position < length)
    {
        std::memset(destination, 0, length);
        return;
    }
    std::memcpy(destination, m_Data.data() + position, length);
}

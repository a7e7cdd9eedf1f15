/*
 * Serves bytes of a stored file in fixed-size blocks, either from disk or from blocks already in
 * memory. The disk reader fills a block on its first lock, keeps it in a per-file map after the
 * unlock, and drops the least recently used unlocked block when the map is full. Its reads go
 * through one process-wide table of open handles, guarded by a mutex, which closes the handle of
 * one file to make room for another. The memory reader hands out pointers straight into blocks
 * that its caller must keep alive.
 */
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

namespace
{
// The open-file table shared by every FileCacherRead.
struct OpenFileSlot
{
    FileCacherRead* file;
    UInt32 lastUsed;
};

// The mutex guards the slots and also the opening, reading and closing of the handles, since one
// file's read can close another file's handle.
struct OpenFileTable
{
    Mutex mutex;
    OpenFileSlot slots[FileCacherRead::kOpenFileSlots] = {};
    // Raised before each use, so stamps start at 1 and a slot with stamp 0 counts as the oldest.
    UInt32 useCounter = 0;
};

OpenFileTable& GetOpenFileTable()
{
    static OpenFileTable table;
    return table;
}
// Builds the table during static initialization at the latest, instead of leaving it to the first
// read.
OpenFileTable& g_OpenFileTableInit = GetOpenFileTable();

}

FileCacherRead::FileCacherRead(const std::string& path, int cacheSize, int maxCachedBlocks)
    : m_Path(PathToAbsolute(path)), m_CacheSize(std::max(cacheSize, 4)),
      m_MaxCachedBlocks(size_t(std::max(maxCachedBlocks, 1)))
{
    // A missing or empty file gets length 0; every block is then empty and a direct read of any
    // bytes is out of range.
    int64_t length = ::GetFileLength(m_Path);
    m_FileLength = length > 0 ? size_t(length) : 0;
}

FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_CacheBlocks)
        delete[] entry.second.data;
    m_CacheBlocks.clear();
    RemoveFromTable();
}

// Only the last block can be short. With 40000 bytes and blocks of 16384, block 2 starts at 32768
// and has 7232 bytes, and block 3 has none.
size_t FileCacherRead::BlockBytes(int block) const
{
    size_t start = size_t(block) * size_t(m_CacheSize);
    if (block < 0 || start >= m_FileLength)
        return 0;
    return std::min(size_t(m_CacheSize), m_FileLength - start);
}

void FileCacherRead::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    auto found = m_CacheBlocks.find(block);
    if (found == m_CacheBlocks.end())
    {
        if (m_CacheBlocks.size() >= m_MaxCachedBlocks)
            FreeUnusedBlock();
        CacheBlock fresh;
        // Zeroed, so that a block whose read fails holds no stale memory.
        fresh.data = new UInt8[m_CacheSize]();
        // The lock is counted further down, after the insertion, so new and cached blocks share
        // that path.
        fresh.lockCount = 0;
        fresh.lastUsed = 0;
        size_t bytes = BlockBytes(block);
        if (bytes > 0)
            ReadFile(size_t(block) * size_t(m_CacheSize), fresh.data, bytes);
        found = m_CacheBlocks.emplace(block, fresh).first;
    }
    CacheBlock& cached = found->second;
    cached.lockCount++;
    cached.lastUsed = ++m_UseCounter;
    *begin = cached.data;
    *end = cached.data + BlockBytes(block);
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    auto found = m_CacheBlocks.find(block);
    if (found == m_CacheBlocks.end())
        return;
    if (found->second.lockCount > 0)
        found->second.lockCount--;
    // An unlocked block normally stays cached for the next reader; one is freed here only if
    // locked blocks had pushed the map over its maximum.
    if (found->second.lockCount == 0 && m_CacheBlocks.size() > m_MaxCachedBlocks)
        FreeUnusedBlock();
}

void FileCacherRead::FreeUnusedBlock()
{
    auto oldest = m_CacheBlocks.end();
    for (auto i = m_CacheBlocks.begin(); i != m_CacheBlocks.end(); ++i)
    {
        if (i->second.lockCount != 0)
            continue;
        if (oldest == m_CacheBlocks.end() || i->second.lastUsed < oldest->second.lastUsed)
            oldest = i;
    }
    // With every block locked the cache grows past its maximum for a while.
    if (oldest == m_CacheBlocks.end())
        return;
    delete[] oldest->second.data;
    m_CacheBlocks.erase(oldest);
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t length)
{
    // Compared by subtraction, because position + length could wrap around for huge values.
    if (position > m_FileLength || m_FileLength - position < length)
    {
        TOLVU_LOG("m_FileSize - position < size", kFatalError, 0);
        std::memset(destination, 0, length);
        return;
    }
    if (!ReadFile(position, destination, length))
        std::memset(destination, 0, length);
}

bool FileCacherRead::ReadFile(size_t position, void* destination, size_t length)
{
    OpenFileTable& table = GetOpenFileTable();
    MutexAutoLock lock(table.mutex);
    OpenThroughTable();
    if (!m_File.IsOpen())
        return false;
    return m_File.Read(int64_t(position), destination, length) == length;
}

void FileCacherRead::OpenThroughTable()
{
    OpenFileTable& table = GetOpenFileTable();
    UInt32 stamp = ++table.useCounter;
    for (OpenFileSlot& slot : table.slots)
    {
        if (slot.file == this)
        {
            // Stamped before the handle is checked, so a file whose last open failed keeps its
            // slot and tries again.
            slot.lastUsed = stamp;
            if (m_File.IsOpen())
                return;
            break;
        }
    }

    OpenFileSlot* target = nullptr;
    for (OpenFileSlot& slot : table.slots)
    {
        if (slot.file == this)
        {
            target = &slot;
            break;
        }
    }
    if (!target)
    {
        // Picks the smallest stamp. With stamps 7, 3, 9, 0 and 5 the slot with 0, a free one, is
        // taken before the file stamped 3 is closed.
        target = &table.slots[0];
        for (OpenFileSlot& slot : table.slots)
            if (slot.lastUsed < target->lastUsed)
                target = &slot;
        if (target->file)
            target->file->m_File.Close();
    }
    target->file = this;
    target->lastUsed = stamp;

    if (!m_File.Open(m_Path, kReadPermission, kSilentReturnOnOpenFail))
        ErrorString(Format("Could not open file %s for read", m_Path.c_str()));
}

void FileCacherRead::RemoveFromTable()
{
    OpenFileTable& table = GetOpenFileTable();
    MutexAutoLock lock(table.mutex);
    for (OpenFileSlot& slot : table.slots)
    {
        if (slot.file == this)
        {
            // The slot must not keep a pointer to a destroyed reader, as a later eviction would
            // call Close through it.
            slot.file = nullptr;
            slot.lastUsed = 0;
        }
    }
    m_File.Close();
}

// Copies the block pointers, not the bytes, and limits the length to what the blocks can hold.
MemoryCacherReadBlocks::MemoryCacherReadBlocks(UInt8* const* blocks, size_t blockCount, size_t length)
    : m_Blocks(blocks, blocks + blockCount), m_Length(std::min(length, blockCount * size_t(kMemoryBlockSize)))
{
}

void MemoryCacherReadBlocks::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    size_t start = size_t(block) * kMemoryBlockSize;
    if (block < 0 || size_t(block) >= m_Blocks.size() || start >= m_Length)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[size_t(block)];
    *end = *begin + std::min(size_t(kMemoryBlockSize), m_Length - start);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t length)
{
    UInt8* out = static_cast<UInt8*>(destination);
    if (position > m_Length || m_Length - position < length)
    {
        std::memset(out, 0, length);
        return;
    }
    while (length > 0)
    {
        size_t block = position / kMemoryBlockSize;
        size_t offset = position % kMemoryBlockSize;
        // Stops at the block's end: 20 bytes from position 102390 are copied as 10 from block 0
        // and 10 from block 1.
        size_t count = std::min(length, size_t(kMemoryBlockSize) - offset);
        std::memcpy(out, m_Blocks[block] + offset, count);
        out += count;
        position += count;
        length -= count;
    }
}

#pragma once
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Utilities/File.h"

#include <map>
#include <vector>
#include <string>

// Reads a disk file through a few cached blocks. All such files share one table of
// at most kOpenFileSlots open handles: a file pushed out of the table is reopened on
// its next read, so any number of files can be read with few descriptors.
class FileCacherRead : public CacheBase
{
public:
    enum { kOpenFileSlots = 5 };

    FileCacherRead(const std::string& path, int cacheSize, int maxCachedBlocks);
    ~FileCacherRead() override;

    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(int block) override;
    size_t GetFileLength() const override { return m_FileLength; }
    void DirectRead(void* destination, size_t position, size_t length) override;
    int GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }

    size_t GetCachedBlockCount() const { return m_CacheBlocks.size(); }
    bool IsCached(int block) const { return m_CacheBlocks.count(block) != 0; }
    // True while this file holds a slot of the open-file table.
    bool IsFileOpen() const { return m_File.IsOpen(); }

private:
    struct CacheBlock
    {
        UInt8* data;
        int lockCount;
        UInt32 lastUsed;
    };

    size_t BlockBytes(int block) const;
    void FreeUnusedBlock();
    // Reads through the open-file table; false when the file cannot be opened or read.
    bool ReadFile(size_t position, void* destination, size_t length);
    void OpenThroughTable();
    void RemoveFromTable();

    std::string m_Path;
    int m_CacheSize;
    size_t m_MaxCachedBlocks;
    size_t m_FileLength = 0;
    std::map<int, CacheBlock> m_CacheBlocks;
    UInt32 m_UseCounter = 0;
    File m_File;
};

// Decompressed downloads: blocks of kMemoryBlockSize bytes held by the caller.
class MemoryCacherReadBlocks : public CacheBase
{
public:
    enum { kMemoryBlockSize = 102400 };

    MemoryCacherReadBlocks(UInt8* const* blocks, size_t blockCount, size_t length);

    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(int block) override {}
    size_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, size_t position, size_t length) override;
    int GetCacheSize() const override { return kMemoryBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    std::vector<UInt8*> m_Blocks;
    size_t m_Length;
};

#pragma once
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/StlAllocator.h"

#include <vector>

// An in-memory stream of 256-byte blocks taken from one allocator (cloning gives it the
// per-frame temporary arena), carrying one object's stored form from the writer to the
// reader. Every write starts again at block 0 and completing it trims the stream to the
// blocks of that one object.
class BlockMemoryCacher : public CacheBase
{
public:
    enum { kBlockMemoryCacherBlockSize = 256 };

    explicit BlockMemoryCacher(BaseAllocator& allocator);
    ~BlockMemoryCacher() override;
    BlockMemoryCacher(const BlockMemoryCacher&) = delete;
    BlockMemoryCacher& operator=(const BlockMemoryCacher&) = delete;

    // A block at or past the end of the stream is empty.
    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    // Grows the stream up to and including the block; never shrinks it.
    void LockCacheBlockForWriting(int block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(int block) override { --m_LockCount; }
    bool CompleteWriting(size_t size) override;
    size_t GetFileLength() const override { return m_Length; }
    // A range past the end of the stream reads as zeros.
    void DirectRead(void* destination, size_t position, size_t length) override;
    int GetCacheSize() const override { return kBlockMemoryCacherBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    // Frees the blocks from count on, or gives fresh blocks up to count.
    void ResizeBlocks(size_t count);
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    BaseAllocator& m_Allocator;
    UInt32 m_Length;
    int m_LockCount;
    std::vector<UInt8*, StlAllocator<UInt8*>> m_Blocks;
};

#pragma once
#include "Runtime/Serialize/CacheBase.h"

#include <vector>

// A byte vector presented as a stream of 256-byte blocks, for reading or writing
// an object's stored form in memory. The vector belongs to the caller.
class MemoryCacher : public CacheBase
{
public:
    enum { kBlockSize = 256 };

    // Reading covers the vector's bytes; writing starts from an empty stream.
    MemoryCacher(std::vector<UInt8>& data, bool forReading);

    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    void LockCacheBlockForWriting(int block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(int block) override { --m_LockCount; }
    bool CompleteWriting(size_t size) override;
    size_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, size_t position, size_t length) override;
    int GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    int GetLockCount() const { return m_LockCount; }

private:
    std::vector<UInt8>& m_Data;
    size_t m_Length;
    int m_LockCount = 0;
};

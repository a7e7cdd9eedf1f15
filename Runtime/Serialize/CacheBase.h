#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>

// A stream presented as numbered blocks of one fixed size. The block readers and
// writers walk it with a cursor so that a primitive costs one check and one copy.
class CacheBase
{
public:
    virtual ~CacheBase() {}

    // Makes block `block` readable until unlocked; end - begin is the block size,
    // less at the end of the stream (and empty past it).
    virtual void LockCacheBlock(int block, UInt8** begin, UInt8** end) = 0;
    // The same for writing; caches that cannot be written leave both null.
    virtual void LockCacheBlockForWriting(int block, UInt8** begin, UInt8** end) { *begin = *end = nullptr; }
    virtual void UnlockCacheBlock(int block) = 0;
    // Ends a write at `size` bytes; readers answer false.
    virtual bool CompleteWriting(size_t size) { return false; }

    virtual size_t GetFileLength() const = 0;
    // Copies bytes straight from the source, bypassing the cached blocks.
    virtual void DirectRead(void* destination, size_t position, size_t length) = 0;
    virtual int GetCacheSize() const = 0;
    // A name for messages.
    virtual std::string GetPathName() const = 0;
};

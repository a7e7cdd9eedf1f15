#pragma once
#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

#include <cstring>

// Reads one range of a cache through its blocks. A primitive that lies inside the
// current block is one comparison and one copy; everything else goes through the
// slow paths, which check the range. Every block is cut to the range end, so no
// read, fast or slow, ever sees bytes outside the range it was given.
class CacheWrapReader
{
public:
    CacheWrapReader() {}
    ~CacheWrapReader();
    CacheWrapReader(const CacheWrapReader&) = delete;
    CacheWrapReader& operator=(const CacheWrapReader&) = delete;

    // The range is [start, start + byteCount).
    void Init(CacheBase& cache, size_t start, size_t byteCount, TransferOptions options = 0);
    void InitResourceImages(const ResourceImageGroup& images) { m_ResourceImages = images; }
    // Final position; releases the block.
    size_t End();

    template<class T> void Read(T& data)
    {
        if (sizeof(T) <= size_t(m_End - m_Cursor))
        {
            std::memcpy(&data, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            ReadAcrossBlocks(&data, sizeof(T));
    }
    void ReadAcrossBlocks(void* destination, size_t size);
    void ReadRawBytes(void* destination, size_t size);
    void Skip(size_t size);
    void Align();

    size_t GetPosition() const { return m_BlockStart + size_t(m_Cursor - m_Begin); }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes between the cursor and the range end (0 once past it).
    size_t GetRemainingBytes() const;
    bool HasFailed() const { return m_Failed; }
    // Logs the corruption message (once per reader) and makes later slow-path reads yield zeros.
    void ReportCorruption();

    CacheBase& GetCache() { return *m_Cache; }
    TransferOptions GetOptions() const { return m_Options; }

    ActiveResourceImage GetActiveResourceImageKind() const { return m_ActiveResourceImage; }
    void SetActiveResourceImage(ActiveResourceImage kind) { m_ActiveResourceImage = kind; }
    ResourceImage* GetActiveResourceImage() const;
    ResourceImage* GetResourceImage(ActiveResourceImage kind) const;
    // Address of the active image's data + offset; null (and an error) without one.
    UInt8* FetchResourceImageData(size_t offset, size_t size);
    // The same, for a caller that keeps using the bytes in place after the read.
    UInt8* LendResourceImageData(size_t offset, size_t size);

private:
    bool CheckRange(size_t position, size_t size);
    void MoveToPosition(size_t position);
    void LockBlock(int block);
    void ReleaseBlock();

    UInt8* m_Cursor = s_Empty;
    UInt8* m_Begin = s_Empty;
    UInt8* m_End = s_Empty;
    size_t m_BlockStart = 0;
    CacheBase* m_Cache = nullptr;
    int m_Block = -1;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_Failed = false;
    ActiveResourceImage m_ActiveResourceImage = kResourceImageInactive;
    ResourceImageGroup m_ResourceImages;
    TransferOptions m_Options = 0;

    static UInt8 s_Empty[1];
};

// Appends to a cache through its writable blocks. The fast path needs one byte to
// spare in the block, so there is always a locked block that holds the position.
class CacheWrapWriter
{
public:
    CacheWrapWriter() {}
    ~CacheWrapWriter();
    CacheWrapWriter(const CacheWrapWriter&) = delete;
    CacheWrapWriter& operator=(const CacheWrapWriter&) = delete;

    void Init(CacheBase& cache);
    // Releases the block and ends the cache's write at the final position.
    bool CompleteWriting();

    template<class T> void Write(const T& data)
    {
        if (sizeof(T) < size_t(m_End - m_Cursor))
        {
            std::memcpy(m_Cursor, &data, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            WriteSlow(&data, sizeof(T));
    }
    void WriteSlow(const void* source, size_t size);
    void WriteRawBytes(const void* source, size_t size);
    void Align();

    size_t GetPosition() const { return size_t(m_Block) * m_BlockSize + size_t(m_Cursor - m_Begin); }
    bool HasFailed() const { return m_Failed; }
    CacheBase& GetCache() { return *m_Cache; }

private:
    void LockBlock(int block);

    UInt8* m_Cursor = nullptr;
    UInt8* m_Begin = nullptr;
    UInt8* m_End = nullptr;
    int m_Block = -1;
    size_t m_BlockSize = 0;
    CacheBase* m_Cache = nullptr;
    bool m_Failed = false;
};

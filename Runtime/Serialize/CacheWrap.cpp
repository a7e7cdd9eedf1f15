/*
 * Moves bytes between callers and a block cache through a cursor that points straight into the
 * locked block. Reader and writer each hold at most one block and derive their position from the
 * block and the cursor, so the order in which these change matters. The reader locks a block when
 * a position inside it is needed, and a failed range check makes its slow paths hand out zeros.
 * The writer locks the next block as soon as one is full, and its data counts only once
 * CompleteWriting has passed the final position to the cache.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

// Gives the cursor a real address while no block is held. Begin, cursor and end all point here, so
// zero bytes are available and a read of one byte or more falls through to the slow path.
UInt8 CacheWrapReader::s_Empty[1];

CacheWrapReader::~CacheWrapReader()
{
    ReleaseBlock();
}

void CacheWrapReader::Init(CacheBase& cache, size_t start, size_t byteCount, TransferOptions options)
{
    // Must come before m_Cache changes, since a block still held belongs to the old cache.
    ReleaseBlock();
    m_Cache = &cache;
    m_BlockSize = size_t(cache.GetCacheSize());
    m_RangeStart = start;
    m_RangeEnd = start + byteCount;
    m_Failed = false;
    m_ActiveResourceImage = kResourceImageInactive;
    m_Options = options;
    m_BlockStart = start;
    MoveToPosition(start);
}

size_t CacheWrapReader::End()
{
    size_t position = GetPosition();
    // A check of zero bytes still reports a position outside the range or the cache, for example
    // after an Init whose start lies past the cache's length.
    CheckRange(position, 0);
    ReleaseBlock();
    return position;
}

void CacheWrapReader::LockBlock(int block)
{
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    m_Cache->LockCacheBlock(block, &begin, &end);
    m_Block = block;
    m_BlockStart = size_t(block) * m_BlockSize;
    if (!begin || end < begin)
        begin = end = s_Empty;
    // Cut to the range end, so the fast path never leaves the range.
    size_t available = size_t(end - begin);
    // With 256-byte blocks and a range ending at 600, block 2 starts at 512 and shows only 88
    // bytes. A block that starts at or after the range end shows none.
    size_t allowed = m_RangeEnd > m_BlockStart ? m_RangeEnd - m_BlockStart : 0;
    if (allowed < available)
        end = begin + allowed;
    m_Begin = m_Cursor = begin;
    m_End = end;
}

void CacheWrapReader::ReleaseBlock()
{
    // Taken before the pointers are reset. Storing it in m_BlockStart afterwards keeps GetPosition
    // unchanged although no block is held.
    size_t position = GetPosition();
    if (m_Block >= 0)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_Begin = m_Cursor = m_End = s_Empty;
    m_BlockStart = position;
}

void CacheWrapReader::MoveToPosition(size_t position)
{
    if (m_BlockSize == 0)
    {
        ReleaseBlock();
        m_BlockStart = position;
        return;
    }
    int block = int(position / m_BlockSize);
    if (block != m_Block)
    {
        ReleaseBlock();
        LockBlock(block);
    }
    size_t offset = position - m_BlockStart;
    if (offset > size_t(m_End - m_Begin))
    {
        // The block cannot show this position (past the data or the range): stand
        // there without bytes, so that every read takes the checked path.
        ReleaseBlock();
        m_BlockStart = position;
        return;
    }
    m_Cursor = m_Begin + offset;
}

size_t CacheWrapReader::GetRemainingBytes() const
{
    size_t position = GetPosition();
    return position < m_RangeEnd ? m_RangeEnd - position : 0;
}

void CacheWrapReader::ReportCorruption()
{
    if (m_Failed)
        return;
    m_Failed = true;
    std::string message = "The file '" + m_Cache->GetPathName() +
                          "' is corrupted! Remove it and launch tolvu again!\n[Position out of bounds!]";
    TOLVU_LOG(message.c_str(), kFatalError, 0);
}

bool CacheWrapReader::CheckRange(size_t position, size_t size)
{
    if (m_Failed)
        return false;
    // A sum smaller than position means the addition wrapped around, which the comparisons with
    // the length and the range end would miss.
    size_t end = position + size;
    if (end < position || end > m_Cache->GetFileLength() || end > m_RangeEnd || position < m_RangeStart)
    {
        ReportCorruption();
        return false;
    }
    return true;
}

void CacheWrapReader::ReadAcrossBlocks(void* destination, size_t size)
{
    size_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        std::memset(destination, 0, size);
        return;
    }
    UInt8* out = static_cast<UInt8*>(destination);
    while (size > 0)
    {
        // Locks the next block when the last one is used up: a 4-byte read at position 254 of
        // 256-byte blocks takes two bytes from block 0 and two from block 1.
        MoveToPosition(position);
        size_t available = size_t(m_End - m_Cursor);
        if (available == 0)
        {
            // The cache gave fewer bytes than its length promised.
            std::memset(out, 0, size);
            ReportCorruption();
            return;
        }
        size_t count = std::min(size, available);
        std::memcpy(out, m_Cursor, count);
        m_Cursor += count;
        out += count;
        position += count;
        size -= count;
    }
}

void CacheWrapReader::ReadRawBytes(void* destination, size_t size)
{
    if (size <= size_t(m_End - m_Cursor))
    {
        std::memcpy(destination, m_Cursor, size);
        m_Cursor += size;
        return;
    }
    size_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        std::memset(destination, 0, size);
        return;
    }
    UInt8* out = static_cast<UInt8*>(destination);

    // Large reads go in three steps. With 256-byte blocks, 700 bytes from position 100 become 156
    // bytes up to the boundary, two whole blocks (512 bytes) by DirectRead, and a tail of 32 bytes
    // through a locked block.
    size_t toBoundary = (m_BlockSize - position % m_BlockSize) % m_BlockSize;
    if (toBoundary > 0)
    {
        size_t count = std::min(toBoundary, size);
        ReadAcrossBlocks(out, count);
        out += count;
        position += count;
        size -= count;
    }

    // Whole blocks go straight from the source into the destination.
    size_t limit = std::min(position + size, m_Cache->GetFileLength());
    size_t wholeBlocks = limit > position ? (limit - position) / m_BlockSize : 0;
    if (wholeBlocks > 0)
    {
        size_t bytes = wholeBlocks * m_BlockSize;
        m_Cache->DirectRead(out, position, bytes);
        out += bytes;
        position += bytes;
        size -= bytes;
        // DirectRead does not move the cursor, so the position is set by hand with no block held;
        // the next read locks the block it needs.
        ReleaseBlock();
        m_BlockStart = position;
    }

    while (size > 0 && !m_Failed)
    {
        size_t count = std::min(size, m_BlockSize);
        ReadAcrossBlocks(out, count);
        out += count;
        size -= count;
    }
    // Reached with bytes left only after a failure, so the destination is filled to its end in
    // that case too.
    if (size > 0)
        std::memset(out, 0, size);
}

void CacheWrapReader::Skip(size_t size)
{
    if (size <= size_t(m_End - m_Cursor))
    {
        m_Cursor += size;
        return;
    }
    size_t position = GetPosition();
    // A refused skip leaves the position where it was.
    if (!CheckRange(position, size))
        return;
    MoveToPosition(position + size);
}

void CacheWrapReader::Align()
{
    size_t position = GetPosition();
    // Alignment counts from the start of the cache, not of the range: position 13 gets 3 bytes of
    // padding. Padding that would pass the range end goes through Skip and is reported as
    // corruption.
    size_t padding = ((position + 3) & ~size_t(3)) - position;
    if (padding <= size_t(m_End - m_Cursor))
        m_Cursor += padding;
    else
        Skip(padding);
}

ResourceImage* CacheWrapReader::GetResourceImage(ActiveResourceImage kind) const
{
    if (kind < 0 || kind >= kResourceImageCount)
        return nullptr;
    return m_ResourceImages.resourceImages[kind];
}

ResourceImage* CacheWrapReader::GetActiveResourceImage() const
{
    return GetResourceImage(m_ActiveResourceImage);
}

UInt8* CacheWrapReader::FetchResourceImageData(size_t offset, size_t size)
{
    ResourceImage* image = GetActiveResourceImage();
    // A missing image only logs an error and leaves the reader usable, whereas a bad offset or
    // size below marks the whole reader as failed.
    if (!image || !image->GetData())
    {
        std::string message = "Resource image for '" + m_Cache->GetPathName() + "' couldn't be loaded!";
        ErrorString(message.c_str());
        return nullptr;
    }
    if (offset > image->GetSize() || size > image->GetSize() - offset)
    {
        ReportCorruption();
        return nullptr;
    }
    return image->GetData() + offset;
}

UInt8* CacheWrapReader::LendResourceImageData(size_t offset, size_t size)
{
    UInt8* data = FetchResourceImageData(offset, size);
    // Only a successful fetch marks the image, so a refused request leaves its state alone.
    if (data)
        GetActiveResourceImage()->MarkLent();
    return data;
}

CacheWrapWriter::~CacheWrapWriter()
{
    if (m_Block >= 0)
        m_Cache->UnlockCacheBlock(m_Block);
}

void CacheWrapWriter::Init(CacheBase& cache)
{
    m_Cache = &cache;
    m_BlockSize = size_t(cache.GetCacheSize());
    m_Failed = false;
    m_Block = -1;
    LockBlock(0);
}

void CacheWrapWriter::LockBlock(int block)
{
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    m_Cache->LockCacheBlockForWriting(block, &begin, &end);
    m_Block = block;
    if (!begin || end <= begin)
    {
        // Not writable: every later write is dropped and completing fails.
        m_Failed = true;
        m_Block = -1;
        // Null pointers leave no room in the block, which sends later writes to WriteSlow, where
        // m_Failed turns them away.
        m_Begin = m_Cursor = m_End = nullptr;
        return;
    }
    m_Begin = m_Cursor = begin;
    m_End = end;
}

void CacheWrapWriter::WriteSlow(const void* source, size_t size)
{
    const UInt8* in = static_cast<const UInt8*>(source);
    while (!m_Failed)
    {
        size_t count = std::min(size, size_t(m_End - m_Cursor));
        std::memcpy(m_Cursor, in, count);
        m_Cursor += count;
        in += count;
        size -= count;
        // Space left in the block means the whole source was copied. A write that ends exactly at
        // the block's end goes on to lock the next block before it returns, which keeps room
        // behind the cursor for the fast path.
        if (m_Cursor < m_End)
            return;
        // The block is full: the position now lies in the next one.
        int next = m_Block + 1;
        m_Cache->UnlockCacheBlock(m_Block);
        m_Block = -1;
        LockBlock(next);
        if (size == 0)
            return;
    }
}

void CacheWrapWriter::WriteRawBytes(const void* source, size_t size)
{
    if (size < size_t(m_End - m_Cursor))
    {
        std::memcpy(m_Cursor, source, size);
        m_Cursor += size;
    }
    else
        WriteSlow(source, size);
}

void CacheWrapWriter::Align()
{
    static const UInt8 zeros[4] = {0, 0, 0, 0};
    // A failed writer has no block, so GetPosition would give a meaningless value here.
    if (m_Failed)
        return;
    size_t padding = (4 - GetPosition() % 4) % 4;
    if (padding)
        WriteRawBytes(zeros, padding);
}

bool CacheWrapWriter::CompleteWriting()
{
    if (m_Failed || m_Block < 0)
        return false;
    // Read before m_Block is reset, because GetPosition multiplies by it. The lock is returned
    // before the cache completes, as the cache may trim its blocks then. A second call finds no
    // block and answers false.
    size_t position = GetPosition();
    m_Cache->UnlockCacheBlock(m_Block);
    m_Block = -1;
    return m_Cache->CompleteWriting(position);
}

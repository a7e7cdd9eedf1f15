/*
 * Decodes a web file on a background thread while its bytes are still arriving. AppendData copies
 * the bytes into a queue of pooled chunks; RunDecompression takes full chunks off it, parses the
 * header out of the first one and feeds what follows to the decompressor. UpdateLevels compares
 * the decoded byte count with the level ends in the header and publishes how many levels are
 * ready. Atomic flags carry the thread's results across, and one module-wide mutex guards the
 * stream list and the reference counts. The last AppendData call must carry isLastData, or a
 * partly filled chunk is never decoded.
 */
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
const char kSignature[] = "TolvuWeb";   // compared with its NUL
const double kIdleWaitSeconds = 0.05;

// Module-wide state, made before start-up and torn down at exit.
struct WebStreamModule
{
    Mutex streamsMutex;
    List<TolvuWebStream> streams;

    Mutex poolMutex;
    std::vector<uint8_t*> pool;
    bool poolClosed = false;

    ~WebStreamModule()
    {
        MutexAutoLock lock(poolMutex);
        for (uint8_t* buffer : pool)
            delete[] buffer;
        pool.clear();
        poolClosed = true;
    }
};

WebStreamModule& Module()
{
    static WebStreamModule module;
    return module;
}

// Reads big-endian fields between p and end. A read that lacks bytes returns false and leaves p
// where it was.
struct Cursor
{
    const uint8_t* p;
    const uint8_t* end;

    bool ReadUInt32(uint32_t& v)
    {
        if (end - p < 4)
            return false;
        v = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        p += 4;
        return true;
    }

    bool ReadText(std::string& s)
    {
        const uint8_t* nul = static_cast<const uint8_t*>(memchr(p, 0, size_t(end - p)));
        if (nul == nullptr)
            return false;
        s.assign(reinterpret_cast<const char*>(p), size_t(nul - p));
        p = nul + 1;
        return true;
    }
};
}

// Starts from the first byte on each call and keeps no position, so a caller short of data calls
// again with a longer range. An early return may leave some fields overwritten; they belong
// together only when complete is true.
int ParseTolvuWebHeader(TolvuWebHeader& header, const uint8_t* begin, const uint8_t* end)
{
    header.complete = false;
    // The signature is decided by its first 9 bytes (with the NUL), so data that is no web
    // file is known as such at once, without scanning it for a NUL.
    const size_t available = begin != nullptr && end > begin ? size_t(end - begin) : 0;
    const size_t signatureLength = sizeof(kSignature);
    // Nothing received yet (possibly no buffer at all) decides nothing.
    if (available == 0)
        return kTolvuWebHeaderNeedsMoreData;
    if (memcmp(begin, kSignature, std::min(available, signatureLength)) != 0)
        return kTolvuWebHeaderNotAWebFile;
    if (available < signatureLength)
        return kTolvuWebHeaderNeedsMoreData;

    Cursor cursor = {begin + signatureLength, end};
    if (!cursor.ReadUInt32(header.formatVersion) || !cursor.ReadText(header.firstText) ||
        !cursor.ReadText(header.secondText) || !cursor.ReadUInt32(header.headerValue) ||
        !cursor.ReadUInt32(header.headerSize))
        return kTolvuWebHeaderNeedsMoreData;
    if (available < header.headerSize)
        return kTolvuWebHeaderNeedsMoreData;

    // Every further field lies before the compressed data, so the header size bounds it.
    const uint8_t* limit = begin + header.headerSize;
    // A headerSize smaller than the bytes already read would put the limit behind the cursor; the
    // range is then made empty and the next read fails.
    cursor.end = cursor.p <= limit ? limit : cursor.p;
    uint32_t levelCount = 0;
    if (!cursor.ReadUInt32(header.levelsBeforeUse) || !cursor.ReadUInt32(levelCount))
        return kTolvuWebHeaderNeedsMoreData;
    if (header.levelsBeforeUse > levelCount)
        return kTolvuWebHeaderNotAWebFile;
    // Each level takes 8 bytes, so 20 bytes left allow a count of 2 at most. This comes before the
    // resize, or a corrupt count could ask for gigabytes.
    if (levelCount > size_t(cursor.end - cursor.p) / 8)
        return kTolvuWebHeaderNeedsMoreData;

    header.levels.resize(levelCount);
    for (auto& level : header.levels)
    {
        if (!cursor.ReadUInt32(level.first) || !cursor.ReadUInt32(level.second))
            return kTolvuWebHeaderNeedsMoreData;
    }
    if (header.formatVersion > 1)
    {
        if (!cursor.ReadUInt32(header.trailingValue))
            return kTolvuWebHeaderNeedsMoreData;
    }
    else
        header.trailingValue = 0;
    header.complete = true;
    return kTolvuWebHeaderComplete;
}

uint8_t* TakeWebChunkBuffer()
{
    WebStreamModule& module = Module();
    {
        MutexAutoLock lock(module.poolMutex);
        if (!module.pool.empty())
        {
            uint8_t* buffer = module.pool.back();
            module.pool.pop_back();
            return buffer;
        }
    }
    return new uint8_t[kWebChunkSize];
}

void ReturnWebChunkBuffer(uint8_t* buffer)
{
    if (buffer == nullptr)
        return;
    WebStreamModule& module = Module();
    {
        MutexAutoLock lock(module.poolMutex);
        if (!module.poolClosed && module.pool.size() < size_t(kWebChunkPoolSize))
        {
            module.pool.push_back(buffer);
            return;
        }
    }
    delete[] buffer;
}

size_t GetWebChunkPoolCount()
{
    WebStreamModule& module = Module();
    MutexAutoLock lock(module.poolMutex);
    return module.pool.size();
}

TolvuWebChunkQueue::~TolvuWebChunkQueue()
{
    for (Chunk& chunk : m_Chunks)
        ReturnWebChunkBuffer(chunk.buffer);
}

// Locks once per piece, so the thread can take full chunks while a long append goes on. 200000
// bytes into an empty queue make a full chunk of 131072 and one of 68928, and the result is true.
bool TolvuWebChunkQueue::Append(const uint8_t* data, size_t length)
{
    bool filled = false;
    while (length > 0)
    {
        MutexAutoLock lock(m_Mutex);
        if (m_Chunks.empty() || m_Chunks.back().fill == kWebChunkSize)
            m_Chunks.push_back(Chunk{0, TakeWebChunkBuffer()});
        Chunk& chunk = m_Chunks.back();
        const size_t n = std::min<size_t>(length, size_t(kWebChunkSize - chunk.fill));
        memcpy(chunk.buffer + chunk.fill, data, n);
        chunk.fill += int32_t(n);
        filled |= chunk.fill == kWebChunkSize;
        data += n;
        length -= n;
    }
    return filled;
}

// On kTaken the buffer passes to the caller, who must return it to the pool; otherwise chunk stays
// untouched. A partly filled first chunk is held back while data still arrives because Append may
// yet write into it.
TolvuWebChunkQueue::TakeResult TolvuWebChunkQueue::TakeFirst(bool allDataIn, Chunk& chunk)
{
    MutexAutoLock lock(m_Mutex);
    if (m_Chunks.empty())
        return kEmpty;
    if (m_Chunks.front().fill < kWebChunkSize && !allDataIn)
        return kNotFull;
    chunk = m_Chunks.front();
    m_Chunks.pop_front();
    return kTaken;
}

std::vector<int> TolvuWebChunkQueue::GetFills()
{
    MutexAutoLock lock(m_Mutex);
    std::vector<int> fills;
    for (const Chunk& chunk : m_Chunks)
        fills.push_back(chunk.fill);
    return fills;
}

Mutex& GetWebStreamsMutex()
{
    return Module().streamsMutex;
}

size_t GetLiveWebStreamCount()
{
    MutexAutoLock lock(GetWebStreamsMutex());
    return size_t(Module().streams.size());
}

// Holds the mutex for the whole pass, so a Release on another thread cannot delete a stream in
// mid-update. UpdateLevels locks the same mutex again for a finished stream, so Mutex must let its
// holder re-enter.
void UpdateAllWebStreams()
{
    WebStreamModule& module = Module();
    MutexAutoLock lock(module.streamsMutex);
    for (auto it = module.streams.begin(); it != module.streams.end();)
    {
        // UpdateLevels may take the stream out of the list.
        TolvuWebStream* stream = (it++)->GetData();
        stream->UpdateLevels();
    }
}

// The count starts at 0 and the first Retain is left to the creator. The thread starts in the
// body, once the members it uses are built.
TolvuWebStream::TolvuWebStream()
    : m_AssetBundleID(0)
    , m_LevelsReady(0)
    , m_RefCount(0)
    , m_BytesConsumed(0)
    , m_ReadyForUse(false)
    , m_HeaderParsed(false)
    , m_Abort(false)
    , m_AllDataAppended(false)
    , m_DecompressionDone(false)
    , m_Error(nullptr)
    , m_StreamListNode(this)
    , m_Decompressor(new CompressedFileStreamMemory)
    , m_WakePending(false)
{
    m_Thread.Run(DecompressionThread, this, 0, 1);
    MutexAutoLock lock(GetWebStreamsMutex());
    Module().streams.push_back(m_StreamListNode);
}

// Runs inside Release with the streams mutex held, so the decompression thread must not lock that
// mutex or the join would hang. The thread checks the abort flag between chunks; the decoder goes
// after the join because the thread feeds it.
TolvuWebStream::~TolvuWebStream()
{
    m_Abort.store(true, std::memory_order_release);
    Wake();
    m_Thread.WaitForExit(true);
    m_Decompressor.reset();
    m_StreamListNode.RemoveFromList();
}

void TolvuWebStream::Retain()
{
    MutexAutoLock lock(GetWebStreamsMutex());
    ++m_RefCount;
}

void TolvuWebStream::Release()
{
    MutexAutoLock lock(GetWebStreamsMutex());
    if (--m_RefCount <= 0)
        delete this;
}

int TolvuWebStream::GetRefCount() const
{
    MutexAutoLock lock(GetWebStreamsMutex());
    return m_RefCount;
}

bool TolvuWebStream::IsInLiveList() const
{
    MutexAutoLock lock(GetWebStreamsMutex());
    return m_StreamListNode.IsInList();
}

std::vector<int> TolvuWebStream::GetQueuedChunkFills()
{
    return m_Chunks.GetFills();
}

// Keeps the first error and drops later ones. Just the pointer is stored, so the text must live as
// long as anyone may read it.
void TolvuWebStream::SetError(const char* message)
{
    const char* expected = nullptr;
    m_Error.compare_exchange_strong(expected, message, std::memory_order_acq_rel);
}

// Setting the flag under the mutex preserves a wake that comes while the thread is decoding: its
// next wait returns at once.
void TolvuWebStream::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_WakePending = true;
    }
    m_WakeCondition.notify_one();
}

void TolvuWebStream::AppendData(const uint8_t* data, size_t length, bool isLastData)
{
    const bool filled = m_Chunks.Append(data, length);
    // Raised after the bytes are queued, so a thread that sees the flag also finds the last chunk.
    if (isLastData)
        m_AllDataAppended.store(true, std::memory_order_release);
    if (filled || isLastData)
        Wake();
}

void* TolvuWebStream::DecompressionThread(void* self)
{
    return static_cast<TolvuWebStream*>(self)->RunDecompression();
}

// Pauses up to 0.05 s, or less when a chunk fills, the input ends or the stream goes.
bool TolvuWebStream::WaitForData()
{
    std::unique_lock<std::mutex> lock(m_WakeMutex);
    m_WakeCondition.wait_for(lock, std::chrono::duration<double>(kIdleWaitSeconds), [this] { return m_WakePending; });
    m_WakePending = false;
    return true;
}

void* TolvuWebStream::RunDecompression()
{
    for (;;)
    {
        if (m_Abort.load(std::memory_order_acquire))
            return nullptr;
        // Read before the queue. The other way round, the queue could look empty, the last data
        // arrive, and the flag then end the thread with a chunk still waiting.
        const bool allDataIn = m_AllDataAppended.load(std::memory_order_acquire);

        TolvuWebChunkQueue::Chunk chunk = {0, nullptr};
        const TolvuWebChunkQueue::TakeResult taken = m_Chunks.TakeFirst(allDataIn, chunk);
        if (taken == TolvuWebChunkQueue::kNotFull || (taken == TolvuWebChunkQueue::kEmpty && !allDataIn))
        {
            WaitForData();
            continue;
        }
        if (taken == TolvuWebChunkQueue::kEmpty)
        {
            // All data is in and decoded as far as it goes.
            CompressedFileStreamMemory& decoder = *m_Decompressor;
            // A file cut short decodes to fewer bytes than its stated size and ends as an error.
            // m_DecompressionDone is raised either way here, but not after a header or feeding
            // error, so a caller waiting for it must watch GetError too.
            if (decoder.PropertiesRead() && decoder.GetDecodedBytes() == decoder.GetDecodedSize())
            {
                decoder.Finish();
                if (decoder.GetError())
                    SetError(decoder.GetError());
            }
            else
                SetError("Bad file length.");
            m_DecompressionDone.store(true, std::memory_order_release);
            return nullptr;
        }

        const uint8_t* bytes = chunk.buffer;
        size_t length = size_t(chunk.fill);
        if (!m_HeaderParsed.load(std::memory_order_relaxed))
        {
            // The first chunk is full or holds all the input, so a header that asks for more data
            // is an error as well: it must fit in 131072 bytes.
            if (ParseTolvuWebHeader(m_Header, chunk.buffer, chunk.buffer + chunk.fill) != kTolvuWebHeaderComplete)
            {
                SetError("Invalid Tolvu Web File (Can't parse header).");
                m_Abort.store(true, std::memory_order_release);
                ReturnWebChunkBuffer(chunk.buffer);
                return nullptr;
            }
            m_HeaderParsed.store(true, std::memory_order_release);
            // With a header of 39 bytes, a full first chunk feeds 131033 bytes to the decoder, and
            // m_BytesConsumed counts those without the header.
            bytes += m_Header.headerSize;
            length -= m_Header.headerSize;
        }

        m_Decompressor->Feed(bytes, length);
        if (const char* error = m_Decompressor->GetError())
        {
            SetError(error);
            ReturnWebChunkBuffer(chunk.buffer);
            return nullptr;
        }
        m_BytesConsumed.fetch_add(uint32_t(length), std::memory_order_acq_rel);
        ReturnWebChunkBuffer(chunk.buffer);
    }
}

// With level ends 1000, 5000 and 9000 and 6000 bytes decoded, two levels are ready, and a
// levelsBeforeUse of 2 makes the stream usable. The ready count is not atomic, so call this on the
// thread that reads it.
void TolvuWebStream::UpdateLevels()
{
    if (GetError())
        return;
    // The header is written by the thread before it raises the parsed flag: nothing of it may
    // be read before the flag is seen.
    if (!m_HeaderParsed.load(std::memory_order_acquire))
        return;
    const size_t levelCount = m_Header.levels.size();
    if (levelCount <= m_LevelsReady)
        return;

    const uint32_t decodedBytes = m_Decompressor->GetDecodedBytes();
    uint32_t ready = m_LevelsReady;
    while (ready < levelCount && m_Header.levels[ready].second <= decodedBytes)
        ++ready;
    if (ready == m_LevelsReady)
        return;

    if (!m_Decompressor->ReadDirectoryFromMemory())
    {
        // The thread may be done already and would never see it: report it here.
        SetError(m_Decompressor->GetError());
        return;
    }
    m_LevelsReady = ready;
    m_ReadyForUse = m_LevelsReady >= m_Header.levelsBeforeUse;

    // Nothing is left to update, so the stream leaves the per-frame list; its reference count
    // still keeps it alive.
    if (m_LevelsReady >= levelCount)
    {
        MutexAutoLock lock(GetWebStreamsMutex());
        m_StreamListNode.RemoveFromList();
    }
}

void TolvuWebStream::WaitForDecompression()
{
    // Without the last data the thread would never end on its own.
    if (!m_AllDataAppended.load(std::memory_order_acquire))
        return;
    m_Thread.WaitForExit(true);
    UpdateLevels();
}

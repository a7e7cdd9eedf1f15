#pragma once
#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LinkedList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The parsed container header of a web file (all integers big-endian in the file).
struct TolvuWebHeader
{
    uint32_t formatVersion = 0;
    std::string firstText;
    std::string secondText;
    uint32_t headerValue = 0;
    uint32_t headerSize = 0;
    uint32_t trailingValue = 0;
    uint32_t levelsBeforeUse = 0;
    // Per level: (first value, kept; end offset of the level in the decoded data).
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool complete = false;
};

enum
{
    kWebChunkSize = 131072,
    kWebChunkPoolSize = 4
};

enum TolvuWebHeaderResult
{
    kTolvuWebHeaderComplete = 0,
    kTolvuWebHeaderNeedsMoreData = 1,
    kTolvuWebHeaderNotAWebFile = 2
};

// 0 when the header in [begin, end) is complete, 1 when more bytes are needed, 2 when the
// bytes are not a web file.
int ParseTolvuWebHeader(TolvuWebHeader& header, const uint8_t* begin, const uint8_t* end);

// The chunks of a web stream in arrival order: each a fill count and a buffer of exactly
// kWebChunkSize bytes from the pool. Fill counts change only under the queue's mutex.
class TolvuWebChunkQueue
{
public:
    struct Chunk
    {
        int32_t fill;
        uint8_t* buffer;
    };
    enum TakeResult { kTaken, kEmpty, kNotFull };

    TolvuWebChunkQueue() = default;
    ~TolvuWebChunkQueue();
    TolvuWebChunkQueue(const TolvuWebChunkQueue&) = delete;
    TolvuWebChunkQueue& operator=(const TolvuWebChunkQueue&) = delete;

    // Copies the bytes behind the last chunk, starting new chunks as they fill. True when
    // a chunk became full.
    bool Append(const uint8_t* data, size_t length);
    // Removes the first chunk when it is full, or when allDataIn, whatever its fill.
    TakeResult TakeFirst(bool allDataIn, Chunk& chunk);
    std::vector<int> GetFills();

private:
    Mutex m_Mutex;
    std::deque<Chunk> m_Chunks;
};

// Receives a web file while it arrives, hands it in 128 KB chunks to a decompression
// thread of its own, and lets the main thread see once per frame how many levels are
// decoded and usable. Reference counted: the creator retains at once.
class TolvuWebStream
{
public:
    TolvuWebStream();
    TolvuWebStream(const TolvuWebStream&) = delete;
    TolvuWebStream& operator=(const TolvuWebStream&) = delete;

    void Retain();
    void Release();

    // Copies bytes into the chunk queue (main thread). Every owner ends its input with
    // isLastData, also when its transfer failed, so that the thread can finish.
    void AppendData(const uint8_t* data, size_t length, bool isLastData);
    void UpdateLevels();
    // Joins the decompression thread, then updates the levels. Only after the last data.
    void WaitForDecompression();
    void SetThreadPriority(int level) { m_Thread.SetPriority(level); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }

    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    bool IsDecompressionDone() const { return m_DecompressionDone.load(std::memory_order_acquire); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    bool IsReadyForUse() const { return m_ReadyForUse; }
    uint32_t GetLevelsReady() const { return m_LevelsReady; }
    uint32_t GetBytesConsumed() const { return m_BytesConsumed.load(std::memory_order_acquire); }
    int GetRefCount() const;
    bool IsInLiveList() const;
    // Chunks waiting for the thread, with their fill counts (for tests and diagnostics).
    std::vector<int> GetQueuedChunkFills();

    // Main thread, after decoding: the header and the decoder with its file table.
    const TolvuWebHeader& GetHeader() const { return m_Header; }
    CompressedFileStreamMemory& GetDecompressor() { return *m_Decompressor; }

    // The asset bundle made from this stream, so that asking again yields the same one.
    int m_AssetBundleID;

private:
    ~TolvuWebStream();
    static void* DecompressionThread(void* self);
    void* RunDecompression();
    bool WaitForData();
    void Wake();
    void SetError(const char* message);

    uint32_t m_LevelsReady;
    int32_t m_RefCount;
    std::atomic<uint32_t> m_BytesConsumed;
    bool m_ReadyForUse;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_Abort;
    std::atomic<bool> m_AllDataAppended;
    std::atomic<bool> m_DecompressionDone;
    std::atomic<const char*> m_Error;
    TolvuWebHeader m_Header;
    Thread m_Thread;
    // Membership of the list of live streams (guarded by the streams mutex).
    ListNode<TolvuWebStream> m_StreamListNode;
    std::unique_ptr<CompressedFileStreamMemory> m_Decompressor;
    TolvuWebChunkQueue m_Chunks;
    // Wakes the thread when a chunk fills or the input ends, so it need not wait out its
    // 0.05 s pause.
    std::mutex m_WakeMutex;
    std::condition_variable m_WakeCondition;
    bool m_WakePending;
};

// Runs UpdateLevels of every live stream; called by the player loop every frame.
void UpdateAllWebStreams();
// Guards the list of live streams and every stream's reference count.
Mutex& GetWebStreamsMutex();
// Number of streams still updated per frame.
size_t GetLiveWebStreamCount();

// The pool of free 128 KB chunk buffers (at most 4 kept).
uint8_t* TakeWebChunkBuffer();
void ReturnWebChunkBuffer(uint8_t* buffer);
size_t GetWebChunkPoolCount();

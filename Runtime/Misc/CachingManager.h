#pragma once
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The download cache: a folder tree in the documents folder ("Tolvu"), one folder per
// cache, one folder per entry named "<name>@<version>", with "__info" index files that
// record expiry and use times. Nothing downloads into it here (cached requests end at
// once); what exists is read, cleaned of what expired and re-indexed.

struct CacheEntry
{
    std::string path;
    uint64_t size;
    int32_t version;
    int64_t time;
};

class Cache
{
public:
    static constexpr int32_t kMaxExpirationDelay = 12960000;   // 150 days
    // The space a cache may take unless it is given another limit: 4 GB.
    static constexpr int64_t kDefaultMaximumBytes = int64_t(4) << 30;

    Cache();
    // Stops the cleaning thread at its next folder and waits for it.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Reads the cache's index; with clean, or when its oldest entry is past the delay,
    // rescans the entries on a thread of its own (not ready until it has finished).
    bool Init(const std::string& name, bool clean);
    void SetExpirationDelay(int32_t seconds);
    int32_t GetExpirationDelay() const { return m_ExpirationDelay; }
    // Forgets the entries known; files on disk stay.
    bool Clean();
    // Writes the index; with touch the expiry moves to now plus the delay.
    bool WriteCacheInfo(bool touch);
    void AddEntry(const std::string& path, uint64_t size);

    const std::string& GetName() const { return m_Name; }
    int64_t GetExpires() const { return m_Expires; }
    int64_t GetBytesUsed();
    int64_t GetMaximumBytes() const { return m_MaximumBytes.load(std::memory_order_relaxed); }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes.store(bytes, std::memory_order_relaxed); }
    // The maximum less what is used (below zero when the entries outgrew a lowered limit).
    int64_t GetBytesFree();
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Waits until the cleaning thread has finished (for callers that need the index).
    void WaitUntilReady();
    std::vector<CacheEntry> GetEntries();

private:
    static void* CleaningThread(void* self);
    std::string GetFolder() const;

    std::string m_Name;
    // Read by the cleaning thread while the main thread may change them.
    std::atomic<int64_t> m_Expires;
    int64_t m_BytesUsed;
    std::atomic<int64_t> m_MaximumBytes;
    std::atomic<int32_t> m_ExpirationDelay;
    Mutex m_Mutex;
    Thread m_Thread;
    std::atomic<bool> m_Ready;
    std::multimap<int64_t, CacheEntry> m_Entries;
};

// A cache as the scripting API lists it.
struct CacheIndex
{
    std::string name;
    int32_t bytesUsed;   // low 32 bits
    int64_t expires;
};

class CachingManager
{
public:
    CachingManager() = default;
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Made on the first call (with a clean of every cache) and the same afterwards.
    const std::vector<std::unique_ptr<Cache>>& GetAllCaches();
    std::vector<CacheIndex> GetCacheIndices();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // Queries that need the current cache. None is ever open here: nothing is pending
    // (ready), nothing is stored (zero) and nothing is cleaned.
    Cache* GetCurrentCache() { return m_CurrentCache.get(); }
    bool GetReady();
    int32_t GetExpirationDelay();
    void SetExpirationDelay(int32_t seconds);
    int64_t GetSpaceOccupied();
    int64_t GetSpaceFree();
    bool CleanCurrentCache();
    // Queries answered without a cache.
    bool IsVersionCached(const std::string& url, int version) const { return false; }
    int GetCachedVersion(const std::string& url) const { return -1; }
    bool DeleteFromCache(const std::string& url) const { return false; }
    bool CleanNamedCache(const std::string& name) const { return true; }

    // Destroys every listed cache (for shutdown and tests).
    void Reset();

private:
    std::unique_ptr<Cache> m_CurrentCache;
    std::unique_ptr<std::vector<std::unique_ptr<Cache>>> m_Caches;
    bool m_Enabled = false;
};

CachingManager& GetCachingManager();

// Lists the caches in the root, deleting those that expired; "Temp" is never one.
void EnumerateCaches(std::vector<std::unique_ptr<Cache>>& list, bool clean);

// The cache root joined with subpath ("" for the root itself); with create the folder
// and its parents are made. Empty when the root is unknown or cannot be made: the
// cache never falls back to a relative path (which would be the data folder).
std::string GetCacheRootPath(const std::string& subpath, bool create);
// Where the documents folder comes from (the platform's, unless a test says otherwise).
typedef std::string (*CacheDocumentsFolderFunction)();
void SetCacheDocumentsFolderFunction(CacheDocumentsFolderFunction function);

// Parsers of the two index files; false when the text is not a valid index.
struct CacheInfoFile
{
    bool hasExpires = false;
    int64_t expires = 0;
    bool hasLeastRecentTime = false;
    int64_t leastRecentTime = 0;
};
CacheInfoFile ParseCacheInfo(const std::string& text);
// The entry's last use time, or false when the file is invalid.
bool ParseCacheEntryInfo(const std::string& text, int64_t& time, std::vector<std::string>* files = nullptr);
// The number after the last '@' of the folder's own name; 0 without one.
int32_t CacheEntryVersionFromPath(const std::string& path);

/*
 * Manages on-disk caches below the documents folder, each a folder with an index file and one
 * subfolder per entry. Cache::Init reads the index and, when cleaning is requested or due, starts
 * a thread that drops expired entries and adds up the rest. m_Ready is false during such a scan,
 * and setting it to true also tells the thread to stop. m_Mutex guards the entry map and the byte
 * count, which both threads use. CachingManager builds the list of caches on demand and forwards
 * the other calls to its current cache, if it has one.
 */
#include "Runtime/Misc/CachingManager.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <sys/stat.h>

namespace
{
const char* const kInfoFileName = "__info";
const char* const kRootFolderName = "Tolvu";
const char* const kTempFolderName = "Temp";

CacheDocumentsFolderFunction g_DocumentsFolder = nullptr;

int64_t Now()
{
    return int64_t(time(nullptr));
}

// Caches and entries are real folders: a symbolic link is never followed into, so a
// clean-up cannot reach outside the cache.
bool IsRealDirectory(const std::string& path)
{
    struct stat info;
    return lstat(PathToAbsolute(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

uint64_t FolderSize(const std::string& folder)
{
    std::set<std::string> paths;
    if (!ListDirectory(folder, paths))
        return 0;
    uint64_t total = 0;
    for (const std::string& path : paths)
    {
        struct stat info;
        if (lstat(PathToAbsolute(path).c_str(), &info) != 0)
            continue;
        // Since lstat describes a link itself, a link matches neither branch and adds nothing to
        // the total.
        if (S_ISDIR(info.st_mode))
            total += FolderSize(path);
        else if (S_ISREG(info.st_mode))
            total += uint64_t(info.st_size);
    }
    return total;
}

std::vector<std::string> NonEmptyLines(const std::string& text)
{
    return Split(text, '\n');
}

bool ParseInteger(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno only on failure, so an old value has to be cleared for the ERANGE test to
    // mean overflow. Text after the digits is accepted: "12x" gives 12. On failure the caller's
    // value stays untouched, which keeps its default.
    errno = 0;
    const long long v = strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE)
        return false;
    value = v;
    return true;
}

bool ReadInfoFile(const std::string& path, std::string& text)
{
    return IsRegularFile(path) && ReadTextFile(text, path);
}

// Replaces the file at once: the index is never seen half written.
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // The temporary file lies in the same folder as the target, because rename can only replace a
    // file in one step within a single file system.
    const std::string temporary = path + ".tmp";
    if (!WriteBytesToFile(text.data(), text.size(), temporary))
        return false;
    if (rename(PathToAbsolute(temporary).c_str(), PathToAbsolute(path).c_str()) != 0)
    {
        DeleteFileOrDirectory(temporary);
        return false;
    }
    return true;
}

bool CreateFolderWithParents(const std::string& path)
{
    if (IsDirectory(path))
        return true;
    const std::string parent = GetPathWithoutLastComponent(path);
    // Parents are created first, by recursion. It ends at an existing folder, at an empty parent
    // or at a path that is its own parent.
    if (!parent.empty() && parent != path && !CreateFolderWithParents(parent))
        return false;
    return CreateDirectory(path);
}
}

CacheInfoFile ParseCacheInfo(const std::string& text)
{
    CacheInfoFile info;
    const std::vector<std::string> lines = NonEmptyLines(text);
    if (lines.size() >= 1)
        info.hasExpires = ParseInteger(lines[0], info.expires);
    int64_t format = 0;
    // The lines are expiry, format and least recent time: "2000", "1", "1500" gives expiry 2000
    // and least recent time 1500. An index with only the first line still supplies the expiry.
    if (lines.size() >= 3 && ParseInteger(lines[1], format) && format >= 1)
        info.hasLeastRecentTime = ParseInteger(lines[2], info.leastRecentTime);
    return info;
}

bool ParseCacheEntryInfo(const std::string& text, int64_t& time, std::vector<std::string>* files)
{
    const std::vector<std::string> lines = NonEmptyLines(text);
    int64_t marker = 0;
    // An entry's info starts with a negative marker, followed by its time. The lines "-1", "1500",
    // "2", "a", "b" give time 1500 and the files a and b.
    if (lines.size() < 2 || !ParseInteger(lines[0], marker) || marker >= 0 || !ParseInteger(lines[1], time))
        return false;
    if (files)
    {
        files->clear();
        int64_t count = 0;
        if (lines.size() >= 3 && ParseInteger(lines[2], count))
        {
            // Both limits are needed: the stored count ends the list early, and the number of
            // lines stops a count that is too large from reading past the end.
            for (size_t i = 3; i < lines.size() && int64_t(i - 3) < count; ++i)
                files->push_back(lines[i]);
        }
    }
    return true;
}

int32_t CacheEntryVersionFromPath(const std::string& path)
{
    const std::string name = GetLastPathComponent(path);
    const size_t at = name.rfind('@');
    // The last '@' separates the version, so "a@b@7" gives 7; a name without one has version 0.
    if (at == std::string::npos)
        return 0;
    return int32_t(strtol(name.c_str() + at + 1, nullptr, 10));
}

void SetCacheDocumentsFolderFunction(CacheDocumentsFolderFunction function)
{
    g_DocumentsFolder = function;
}

std::string GetCacheRootPath(const std::string& subpath, bool create)
{
    const std::string documents = g_DocumentsFolder ? g_DocumentsFolder() : GetDocumentsFolderPath();
    // Without a documents folder there is no cache: a relative root would name a folder
    // beside the player's data, which the cache must never touch.
    if (documents.empty())
        return std::string();
    const std::string root = JoinPath(documents, kRootFolderName);
    if (subpath.empty() && !create)
        return root;
    const std::string path = JoinPath(root, subpath);
    if (create && !CreateFolderWithParents(path))
        return std::string();
    return path;
}

Cache::Cache()
    : m_Expires(INT32_MAX)
    , m_BytesUsed(0)
    , m_MaximumBytes(kDefaultMaximumBytes)
    , m_ExpirationDelay(kMaxExpirationDelay)
    , m_Ready(true)
{
}

Cache::~Cache()
{
    // Setting the flag makes a running scan stop at its next entry. The thread works on this
    // object, so it must have ended before the members are destroyed.
    m_Ready.store(true, std::memory_order_release);
    m_Thread.WaitForExit(true);
}

std::string Cache::GetFolder() const
{
    return GetCacheRootPath(m_Name, false);
}

bool Cache::Init(const std::string& name, bool clean)
{
    m_Name = name;
    const int64_t now = Now();
    // These defaults stand when the index is absent or unreadable: the cache then expires one
    // delay from now and its entries do not count as old.
    m_Expires = now + m_ExpirationDelay;

    int64_t leastRecent = now;
    const std::string folder = GetFolder();
    std::string text;
    if (!folder.empty() && ReadInfoFile(JoinPath(folder, kInfoFileName), text))
    {
        const CacheInfoFile info = ParseCacheInfo(text);
        if (info.hasExpires)
            m_Expires = info.expires;
        if (info.hasLeastRecentTime)
            leastRecent = info.leastRecentTime;
    }

    // Without an explicit request, a scan runs only if the cache is still valid but its oldest
    // entry is not. With now 1000 and a delay of 100, a least recent time of 850 starts a scan and
    // 950 does not. An expired cache needs none, as EnumerateCaches deletes it whole.
    if (clean || (now < m_Expires && leastRecent < now - m_ExpirationDelay))
    {
        // This must come before the thread starts, because the thread takes true as the order to
        // stop.
        m_Ready.store(false, std::memory_order_release);
        {
            MutexAutoLock lock(m_Mutex);
            m_BytesUsed = 0;
            m_Entries.clear();
        }
        // If no thread could be started, nothing else would set the flag back.
        if (!m_Thread.Run(CleaningThread, this, 0, 1))
            m_Ready.store(true, std::memory_order_release);
    }
    else
        m_Ready.store(true, std::memory_order_release);
    return true;
}

void* Cache::CleaningThread(void* data)
{
    Cache* self = static_cast<Cache*>(data);
    std::set<std::string> paths;
    const std::string folder = self->GetFolder();
    bool stopped = false;
    if (!folder.empty() && ListDirectory(folder, paths))
    {
        for (const std::string& path : paths)
        {
            // While the scan runs, only the destructor sets this flag, so true here means that the
            // cache is going away.
            if (self->m_Ready.load(std::memory_order_acquire))
            {
                stopped = true;
                break;
            }
            if (IsRealDirectory(path))
                self->AddEntry(path, FolderSize(path));
        }
    }
    // A scan cut short would write an index of part of the entries.
    if (!stopped)
        self->WriteCacheInfo(false);
    // Set last, so the totals and the index are complete before the cache reports ready.
    self->m_Ready.store(true, std::memory_order_release);
    return nullptr;
}

void Cache::AddEntry(const std::string& path, uint64_t size)
{
    int64_t time = 0;
    std::string text;
    if (!ReadInfoFile(JoinPath(path, kInfoFileName), text) || !ParseCacheEntryInfo(text, time))
        time = 0;
    // Time 0 means unknown, not old: an entry without readable info is kept and counted.
    if (time > 0 && time < Now() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(path);
        return;
    }
    // The lock is taken only after the file work, so readers of the totals do not wait for the
    // disk.
    MutexAutoLock lock(m_Mutex);
    m_BytesUsed += int64_t(size);
    // Among equal times, the new entry goes after those already there.
    m_Entries.insert(std::make_pair(time, CacheEntry{path, size, CacheEntryVersionFromPath(path), time}));
}

bool Cache::WriteCacheInfo(bool touch)
{
    // The cleaning thread and the main thread both write the index: one at a time, so
    // neither renames the other's half-written temporary file into place.
    MutexAutoLock lock(m_Mutex);
    // The cleaning thread passes false, so a mere scan does not prolong the life of the cache.
    if (touch)
        m_Expires = Now() + m_ExpirationDelay;
    int64_t leastRecent = 0;
    // The map is ordered by time, so its first key is the oldest entry's.
    if (!m_Entries.empty())
        leastRecent = m_Entries.begin()->first;
    const std::string folder = GetCacheRootPath(m_Name, true);
    if (folder.empty() || m_Name.empty())
        return false;
    // The three lines must stay in the order that ParseCacheInfo reads, with a format of at least
    // 1, or the least recent time is ignored.
    const std::string text = Format("%lld\n%d\n%lld\n", (long long)m_Expires, 1, (long long)leastRecent);
    return WriteFileAtomically(JoinPath(folder, kInfoFileName), text);
}

void Cache::SetExpirationDelay(int32_t seconds)
{
    if (seconds > kMaxExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", kMaxExpirationDelay));
        seconds = kMaxExpirationDelay;
    }
    m_ExpirationDelay = seconds;
    // Touching restarts the expiry from now with the new delay and stores it in the index at once.
    WriteCacheInfo(true);
}

bool Cache::Clean()
{
    MutexAutoLock lock(m_Mutex);
    m_BytesUsed = 0;
    m_Entries.clear();
    return true;
}

int64_t Cache::GetBytesUsed()
{
    MutexAutoLock lock(m_Mutex);
    return m_BytesUsed;
}

int64_t Cache::GetBytesFree()
{
    return GetMaximumBytes() - GetBytesUsed();
}

void Cache::WaitUntilReady()
{
    m_Thread.WaitForExit(false);
}

std::vector<CacheEntry> Cache::GetEntries()
{
    MutexAutoLock lock(m_Mutex);
    std::vector<CacheEntry> entries;
    for (const auto& entry : m_Entries)
        entries.push_back(entry.second);
    return entries;
}

void EnumerateCaches(std::vector<std::unique_ptr<Cache>>& list, bool clean)
{
    list.clear();
    const std::string root = GetCacheRootPath("", false);
    if (root.empty() || !IsDirectory(root))
        return;
    std::set<std::string> paths;
    if (!ListDirectory(root, paths))
        return;
    const int64_t now = Now();
    for (const std::string& path : paths)
    {
        const std::string name = GetLastPathComponent(path);
        // The temporary folder and symbolic links are not caches, so they are neither listed nor
        // deleted.
        if (name == kTempFolderName || !IsRealDirectory(path))
            continue;
        std::unique_ptr<Cache> cache(new Cache);
        cache->Init(name, clean);
        // A cache that expires in this very second is still kept.
        if (cache->GetExpires() >= now)
            list.push_back(std::move(cache));
        else
        {
            // Stop its scan before the folder goes.
            cache.reset();
            DeleteFileOrDirectory(path);
        }
    }
}

const std::vector<std::unique_ptr<Cache>>& CachingManager::GetAllCaches()
{
    // Built on the first call and kept until Reset. Every cache is asked to clean, so the scans
    // may still be running and the byte counts still growing when the list is returned.
    if (!m_Caches)
    {
        m_Caches.reset(new std::vector<std::unique_ptr<Cache>>);
        EnumerateCaches(*m_Caches, true);
    }
    return *m_Caches;
}

std::vector<CacheIndex> CachingManager::GetCacheIndices()
{
    std::vector<CacheIndex> indices;
    // Only the low 32 bits of the size are kept: 3221225472 bytes come out as -1073741824, so a
    // reader must take the field as unsigned.
    for (const auto& cache : GetAllCaches())
        indices.push_back(CacheIndex{cache->GetName(), int32_t(uint32_t(cache->GetBytesUsed())), cache->GetExpires()});
    return indices;
}

bool CachingManager::GetReady()
{
    // Without a current cache there is nothing to wait for, so the answer is true.
    return m_CurrentCache ? m_CurrentCache->IsReady() : true;
}

int32_t CachingManager::GetExpirationDelay()
{
    return m_CurrentCache ? m_CurrentCache->GetExpirationDelay() : 0;
}

void CachingManager::SetExpirationDelay(int32_t seconds)
{
    if (m_CurrentCache)
        m_CurrentCache->SetExpirationDelay(seconds);
}

int64_t CachingManager::GetSpaceOccupied()
{
    return m_CurrentCache ? m_CurrentCache->GetBytesUsed() : 0;
}

int64_t CachingManager::GetSpaceFree()
{
    return m_CurrentCache ? m_CurrentCache->GetBytesFree() : 0;
}

bool CachingManager::CleanCurrentCache()
{
    return m_CurrentCache ? m_CurrentCache->Clean() : false;
}

void CachingManager::Reset()
{
    // Destroying the caches stops their scans and ends the validity of references from
    // GetAllCaches. The next call there reads the folders afresh.
    m_Caches.reset();
    m_CurrentCache.reset();
}

CachingManager& GetCachingManager()
{
    static CachingManager manager;
    return manager;
}

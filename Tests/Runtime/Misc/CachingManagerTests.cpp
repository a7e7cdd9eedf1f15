#include "Common/LogCapture.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace
{
std::string g_Documents;
std::string Documents()
{
    return g_Documents;
}

int64_t Now()
{
    return int64_t(time(nullptr));
}

class CacheFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/tolvu-cache-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        base = folder;
        g_Documents = JoinPath(base, "Documents");
        root = JoinPath(g_Documents, "Tolvu");
        SetCacheDocumentsFolderFunction(Documents);
    }
    void TearDown() override
    {
        SetCacheDocumentsFolderFunction(nullptr);
        DeleteFileOrDirectory(base);
    }

    // Writes a file, making its folders.
    void Put(const std::string& relative, const std::string& text)
    {
        const std::string path = JoinPath(base, relative);
        std::string folder;
        for (const std::string& part : Split(GetPathWithoutLastComponent(path), '/'))
        {
            folder += "/" + part;
            CreateDirectory(folder);
        }
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path));
    }
    bool Exists(const std::string& relative) { return IsDirectory(JoinPath(base, relative)) || IsRegularFile(JoinPath(base, relative)); }
    std::string Read(const std::string& relative)
    {
        std::string text;
        ReadTextFile(text, JoinPath(base, relative));
        return text;
    }

    std::string base;
    std::string root;
};

std::string EntryInfo(int64_t time, const char* marker = "-1")
{
    return Format("%s\n%lld\n1\ndata\n", marker, (long long)time);
}
}

TEST_F(CacheFolderTest, IndexListsCachesCleansAndDeletesWhatExpired)
{
    const int64_t now = Now();
    const int64_t longAgo = now - 200 * 86400;   // beyond the 150-day delay
    Put("Documents/Tolvu/GameA/__info", Format("%lld\n1\n%lld\n", (long long)(now + 1000), (long long)(now - 10)));
    Put("Documents/Tolvu/GameA/level@3/__info", EntryInfo(now - 5));
    Put("Documents/Tolvu/GameA/level@3/data", std::string(100, 'x'));
    Put("Documents/Tolvu/GameA/plain/__info", EntryInfo(now - 20));
    Put("Documents/Tolvu/GameA/plain/data", std::string(50, 'y'));
    Put("Documents/Tolvu/GameA/x@1@7/__info", EntryInfo(now - 30));
    Put("Documents/Tolvu/GameA/old@2/__info", EntryInfo(longAgo));
    Put("Documents/Tolvu/GameA/old@2/data", "gone");
    // A first line of 1 makes the index invalid: the entry's time counts as 0 and it stays.
    Put("Documents/Tolvu/GameA/bad@1/__info", EntryInfo(longAgo, "1"));
    Put("Documents/Tolvu/Expired/__info", Format("%lld\n1\n%lld\n", (long long)(now - 100), (long long)(now - 200)));
    Put("Documents/Tolvu/Expired/entry@1/data", "old");
    // Format 0: the expiry counts, the least-recent time does not.
    Put("Documents/Tolvu/Fmt0/__info", Format("%lld\n0\n%lld\n", (long long)(now + 5000), (long long)longAgo));
    Put("Documents/Tolvu/Temp/__info", Format("%lld\n1\n0\n", (long long)(now - 100)));
    Put("Documents/Tolvu/Temp/partial", "downloading");

    CachingManager manager;
    const auto& caches = manager.GetAllCaches();
    ASSERT_EQ(caches.size(), 2u);
    EXPECT_EQ(&manager.GetAllCaches(), &caches);
    for (const auto& cache : caches)
        cache->WaitUntilReady();

    EXPECT_FALSE(Exists("Documents/Tolvu/Expired"));
    EXPECT_TRUE(Exists("Documents/Tolvu/Temp/partial"));
    EXPECT_FALSE(Exists("Documents/Tolvu/GameA/old@2"));
    EXPECT_TRUE(Exists("Documents/Tolvu/GameA/bad@1"));

    Cache& game = *caches[1];
    EXPECT_EQ(game.GetName(), "GameA");
    EXPECT_TRUE(game.IsReady());
    EXPECT_EQ(game.GetExpires(), now + 1000);
    const auto entries = game.GetEntries();
    ASSERT_EQ(entries.size(), 4u);
    // Ordered by last use: the invalid index (time 0) first.
    EXPECT_EQ(GetLastPathComponent(entries[0].path), "bad@1");
    EXPECT_EQ(entries[0].time, 0);
    EXPECT_EQ(GetLastPathComponent(entries[1].path), "x@1@7");
    EXPECT_EQ(entries[1].version, 7);
    EXPECT_EQ(GetLastPathComponent(entries[2].path), "plain");
    EXPECT_EQ(entries[2].version, 0);
    EXPECT_EQ(GetLastPathComponent(entries[3].path), "level@3");
    EXPECT_EQ(entries[3].version, 3);
    EXPECT_EQ(entries[3].size, 100 + EntryInfo(now - 5).size());
    uint64_t total = 0;
    for (const auto& e : entries)
        total += e.size;
    EXPECT_EQ(uint64_t(game.GetBytesUsed()), total);

    // The rewritten index: expiry, format 1, the least recent use.
    EXPECT_EQ(Read("Documents/Tolvu/GameA/__info"), Format("%lld\n1\n0\n", (long long)(now + 1000)));

    const Cache& fmt0 = *caches[0];
    EXPECT_EQ(fmt0.GetName(), "Fmt0");
    EXPECT_EQ(fmt0.GetExpires(), now + 5000);

    const auto indices = manager.GetCacheIndices();
    ASSERT_EQ(indices.size(), 2u);
    EXPECT_EQ(indices[1].name, "GameA");
    EXPECT_EQ(indices[1].bytesUsed, int32_t(total));
}

TEST_F(CacheFolderTest, ExpirationDelayIsClamped)
{
    LogCapture log;
    Cache cache;
    ASSERT_TRUE(cache.Init("Clamped", false));
    cache.SetExpirationDelay(20000000);
    EXPECT_EQ(cache.GetExpirationDelay(), 12960000);
    EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
    // Setting the delay touches the index.
    const CacheInfoFile info = ParseCacheInfo(Read("Documents/Tolvu/Clamped/__info"));
    EXPECT_TRUE(info.hasExpires);
    EXPECT_NEAR(double(info.expires), double(Now() + 12960000), 5.0);
    EXPECT_TRUE(info.hasLeastRecentTime);
    EXPECT_EQ(info.leastRecentTime, 0);

    log.Clear();
    cache.SetExpirationDelay(100);
    EXPECT_EQ(cache.GetExpirationDelay(), 100);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(cache.Clean());
    EXPECT_EQ(cache.GetBytesUsed(), 0);
}

TEST_F(CacheFolderTest, ExpirationDelayLimitBoundsTheStoredDelayAndTheIndex)
{
    struct Case
    {
        int32_t requested;
        int32_t stored;
        bool logged;
    };
    const Case cases[] = {
        {12959999, 12959999, false},
        {12960000, 12960000, false},
        {12960001, 12960000, true},
        {INT32_MAX, 12960000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        LogCapture log;
        Cache cache;
        ASSERT_TRUE(cache.Init("Limit", false));
        cache.SetExpirationDelay(c.requested);
        EXPECT_EQ(cache.GetExpirationDelay(), c.stored);
        EXPECT_EQ(log.Count(), c.logged ? 1u : 0u);
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
        }
        // The touched expiry uses the stored delay, so a huge request cannot wrap it.
        EXPECT_NEAR(double(cache.GetExpires()), double(Now() + c.stored), 5.0);
        const CacheInfoFile info = ParseCacheInfo(Read("Documents/Tolvu/Limit/__info"));
        ASSERT_TRUE(info.hasExpires);
        EXPECT_EQ(info.expires, cache.GetExpires());
    }
}

TEST_F(CacheFolderTest, ClampedDelayDecidesWhichEntriesTheCleaningDeletes)
{
    const int64_t day = 86400;
    Put("Documents/Tolvu/Game/__info", Format("%lld\n1\n0\n", (long long)(Now() + 1000)));
    Put("Documents/Tolvu/Game/recent@1/__info", EntryInfo(Now() - 149 * day));
    Put("Documents/Tolvu/Game/stale@1/__info", EntryInfo(Now() - 151 * day));
    LogCapture log;
    Cache cache;
    // Asking for far longer than the limit still cleans at 150 days.
    cache.SetExpirationDelay(INT32_MAX);
    ASSERT_TRUE(cache.Init("Game", true));
    cache.WaitUntilReady();
    const auto entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(GetLastPathComponent(entries[0].path), "recent@1");
    EXPECT_TRUE(Exists("Documents/Tolvu/Game/recent@1"));
    EXPECT_FALSE(Exists("Documents/Tolvu/Game/stale@1"));
}

TEST_F(CacheFolderTest, EntrySizesBeyondFourGigabytesAreSummedWhole)
{
    Put("Documents/Tolvu/Big/__info", Format("%lld\n1\n0\n", (long long)(Now() + 1000)));
    Put("Documents/Tolvu/Big/huge@1/__info", EntryInfo(Now() - 5));
    Put("Documents/Tolvu/Big/huge@1/data", "");
    // A sparse file: its length counts without taking disk space.
    const uint64_t length = (uint64_t(5) << 30) + 7;
    ASSERT_EQ(truncate(JoinPath(root, "Big/huge@1/data").c_str(), off_t(length)), 0);
    CachingManager manager;
    const auto& caches = manager.GetAllCaches();
    ASSERT_EQ(caches.size(), 1u);
    caches[0]->WaitUntilReady();
    const uint64_t expected = length + EntryInfo(Now() - 5).size();
    ASSERT_EQ(caches[0]->GetEntries().size(), 1u);
    EXPECT_EQ(caches[0]->GetEntries()[0].size, expected);
    EXPECT_EQ(uint64_t(caches[0]->GetBytesUsed()), expected);
    // What is free is the record's maximum less that sum: 4 GB unless it is given another.
    EXPECT_EQ(caches[0]->GetMaximumBytes(), int64_t(4) << 30);
    EXPECT_EQ(caches[0]->GetBytesFree(), (int64_t(4) << 30) - int64_t(expected));
    caches[0]->SetMaximumBytes(int64_t(8) << 30);
    EXPECT_EQ(caches[0]->GetBytesFree(), (int64_t(8) << 30) - int64_t(expected));
    // The script's index keeps the low 32 bits of the sum.
    const auto indices = manager.GetCacheIndices();
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0].bytesUsed, int32_t(uint32_t(expected)));
}

TEST_F(CacheFolderTest, AnEmptyRootIsRefused)
{
    // With no documents folder, the old rule resolved the root against the current
    // folder, where the player's data lives.
    Put("data/Victim/entry/__info", EntryInfo(Now() - 200 * 86400));
    const std::string previous = GetCurrentDirectory();
    SetCurrentDirectory(JoinPath(base, "data"));
    g_Documents.clear();
    EXPECT_EQ(GetCacheRootPath("", false), "");
    EXPECT_EQ(GetCacheRootPath("Victim", true), "");
    std::vector<std::unique_ptr<Cache>> caches;
    EnumerateCaches(caches, true);
    EXPECT_TRUE(caches.empty());
    Cache cache;
    cache.Init("Victim", false);
    EXPECT_FALSE(cache.WriteCacheInfo(true));
    SetCurrentDirectory(previous);
    EXPECT_TRUE(Exists("data/Victim/entry/__info"));
    EXPECT_FALSE(Exists("data/Tolvu"));
}

TEST_F(CacheFolderTest, SymbolicLinksAreNotFollowed)
{
    Put("outside/entry/__info", EntryInfo(Now() - 200 * 86400));
    Put("Documents/Tolvu/Game/__info", Format("%lld\n1\n0\n", (long long)(Now() + 1000)));
    ASSERT_EQ(symlink(JoinPath(base, "outside/entry").c_str(), JoinPath(root, "Game/linked@1").c_str()), 0);
    ASSERT_EQ(symlink(JoinPath(base, "outside").c_str(), JoinPath(root, "LinkedCache").c_str()), 0);
    CachingManager manager;
    const auto& caches = manager.GetAllCaches();
    ASSERT_EQ(caches.size(), 1u);
    caches[0]->WaitUntilReady();
    EXPECT_TRUE(caches[0]->GetEntries().empty());
    EXPECT_TRUE(Exists("outside/entry/__info"));
}

TEST(CacheIndexFiles, ParseByTheirLineRules)
{
    CacheInfoFile info = ParseCacheInfo("100\n\n1\n\n50\n");
    EXPECT_TRUE(info.hasExpires);
    EXPECT_EQ(info.expires, 100);
    EXPECT_TRUE(info.hasLeastRecentTime);
    EXPECT_EQ(info.leastRecentTime, 50);
    info = ParseCacheInfo("100\n");
    EXPECT_TRUE(info.hasExpires);
    EXPECT_FALSE(info.hasLeastRecentTime);

    int64_t time = 0;
    std::vector<std::string> files;
    EXPECT_TRUE(ParseCacheEntryInfo("-1\n77\n2\na\nb\nc\n", time, &files));
    EXPECT_EQ(time, 77);
    EXPECT_EQ(files, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(ParseCacheEntryInfo("0\n77\n", time));
    EXPECT_FALSE(ParseCacheEntryInfo("-1\n", time));

    EXPECT_EQ(CacheEntryVersionFromPath("/a/b/level@3"), 3);
    EXPECT_EQ(CacheEntryVersionFromPath("/a/b@9/level"), 0);
    EXPECT_EQ(CacheEntryVersionFromPath("x@1@7"), 7);
}

TEST(CachingManager, AnswersWithoutACurrentCache)
{
    CachingManager manager;
    EXPECT_FALSE(manager.GetEnabled());
    EXPECT_EQ(manager.GetCurrentCache(), nullptr);
    EXPECT_TRUE(manager.GetReady());
    EXPECT_EQ(manager.GetExpirationDelay(), 0);
    EXPECT_EQ(manager.GetSpaceOccupied(), 0);
    EXPECT_EQ(manager.GetSpaceFree(), 0);
    EXPECT_FALSE(manager.CleanCurrentCache());
    EXPECT_FALSE(manager.IsVersionCached("http://x/b.tolvu3d", 1));
    EXPECT_EQ(manager.GetCachedVersion("http://x/b.tolvu3d"), -1);
    EXPECT_FALSE(manager.DeleteFromCache("http://x/b.tolvu3d"));
    EXPECT_TRUE(manager.CleanNamedCache("any"));
}

TEST(WWWCached, IsAFailedRequestFromTheStart)
{
    LogCapture log;
    const int live = WWW::GetLiveCount();
    WWWCached* request = new WWWCached("http://example.invalid/bundle.tolvu3d", 4);
    request->Retain();
    EXPECT_TRUE(request->IsDone());
    EXPECT_STREQ(request->GetError(), "Caching is not supported on this platform.");
    EXPECT_EQ(request->GetProgress(), 0.0f);
    EXPECT_EQ(request->GetUploadProgress(), 0.0f);
    EXPECT_EQ(request->GetType(), 2);
    EXPECT_EQ(request->GetCacheVersion(), 4);
    EXPECT_EQ(request->GetThreadPriority(), 2);
    request->SetThreadPriority(4);
    EXPECT_EQ(request->GetThreadPriority(), 2);
    EXPECT_STREQ(request->GetUrl(), "http://example.invalid/bundle.tolvu3d");
    EXPECT_EQ(request->GetTolvuWebStream(), nullptr);
    EXPECT_EQ(log.Count(), 0u);

    EXPECT_EQ(request->GetData(), nullptr);
    EXPECT_EQ(request->GetSize(), 0u);
    EXPECT_EQ(log.CountContaining("WWWCached data can only be accessed using the assetBundle property!"), 2u);

    const std::string downloadError = "You are trying to load data from a www stream which had the following error "
                                      "when downloading.\nCaching is not supported on this platform.";
    EXPECT_FALSE(request->HasFinishedDownloading());
    EXPECT_EQ(log.CountContaining(downloadError), 1u);
    // Its asset bundle property says the same and gives no bundle.
    EXPECT_EQ(ExtractAssetBundle(*request), nullptr);
    EXPECT_EQ(log.CountContaining(downloadError), 2u);
    EXPECT_EQ(log.Count(), 4u);
    request->Release();
    EXPECT_EQ(WWW::GetLiveCount(), live);
}

/*
 * Takes asset bundles from writing through download to extraction. The fixture writes a bundle
 * object and a text asset into a serialized file, wraps that in a web file, and delivers it from a
 * local HTTP server or as an already finished request, which then goes to ExtractAssetBundle.
 * Files are opened and objects read through a small persistent manager that registers itself
 * globally, so it must exist before the first extraction. It also counts locks and opened files,
 * which lets the tests see that a refusal gave the lock back and whether a file was tried.
 */
#include "Common/LogCapture.h"
#include "Common/WebFileTestData.h"
#include "MemoryRequest.h"
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Misc/TolvuWebWriter.h"
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "TestHTTPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace
{
// A persistent manager reduced to what bundles use: files opened from memory by path,
// instance IDs for (file, local ID), objects read on demand. References written while a
// file is made are mapped through the table the test gives.
class BundlePersistentManager : public AssetBundleStreamLoader, public PersistentObjectProvider
{
public:
    // Registers the object as both global hooks. The destructor clears them without looking who is
    // registered, so only one manager may live at a time.
    BundlePersistentManager()
    {
        SetAssetBundleStreamLoader(this);
        SetPersistentObjectProvider(this);
    }
    ~BundlePersistentManager() override
    {
        SetAssetBundleStreamLoader(nullptr);
        SetPersistentObjectProvider(nullptr);
    }

    // A plain counter, not a mutex: it excludes nobody, but the tests can check that stream calls
    // come between Lock and Unlock and that the count is back at 0 afterwards.
    void Lock() override { ++locks; }
    void Unlock() override { --locks; }
    bool IsStreamOpen(const std::string& path) override
    {
        EXPECT_GT(locks, 0);
        auto it = m_Index.find(path);
        // A known path isn't enough. IndexOf adds a slot without a file when an ID is asked for
        // first, so the slot must hold a file too.
        return it != m_Index.end() && m_Files[size_t(it->second)];
    }
    bool LoadStreamFromMemory(const std::string& path, UInt8** blocks, size_t start, size_t end) override
    {
        EXPECT_GT(locks, 0);
        // Counted before parsing, so a file that is then refused still counts. After a refusal
        // nothing is stored for the path.
        ++opened;
        std::unique_ptr<SerializedFile> file(new SerializedFile);
        if (!file->InitializeRead(blocks, end, start, 0))
            return false;
        m_Files[size_t(IndexOf(path))] = std::move(file);
        return true;
    }
    int GetClassIDFromPathAndLocalID(const std::string& path, int localID) override
    {
        SerializedFile* file = m_Files[size_t(IndexOf(path))].get();
        return file ? file->GetClassID(localID) : -1;
    }
    int GetInstanceIDFromPathAndLocalID(const std::string& path, int localID) override
    {
        // The ID is handed out whether or not the file is open or holds that object; the same pair
        // gets the same ID each time.
        return IDFor(IndexOf(path), localID);
    }

    // Looks the ID up in m_Locals to find its file and local ID and reads the object from there.
    // An ID never handed out, or a file that isn't open, gives null.
    Object* ReadObject(int instanceID) override
    {
        auto it = m_Locals.find(instanceID);
        if (it == m_Locals.end())
            return nullptr;
        SerializedFile* file = m_Files[size_t(it->second.first)].get();
        if (!file)
            return nullptr;
        // While reading, LocalIdentifierToInstanceID resolves references against m_Active.
        // Restoring the previous value lets one read start inside another without the outer one
        // losing its file.
        const int previous = m_Active;
        m_Active = it->second.first;
        Object* object = nullptr;
        file->ReadObject(it->second.second, instanceID, kCreateDefault, true, object);
        m_Active = previous;
        if (object)
            loaded.push_back(instanceID);
        return object;
    }
    Object* LoadObjectFromDisk(int instanceID) override { return ReadObject(instanceID); }
    bool IsObjectAvailable(int instanceID) override { return m_Locals.count(instanceID) != 0; }
    void MakeObjectNonPersistent(int, int) override {}
    int LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& id) override
    {
        // Only references within the file being read are resolved. Local ID 0, a nonzero fileID,
        // or no read in progress gives instance ID 0.
        if (id.pathID == 0 || id.fileID != 0 || m_Active < 0)
            return 0;
        return IDFor(m_Active, id.pathID);
    }
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(int instanceID) override
    {
        LocalSerializedObjectIdentifier id;
        auto it = writeLocalIDs.find(instanceID);
        if (it != writeLocalIDs.end())
            id.pathID = it->second;
        return id;
    }

    // Objects read from the bundles, for the test to destroy.
    void DestroyLoaded()
    {
        for (int instanceID : loaded)
            DestroySingleObject(FindLoadedObjectByInstanceID(instanceID));
        loaded.clear();
    }

    std::map<int, int> writeLocalIDs;
    std::vector<int> loaded;
    int locks = 0;
    int opened = 0;

private:
    int IndexOf(const std::string& path)
    {
        auto it = m_Index.find(path);
        if (it != m_Index.end())
            return it->second;
        const int index = int(m_Files.size());
        m_Index[path] = index;
        m_Files.emplace_back();
        return index;
    }
    int IDFor(int file, int localID)
    {
        auto key = std::make_pair(file, localID);
        auto it = m_IDs.find(key);
        if (it != m_IDs.end())
            return it->second;
        // IDs go up in steps of 2 from 5000, so the first is 5002. Both maps are filled together,
        // since ReadObject needs the way back from ID to file.
        m_NextID += 2;
        m_IDs[key] = m_NextID;
        m_Locals[m_NextID] = key;
        return m_NextID;
    }

    std::map<std::string, int> m_Index;
    // Indexed by the values in m_Index; slots are never removed, so an index stays valid. Null
    // means the path isn't open.
    std::vector<std::unique_ptr<SerializedFile>> m_Files;
    std::map<std::pair<int, int>, int> m_IDs;
    std::map<int, std::pair<int, int>> m_Locals;
    int m_NextID = 5000;
    // Index of the file being read, or -1 between reads.
    int m_Active = -1;
};

// A finished request over given bytes.
class FinishedRequest : public MemoryRequest
{
public:
    explicit FinishedRequest(const std::vector<uint8_t>& bytes) : MemoryRequest("http://bundles.test/b.tolvu3d")
    {
        Feed(bytes, true);
        SetDone(true);
    }
};

class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        manager.reset(new BundlePersistentManager);
    }
    void TearDown() override
    {
        for (AssetBundle* bundle : bundles)
            if (FindLoadedObjectByInstanceID(bundle->GetInstanceID()) == bundle)
                DestroySingleObject(bundle);
        // Objects go while the manager is still registered; resetting it clears the global hooks.
        manager->DestroyLoaded();
        manager.reset();
    }

    // A serialized file with the bundle at local ID 1 indexing a text asset at 2 ("Hero").
    std::vector<UInt8> BundleFile(bool withBundleObject = true)
    {
        TextAsset* text = static_cast<TextAsset*>(Object::CreateByClassID(ClassID(TextAsset)));
        text->SetName("Hero");
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::CreateByClassID(ClassID(AssetBundle)));
        AssetInfo info;
        info.preloadIndex = 0;
        info.preloadSize = 1;
        info.asset = PPtr<Object>(text);
        bundle->m_PreloadTable.push_back(PPtr<Object>(text));
        bundle->m_Container.insert(std::make_pair(std::string("hero"), info));
        bundle->m_MainAsset = info;
        // Has to be set before WriteObject, so that the reference to the text asset can be stored
        // as local ID 2.
        manager->writeLocalIDs = {{bundle->GetInstanceID(), 1}, {text->GetInstanceID(), 2}};

        SerializedFile file;
        file.InitializeWrite();
        if (withBundleObject)
        {
            EXPECT_TRUE(file.WriteObject(*bundle, 1));
        }
        EXPECT_TRUE(file.WriteObject(*text, 2));
        std::vector<UInt8> bytes;
        EXPECT_TRUE(file.FinishWriting(bytes));
        // With the originals gone, an object found after extraction must have been read from the
        // bytes.
        DestroySingleObject(bundle);
        DestroySingleObject(text);
        return bytes;
    }

    std::vector<uint8_t> WebFile(const std::vector<TolvuWebWriterFile>& files)
    {
        std::vector<uint8_t> web;
        EXPECT_TRUE(WriteTolvuWebFile(files, TolvuWebWriterOptions(), web));
        return web;
    }

    AssetBundle* Extract(WWW& request)
    {
        AssetBundle* bundle = ExtractAssetBundle(request);
        // Repeated extraction can return a bundle already listed; each is kept once so that
        // TearDown handles it once.
        if (bundle && std::find(bundles.begin(), bundles.end(), bundle) == bundles.end())
            bundles.push_back(bundle);
        return bundle;
    }

    std::unique_ptr<BundlePersistentManager> manager;
    std::vector<AssetBundle*> bundles;
};

// Pumps connections in slices of 0.02 seconds until the condition holds or the time is up. A
// condition that is true at the start returns without pumping; the steady clock keeps the limit
// right if the system time changes.
bool PumpUntil(const std::function<bool()>& condition, double seconds = 20.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpURLConnections(0.02);
    }
    return true;
}
}

TEST_F(AssetBundleTest, DownloadedBundleOpensAndAnAssetLoadsByName)
{
    const std::vector<uint8_t> web = WebFile({{"CustomAssetBundle-hero", BundleFile(), 0}});
    const std::string body(web.begin(), web.end());
    // The handler refers to body, which is declared first and so outlives the server.
    TestHTTPServer server([&](const TestHTTPRequest&, TestHTTPConnection& c) {
        c.SendResponse(200, "OK", body, {{"Content-Type", "application/octet-stream"}});
    });
    ASSERT_TRUE(server.IsRunning());

    WWW* request = WWW::Create(server.URL("/hero.tolvu3d").c_str(), nullptr, -1, {});
    request->Retain();
    // Not finished yet: no bundle, and nothing said.
    {
        LogCapture log;
        EXPECT_EQ(Extract(*request), nullptr);
        EXPECT_EQ(log.Count(), 0u);
    }
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    ASSERT_EQ(request->GetError(), nullptr);

    AssetBundle* bundle = Extract(*request);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(manager->locks, 0);
    EXPECT_EQ(manager->opened, 1);
    EXPECT_EQ(bundle->GetTolvuWebStream(), request->GetTolvuWebStream());
    EXPECT_EQ(request->GetTolvuWebStream()->m_AssetBundleID, bundle->GetInstanceID());
    // One reference belongs to the request and one to the bundle.
    EXPECT_EQ(request->GetTolvuWebStream()->GetRefCount(), 2);

    // The stored key is lower case; the lookup ignores the case of the name asked for.
    AssetBundle::Range range = bundle->FindAssetsByPath("HERO");
    ASSERT_NE(range.first, range.second);
    Object* asset = range.first->second.asset;
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetClassID(), ClassID(TextAsset));
    EXPECT_STREQ(asset->GetName(), "Hero");
    EXPECT_EQ(static_cast<Object*>(bundle->m_MainAsset.asset), asset);
    ASSERT_EQ(bundle->m_PreloadTable.size(), 1u);
    EXPECT_EQ(bundle->FindAssetsByPath("villain").first, bundle->FindAssetsByPath("villain").second);

    // The same request gives the same bundle and opens nothing again.
    EXPECT_EQ(Extract(*request), bundle);
    EXPECT_EQ(manager->opened, 1);

    // Another download of the same bundle while it is loaded is refused.
    WWW* again = WWW::Create(server.URL("/hero.tolvu3d").c_str(), nullptr, -1, {});
    again->Retain();
    ASSERT_TRUE(PumpUntil([&] { return again->IsDone(); }));
    {
        LogCapture log;
        EXPECT_EQ(Extract(*again), nullptr);
        EXPECT_TRUE(log.Contains("The asset bundle '" + server.URL("/hero.tolvu3d") +
                                 "' can't be loaded because another asset bundle with the same files are already "
                                 "loaded"));
        EXPECT_EQ(manager->locks, 0);
    }
    again->Release();

    // The bundle holds the stream after the request has gone.
    TolvuWebStream* stream = request->GetTolvuWebStream();
    request->Release();
    EXPECT_EQ(stream->GetRefCount(), 1);
    // Waits until no connection is active before the server goes out of scope.
    EXPECT_TRUE(PumpUntil([] { return GetActiveURLConnectionCount() == 0; }));
}

TEST_F(AssetBundleTest, RefusalsAreLoggedAndOpenNothing)
{
    // Overwriting the first 12 bytes of a good file makes the persistent manager refuse it, while
    // the web file around it stays readable.
    std::vector<uint8_t> corrupt = BundleFile();
    for (size_t i = 0; i < 12; ++i)
        corrupt[i] = 0xFF;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> download;
        // Not owned: the strings must outlive the cases, which is why notABundle is a named
        // variable declared before them.
        const char* message;
    };
    const std::string notABundle = "The tolvu3d file is not a valid asset bundle.";
    std::vector<Case> cases;
    const std::string html = "<html>not a web file</html>";
    cases.push_back({"not a web file", std::vector<uint8_t>(html.begin(), html.end()), "Failed to load asset bundle"});
    cases.push_back({"no files", WebFile({}), notABundle.c_str()});
    cases.push_back({"first name without a bundle prefix", WebFile({{"Assets-hero", BundleFile(), 0}}),
                     notABundle.c_str()});
    cases.push_back({"file refused by the persistent manager", WebFile({{"CustomAssetBundle-bad", corrupt, 0}}),
                     "can't be loaded because it was not built with the right version or build target."});
    // The first file is a valid bundle and the second only has a forbidden name. Since opened must
    // stay 0, the names have to be checked before the first file is opened.
    for (const char* shadow : {"level3", "sharedassets1.assets", "mainData", "Level0"})
        cases.push_back({shadow, WebFile({{"CustomAssetBundle-x", BundleFile(), 0}, {shadow, {1, 2, 3}, 0}}),
                         "has the name of a player data file."});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        manager->opened = 0;
        FinishedRequest request(c.download);
        EXPECT_EQ(Extract(request), nullptr);
        EXPECT_EQ(log.CountContaining(c.message), 1u);
        EXPECT_EQ(manager->locks, 0);
        // Only the message for the corrupt file mentions the version. That file has to be handed
        // to the manager to be refused, so its open count isn't 0.
        if (std::string(c.message).find("version") == std::string::npos)
        {
            EXPECT_EQ(manager->opened, 0);
        }
    }
}

TEST_F(AssetBundleTest, BundleWithoutItsIndexObjectGetsAnEmptyOne)
{
    // The file holds just the text asset at local ID 2, nothing at 1. Extraction makes a bundle
    // instead of failing, and a second call returns that same one.
    FinishedRequest request(WebFile({{"CustomAssetBundle-noindex", BundleFile(false), 0}}));
    LogCapture log;
    AssetBundle* bundle = Extract(request);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(bundle->m_Container.empty());
    EXPECT_EQ(bundle->GetTolvuWebStream(), request.GetTolvuWebStream());
    EXPECT_EQ(bundle->GetHideFlags(), int(kDontSave));
    EXPECT_EQ(Extract(request), bundle);
}

TEST_F(AssetBundleTest, StoredFormRoundTripsWithEqualNamesInOrder)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::CreateByClassID(ClassID(AssetBundle)));
    bundles.push_back(bundle);
    // Stores "a" twice, with sizes 10 and 11, and "b" with 12. The container accepts equal names
    // and has to keep their insertion order through writing and reading.
    for (int i = 0; i < 3; ++i)
    {
        AssetInfo info;
        info.preloadIndex = i;
        info.preloadSize = 10 + i;
        bundle->m_Container.insert(std::make_pair(std::string(i == 2 ? "b" : "a"), info));
    }
    manager->writeLocalIDs = {{bundle->GetInstanceID(), 1}};
    SerializedFile file;
    file.InitializeWrite();
    ASSERT_TRUE(file.WriteObject(*bundle, 1));
    std::vector<UInt8> bytes;
    ASSERT_TRUE(file.FinishWriting(bytes));

    FinishedRequest request(WebFile({{"CustomAssetBundle-rt", bytes, 0}}));
    LogCapture log;
    AssetBundle* read = Extract(request);
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read, bundle);
    ASSERT_EQ(read->m_Container.size(), 3u);
    auto range = read->FindAssetsByPath("A");
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second.preloadIndex, 0);
    EXPECT_EQ(std::next(range.first)->second.preloadIndex, 1);
    EXPECT_EQ(read->FindAssetsByPath("b").first->second.preloadSize, 12);
}

TEST(AssetBundleNames, PlayerDataFilesAreRecognised)
{
    // The whole name has to match, in any case: "level" needs digits and nothing after them,
    // "sharedassets" needs digits and then ".assets". So level12 counts, while level, levelx and
    // level1.assets don't.
    for (const char* name : {"mainData", "MAINDATA", "level0", "level12", "sharedassets0.assets",
                             "SharedAssets3.assets", "library/tolvu default resources"})
        EXPECT_TRUE(IsPlayerDataFileName(name)) << name;
    for (const char* name : {"CustomAssetBundle-1", "level", "levelx", "level1.assets", "sharedassets.assets",
                             "BuildPlayer-level1", "mainData2"})
        EXPECT_FALSE(IsPlayerDataFileName(name)) << name;
}

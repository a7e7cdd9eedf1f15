#include "Common/LogCapture.h"
#include "Host/HostClock.h"
#include "PersistentTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
// Polls until the condition holds or ten seconds have passed (only a fault takes that long).
bool WaitUntil(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A thread that is joined however the test ends; `finish` runs first to let it end.
class JoinedThread
{
public:
    JoinedThread(std::function<void()> body, std::function<void()> finish = nullptr)
        : m_Finish(std::move(finish)), m_Thread(std::move(body))
    {
    }
    ~JoinedThread() { Join(); }
    void Join()
    {
        if (!m_Thread.joinable())
            return;
        if (m_Finish)
            m_Finish();
        m_Thread.join();
    }

private:
    std::function<void()> m_Finish;
    std::thread m_Thread;
};

// The host clock stands still unless the test moves it.
struct VirtualClockScope
{
    VirtualClockScope() { HostUseVirtualClock(HostAbsoluteTime()); }
    ~VirtualClockScope() { HostSetClockSource(nullptr); }
};

size_t CountLive(const std::vector<int>& ids)
{
    size_t count = 0;
    for (int id : ids)
        count += FindLoadedObjectByInstanceID(id) != nullptr;
    return count;
}

std::vector<int> gAwakenedTogether;
int gAwakeModeTogether = -1;

void RecordAwakeTogether(Object* const* objects, size_t count, int awakeMode)
{
    for (size_t i = 0; i < count; ++i)
        gAwakenedTogether.push_back(objects[i]->GetInstanceID());
    gAwakeModeTogether = awakeMode;
}
}

class PersistentThreadTest : public PersistentManagerTest
{
protected:
    void WriteProbeFile(const std::string& path, SInt32 count)
    {
        std::vector<SInt32> localIDs;
        for (SInt32 i = 1; i <= count; ++i)
        {
            MakeProbe(path, i, i * 10);
            localIDs.push_back(i);
        }
        WriteProbes(path, localIDs);
    }
    // Lets a waiting loader end even when the test failed before integrating everything.
    void DrainThreadLoaded() { Manager().IntegrateAllThreadedObjects(); }
};

TEST_F(PersistentThreadTest, ThreadLoadedObjectsAreIntegratedInSlicesOfTheBudget)
{
    WriteProbeFile("stream.assets", 20);
    RestartManager();
    VirtualClockScope clock;
    // Every awake costs 1 ms of the frame.
    PersistentTestProbe::s_OnAwake = [](PersistentTestProbe&) { HostAdvanceVirtualTime(1000000); };

    std::vector<int> ids;
    std::atomic<bool> loaded{false};
    JoinedThread loader(
        [&] {
            Manager().LoadFileCompletelyThreaded("stream.assets", nullptr, &ids, false);
            loaded = true;
            Manager().AllowIntegrationAndWait();
        },
        [&] { DrainThreadLoaded(); });
    ASSERT_TRUE(WaitUntil([&] { return loaded.load(); }));

    // Read, but not live until the main thread integrates them.
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_TRUE(Manager().HasThreadedObjectsToIntegrate());
    EXPECT_TRUE(Manager().IsObjectBeingLoaded(ids[0]));
    EXPECT_EQ(FindLoadedObjectByInstanceID(ids[0]), nullptr);

    // A reference the main thread resolves meanwhile takes its object over at once.
    PersistentTestProbe* last = Resolve<PersistentTestProbe>(ids[19]);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_Value, 200);
    EXPECT_EQ(last->m_AwakeMode, kDidLoadFromDisk | kDidLoadThreaded);
    EXPECT_FALSE(Manager().IsObjectBeingLoaded(ids[19]));

    // Frames of 4.5 ms: each integrates until more than the budget has passed.
    std::vector<size_t> slices;
    ASSERT_TRUE(WaitUntil([&] {
        size_t before = CountLive(ids);
        Manager().IntegrateThreadedObjects(0.0045);
        size_t after = CountLive(ids);
        if (after > before)
            slices.push_back(after - before);
        return after == ids.size();
    }));
    loader.Join();
    EXPECT_EQ(slices, (std::vector<size_t>{5, 5, 5, 4}));
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    PersistentTestProbe* first = Resolve<PersistentTestProbe>(ids[0]);
    EXPECT_EQ(first->m_AwakeMode, kDidLoadFromDisk | kDidLoadThreaded);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(Manager().GetPathName(ids[0]), "stream.assets");
}

TEST_F(PersistentThreadTest, IntegrationStallsOnAnObjectStillBeingReadAndNeverWaits)
{
    WriteProbeFile("slow.assets", 1);
    RestartManager();
    int id = Manager().GetInstanceIDFromPathAndLocalID("slow.assets", 1);
    // A stream that is loaded, so the answer below is true while the reader holds the lock.
    ASSERT_TRUE(Manager().LoadExternalStream("downloaded.assets", PathInData("slow.assets")));

    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    PersistentTestProbe::s_OnRead = [&](PersistentTestProbe&) {
        reading = true;
        WaitUntil([&] { return release.load(); });
    };
    JoinedThread reader([&] { Manager().LoadObjectFromDisk(id); }, [&] { release = true; });
    ASSERT_TRUE(WaitUntil([&] { return reading.load(); }));

    // The reader holds the main lock; these answer without it.
    EXPECT_TRUE(Manager().IsStreamLoaded("downloaded.assets"));
    EXPECT_FALSE(Manager().IsStreamLoaded("slow.assets"));
    EXPECT_TRUE(Manager().HasThreadedObjectsToIntegrate());
    EXPECT_TRUE(Manager().IsObjectBeingLoaded(id));

    JoinedThread loader([&] { Manager().AllowIntegrationAndWait(); }, [&] { DrainThreadLoaded(); });
    LogCapture log;
    EXPECT_TRUE(WaitUntil([&] {
        Manager().IntegrateThreadedObjects(1.0);
        return log.Contains("Stalling Integration because ThreadAwake for object is not completed");
    }));
    EXPECT_EQ(FindLoadedObjectByInstanceID(id), nullptr);

    release = true;
    reader.Join();
    EXPECT_TRUE(WaitUntil([&] {
        Manager().IntegrateThreadedObjects(1.0);
        return FindLoadedObjectByInstanceID(id) != nullptr;
    }));
    loader.Join();
    PersistentTestProbe* probe = Resolve<PersistentTestProbe>(id);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->m_Value, 10);
    EXPECT_EQ(probe->m_AwakeMode, kDidLoadFromDisk | kDidLoadThreaded);
}

TEST_F(PersistentThreadTest, APreallocatedLoadComputesIDsThatLeadBackToNoFile)
{
    std::vector<PersistentTestProbe*> probes;
    for (SInt32 i = 1; i <= 5; ++i)
        probes.push_back(MakeProbe("level1", i, i));
    probes[0]->m_Other = probes[1];
    probes[1]->m_Other = probes[3];
    WriteProbes("level1", {1, 2, 3, 4, 5});
    RestartManager();
    Manager().ReserveFileInstanceIDs();

    // The largest local ID of the list is 5: the range is 10002 .. 10012.
    const std::vector<SInt32> localIDs = {1, 2, 3, 5};
    std::vector<int> ids;
    int result = -1;
    JoinedThread([&] { result = Manager().LoadFileCompletelyThreaded("level1", &localIDs, &ids, true); }).Join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ids, (std::vector<int>{10004, 10006, 10008, 10012}));
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndLocalID("elsewhere", 1), 10014);

    Manager().IntegrateAllThreadedObjects();
    PersistentTestProbe* first = Resolve<PersistentTestProbe>(10004);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_AwakeMode, kDidLoadFromDisk | kDidLoadThreaded);
    EXPECT_FALSE(first->IsPersistent());
    EXPECT_EQ(Manager().GetPathName(10004), "");
    EXPECT_EQ(first->m_Other.GetInstanceID(), 10006);
    ASSERT_NE(static_cast<PersistentTestProbe*>(first->m_Other), nullptr);
    // Local ID 4 was not in the list: its computed ID has no object and no file.
    PersistentTestProbe* second = first->m_Other;
    EXPECT_EQ(second->m_Other.GetInstanceID(), 10010);
    EXPECT_EQ(static_cast<PersistentTestProbe*>(second->m_Other), nullptr);

    EXPECT_EQ(Manager().LoadFileCompletelyThreaded("absent", nullptr, nullptr, false), 1);
}

TEST_F(PersistentThreadTest, IntegratingEverythingHandsTheObjectsToTheAwakePassTogether)
{
    WriteProbeFile("assets", 4);
    RestartManager();
    std::vector<int> ids;
    for (SInt32 i = 1; i <= 4; ++i)
        ids.push_back(Manager().GetInstanceIDFromPathAndLocalID("assets", i));
    ASSERT_NE(Resolve<PersistentTestProbe>(ids[0]), nullptr);

    gAwakenedTogether.clear();
    SetAwakeLoadedObjectsFunction(&RecordAwakeTogether);
    // The live object, the repeated ID and the null ID are not read again.
    const std::vector<int> batch = {ids[0], ids[1], ids[2], ids[2], 0, ids[3]};
    JoinedThread([&] { Manager().LoadObjectsThreaded(batch); }).Join();
    EXPECT_TRUE(Manager().HasThreadedObjectsToIntegrate());
    Manager().IntegrateAllThreadedObjects();
    SetAwakeLoadedObjectsFunction(nullptr);

    EXPECT_EQ(gAwakenedTogether, (std::vector<int>{ids[1], ids[2], ids[3]}));
    EXPECT_EQ(gAwakeModeTogether, kDidLoadFromDisk | kDidLoadThreaded);
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    EXPECT_EQ(CountLive(ids), 4u);
    EXPECT_TRUE(Resolve<PersistentTestProbe>(ids[3])->IsPersistent());
}

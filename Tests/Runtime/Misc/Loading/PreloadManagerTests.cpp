/*
 * Drives the preload manager with small recording operations and with real level loads, checking
 * order, threads, references and callbacks. An operation's Perform runs on the loading thread, and
 * its optional second part runs on the main thread while that thread updates or waits, so events
 * from both meet in one guarded list. The loading thread starts with the first step and not with
 * AddToQueue, which lets a test fill the queue beforehand. The creator and the queue each hold a
 * reference, so every test still has to release its own.
 */
#include "LoadingTestSupport.h"
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Guards g_Order, which the loading thread and the main thread both append to. The tests read it
// without the lock, but only once waiting, locking or stopping has left no operation running.
std::mutex g_OrderMutex;
std::vector<std::string> g_Order;

void Note(const std::string& event)
{
    std::lock_guard<std::mutex> lock(g_OrderMutex);
    g_Order.push_back(event);
}

// Records where and in which order its two parts run.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const std::string& name, int priority, bool mainThreadPart)
        : m_Name(name), m_MainThreadPart(mainThreadPart)
    {
        SetPriority(priority);
    }

    void Perform() override
    {
        // Taken here because only Perform runs on the loading thread; the test compares it with
        // its own thread afterwards.
        m_PerformThread = pthread_self();
        pthread_attr_t attributes;
        // Reads the attributes of the running thread, which must be destroyed after use. If the
        // call fails, the size stays 0 and the test's lower bound catches it.
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            pthread_attr_getstacksize(&attributes, &m_StackSize);
            pthread_attr_destroy(&attributes);
        }
        Note(m_Name + " perform");
        // An operation without a main-thread part has to finish itself here. One that has such a
        // part must not, since IntegrateMainThread marks it done.
        if (!m_MainThreadPart)
        {
            SetProgress(1.0f);
            SetDone();
        }
    }
    void IntegrateMainThread() override
    {
        Note(m_Name + " integrate");
        // Sampled during the main-thread part, to show that the operation still counts as loading
        // until that part has returned.
        m_LoadingDuringIntegration = GetPreloadManager().IsLoading();
        m_IntegrateOnMainThread = Thread::CurrentThreadIsMainThread();
        SetProgress(1.0f);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return m_MainThreadPart; }

    std::string m_Name;
    bool m_MainThreadPart;
    pthread_t m_PerformThread{};
    size_t m_StackSize = 0;
    bool m_LoadingDuringIntegration = false;
    bool m_IntegrateOnMainThread = false;
};

struct CallbackRecord
{
    int called = 0;
    int cleaned = 0;
};

// The data pointer is a CallbackRecord on the test's stack, so it must outlive the operation.
// CleanedUp counts and frees nothing for the same reason.
void Completed(Object*, void* data)
{
    ++static_cast<CallbackRecord*>(data)->called;
}

void CleanedUp(void* data)
{
    ++static_cast<CallbackRecord*>(data)->cleaned;
}

class PreloadManagerTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        g_Order.clear();
        // Makes the thread running the test the main thread, which m_IntegrateOnMainThread is
        // checked against.
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
        // Some tests create objects without starting the engine, so the classes are registered
        // here. BuildBundle and StartEngine clear the registry and fill it again.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
    }
};

// Flattens the three objects of each name into one list, as a level file expects.
nlohmann::json PreloadLevel(const std::vector<std::string>& names)
{
    nlohmann::json objects = nlohmann::json::array();
    for (const std::string& name : names)
        for (const nlohmann::json& object : LoadingTest::ProbedObject(name))
            objects.push_back(object);
    return {{"objects", objects}};
}
}

TEST_F(PreloadManagerTest, OperationsRunByPriorityOldestFirstAndHandTheirMainThreadPartOver)
{
    // Queued before the thread exists, so that it chooses among all of them.
    RecordingOperation* low = new RecordingOperation("low", 0, true);
    // Priority 5 beats the two operations at 0, although it was queued second. Between those two
    // the older one goes first, and its main-thread part must end before "lowToo" may start.
    RecordingOperation* high = new RecordingOperation("high", 5, false);
    RecordingOperation* lowToo = new RecordingOperation("lowToo", 0, false);
    for (RecordingOperation* operation : {low, high, lowToo})
        GetPreloadManager().AddToQueue(operation);
    EXPECT_TRUE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_EQ(low->GetRetainCount(), 2) << "the queue holds its own reference";

    // Waiting also runs the main-thread parts. Only this thread can do that, so "low" could not
    // finish if it merely blocked.
    GetPreloadManager().WaitForAllOperations();

    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_EQ(g_Order, (std::vector<std::string>{"high perform", "low perform", "low integrate", "lowToo perform"}));
    for (RecordingOperation* operation : {low, high, lowToo})
    {
        EXPECT_TRUE(operation->IsDone()) << operation->m_Name;
        EXPECT_FALSE(pthread_equal(operation->m_PerformThread, pthread_self())) << "performed on the loading thread";
        // The loading thread's stack must be at least 524288 bytes and less than 1048576.
        EXPECT_GE(operation->m_StackSize, size_t(512 * 1024));
        EXPECT_LT(operation->m_StackSize, size_t(1024 * 1024));
        EXPECT_EQ(operation->GetRetainCount(), 1) << "the finished list let go of its reference";
    }
    EXPECT_TRUE(low->m_IntegrateOnMainThread);
    EXPECT_TRUE(low->m_LoadingDuringIntegration) << "the thread holds the operation while the main thread integrates";
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), int(Thread::kBelowNormalPriority));
    for (RecordingOperation* operation : {low, high, lowToo})
        operation->Release();
}

TEST_F(PreloadManagerTest, StoppingDropsQueuedOperationsWithTheirCleanUpOnly)
{
    CallbackRecord records[2];
    // One operation has a main-thread part and one has not, so both kinds are seen to be dropped
    // without running.
    RecordingOperation* operations[2] = {new RecordingOperation("a", 0, true), new RecordingOperation("b", 3, false)};
    Object* owner = Object::CreateByClassID(ClassID(GameObject));
    for (int i = 0; i < 2; ++i)
    {
        operations[i]->SetCoroutineCallback(&Completed, owner, &records[i], &CleanedUp);
        GetPreloadManager().AddToQueue(operations[i]);
    }

    // No step has run, so the thread never started and both are still queued.
    StopPreloadManager();

    EXPECT_TRUE(g_Order.empty());
    for (int i = 0; i < 2; ++i)
    {
        // The completion callback stays silent because nothing completed, but the clean-up runs
        // exactly once so that the callback's data can be let go. A count of 1 is the test's own
        // reference, released below.
        EXPECT_EQ(records[i].called, 0) << i;
        EXPECT_EQ(records[i].cleaned, 1) << i;
        EXPECT_EQ(operations[i]->GetRetainCount(), 1) << i;
        EXPECT_FALSE(operations[i]->IsDone()) << i;
        operations[i]->Release();
    }
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    DestroySingleObject(owner);
}

TEST_F(PreloadManagerTest, FinishedOperationsCallBackOnTheMainThreadAndDropTheQueuesReference)
{
    CallbackRecord record;
    Object* owner = Object::CreateByClassID(ClassID(GameObject));
    RecordingOperation* operation = new RecordingOperation("a", 0, false);
    operation->SetCoroutineCallback(&Completed, owner, &record, &CleanedUp);
    GetPreloadManager().AddToQueue(operation);
    operation->Release();  // the caller lets go early; the queue keeps it alive

    GetPreloadManager().WaitForAllOperations();

    // The checks read only the record: after the early release the queue held the last known
    // reference, so the operation may be gone by now.
    EXPECT_EQ(record.called, 1);
    EXPECT_EQ(record.cleaned, 1);
    DestroySingleObject(owner);
}

// Says when the loading thread has begun it.
class StartedOperation : public RecordingOperation
{
public:
    StartedOperation() : RecordingOperation("started", 0, true) {}
    void Perform() override
    {
        // Set before the recording part, so the main thread learns that the operation has begun
        // and not that it has ended.
        m_Started.store(true);
        RecordingOperation::Perform();
    }
    // Written on the loading thread and polled on the main thread, hence atomic.
    std::atomic<bool> m_Started{false};
};

TEST_F(PreloadManagerTest, AnIdleThreadTakesNewWorkAndLockingWaitsForTheRunningOperation)
{
    // The first operation leaves the thread idle, waiting for work.
    RecordingOperation* first = new RecordingOperation("first", 0, false);
    GetPreloadManager().AddToQueue(first);
    GetPreloadManager().WaitForAllOperations();
    ASSERT_TRUE(first->IsDone());

    // Queued to the idle thread, which must wake for it. Once it runs, locking waits for it,
    // and its main-thread part, which only this thread can run, runs meanwhile.
    StartedOperation* started = new StartedOperation();
    GetPreloadManager().AddToQueue(started);
    // Without this wait the lock could be taken while the operation was still queued, and there
    // would be no running operation to wait for.
    while (!started->m_Started.load())
        std::this_thread::yield();
    // Blocking alone would deadlock: the loading thread keeps the operation until its main-thread
    // part has run, and this is the thread that has to run it.
    GetPreloadManager().LockPreloading();

    EXPECT_TRUE(started->IsDone());
    EXPECT_TRUE(started->m_IntegrateOnMainThread);
    EXPECT_EQ(g_Order, (std::vector<std::string>{"first perform", "started perform", "started integrate"}));
    // Held: nothing else runs until it is let go.
    RecordingOperation* later = new RecordingOperation("later", 0, false);
    GetPreloadManager().AddToQueue(later);
    // A step taken under the lock must leave the new operation alone. The lock has to be released
    // before waiting for it, or the wait could not end.
    GetPreloadManager().UpdatePreloadingSingleStep();
    EXPECT_FALSE(later->IsDone());
    GetPreloadManager().UnlockPreloading();
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(later->IsDone());
    // A braced list in a range-for needs elements of one type, hence the cast to the base class.
    for (RecordingOperation* operation : {first, static_cast<RecordingOperation*>(started), later})
        operation->Release();
}

TEST_F(PreloadManagerTest, IntegrationSliceFollowsTheLoadingPriority)
{
    // Levels 0, 1, 2 and 4 have slices of their own. Both 3 and the out-of-range -1 get 0.004, the
    // same as level 1.
    const std::pair<int, double> cases[] = {{0, 0.002}, {1, 0.004}, {2, 0.010}, {3, 0.004}, {4, 0.050}, {-1, 0.004}};
    for (const auto& c : cases)
        EXPECT_EQ(PreloadManager::GetIntegrationBudget(c.first), c.second) << c.first;

    // A priority set before the first load gives way to level 1 when the thread starts,
    // and stays what it is set to afterwards.
    GetPreloadManager().SetThreadPriority(Thread::kHighestPriority);
    RecordingOperation* operation = new RecordingOperation("a", 0, false);
    GetPreloadManager().AddToQueue(operation);
    // The first step starts the thread, and with it the priority set above is replaced.
    GetPreloadManager().UpdatePreloadingSingleStep();
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), int(Thread::kBelowNormalPriority));
    GetPreloadManager().WaitForAllOperations();
    GetPreloadManager().SetThreadPriority(Thread::kHighestPriority);
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), int(Thread::kHighestPriority));
    operation->Release();
}

TEST_F(PreloadManagerTest, AssetRequestsWithNothingToLoadFinishAtOnceWithoutTheQueue)
{
    // The main asset is already loaded and is also the only entry in the preload table, so a
    // request for it would find nothing left to read.
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::CreateByClassID(ClassID(AssetBundle)));
    Object* loaded = Object::CreateByClassID(ClassID(TextAsset));
    bundle->m_MainAsset.asset = loaded;
    bundle->m_MainAsset.preloadSize = 1;
    bundle->m_PreloadTable.push_back(loaded);
    AssetInfo nothingListed;
    // An ID that no object here was given: the entry exists in the container, but it leads to no
    // loaded asset and the test lists nothing to preload for it.
    nothingListed.asset = PPtr<Object>::FromInstanceID(12345678);
    bundle->m_Container.emplace("empty", nothingListed);

    for (const char* path : {"", "missing", "empty"})
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::LoadAssetAsync(*bundle, path);
        EXPECT_TRUE(operation->IsDone()) << path;
        EXPECT_EQ(operation->GetProgress(), 1.0f) << path;
        // Only the caller's reference exists, which shows that the request was never handed to the
        // queue. A queued operation would have 2.
        EXPECT_EQ(operation->GetRetainCount(), 1) << path;
        EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued()) << path;
        operation->Release();
    }
    DestroySingleObject(bundle);
    DestroySingleObject(loaded);
}

TEST_F(PreloadManagerTest, MustCompleteLoadFinishesInOneUpdateWhileOthersTakeSeveral)
{
    BuildBundle({PreloadLevel({"First"}), PreloadLevel({"Second"}), PreloadLevel({"Third"})});
    StartEngine();

    // Loading waits for the persistent manager, which the main thread holds meanwhile:
    // one frame's update cannot finish a load that need not complete.
    PreloadLevelOperation* background =
        PreloadLevelOperation::LoadLevel(LevelFileName(1), SharedAssetsFileName(1), 1, kLoadLevel, false);
    GetPersistentManager().Lock();
    GetPreloadManager().UpdatePreloading();
    // Released before the wait below, since the loading thread needs the persistent manager to get
    // any further.
    GetPersistentManager().Unlock();
    EXPECT_FALSE(background->IsDone());
    EXPECT_TRUE(IsLoadingLevel());
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(background->IsDone());
    EXPECT_EQ(GetLoadedLevel(), 1);
    EXPECT_NE(FindGameObject("Second"), nullptr);

    PreloadLevelOperation* now =
        PreloadLevelOperation::LoadLevel(LevelFileName(2), SharedAssetsFileName(2), 2, kLoadLevel, true);
    // Unlike the load above, this one was made with true, so a single update keeps going until the
    // level is in place.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(now->IsDone());
    EXPECT_EQ(now->GetProgress(), 1.0f);
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_EQ(GetLoadedLevel(), 2);
    EXPECT_NE(FindGameObject("Third"), nullptr);
    // A plain level load replaces the old level, so its objects must be gone once the third level
    // is current.
    EXPECT_EQ(FindGameObject("Second"), nullptr);
    background->Release();
    now->Release();
}

TEST_F(PreloadManagerTest, LevelLoadsPreloadWhatTheirSharedAssetsList)
{
    // The second level uses the first level's material.
    nlohmann::json first = PreloadLevel({"First"});
    // Entries under "assets" go to the level's shared assets file instead of the level itself. The
    // second level's probe refers to the material by its id and so creates a reference across
    // files.
    first["assets"] = {{{"id", "Shared Material"}, {"class", "Material"}, {"fields", {{"m_Name", "Shared"}}}}};
    nlohmann::json second = {{"objects", LoadingTest::ProbedObject("Second", "Shared Material")}};
    BuildBundle({first, second});
    StartEngine();

    PersistentManager& persistent = GetPersistentManager();
    // Local IDs follow the builder's numbering: the PreloadData is read at 1 below, and the
    // material comes after it at 2.
    const int materialID = persistent.GetInstanceIDFromPathAndLocalID(SharedAssetsFileName(0), 2);
    PreloadData* preload =
        dynamic_pptr_cast<PreloadData>(PPtr<Object>::FromInstanceID(persistent.GetInstanceIDFromPathAndLocalID(
            SharedAssetsFileName(1), 1)));
    ASSERT_NE(preload, nullptr);
    // The material is stored with the first level, yet it is the one asset the second level's
    // preload list names, because only that level's probe refers to it.
    ASSERT_EQ(preload->m_Assets.size(), 1u);
    EXPECT_EQ(preload->m_Assets[0].GetInstanceID(), materialID);

    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel(LevelFileName(1), SharedAssetsFileName(1), 1, kLoadLevel, true);
    GetPreloadManager().UpdatePreloading();
    // The operation takes its IDs from that list, so they must be exactly the material's.
    EXPECT_EQ(operation->GetPreloadIDs(), std::vector<int>{materialID});
    LoadProbe* probe = FindProbe("Second");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->m_Target.GetInstanceID(), materialID);
    // The probe's pointer could carry the right ID without any object behind it, so this checks
    // that the material is really in memory.
    EXPECT_NE(FindLoadedObjectByInstanceID(materialID), nullptr);
    operation->Release();
}

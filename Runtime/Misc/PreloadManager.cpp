/*
 * Feeds load operations to one loading thread and finishes them on the main thread. AddToQueue
 * fills m_Queue; LoadingLoop takes an operation, runs Perform under the loading mutex and, if
 * there is a main-thread part, parks it in m_AwaitingIntegration until UpdatePreloadingSingleStep
 * has run it. The operation then moves to m_FinishedOperations, where ProcessFinishedOperations
 * invokes its coroutine and drops the queue's reference. Both threads sleep on condition variables
 * under m_WakeMutex, so a change that a sleeper waits for must be followed by a wake. Stop must
 * end the thread before the manager goes away.
 */
#include "Runtime/Misc/PreloadManager.h"

#include <atomic>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <atomic>

namespace
{
PreloadManager* g_PreloadManager = nullptr;

const size_t kLoadingThreadStackSize = 512 * 1024;

void UploadPendingTextures()
{
    // The hook is optional: with none installed there is nothing to upload and the step goes on.
    if (auto upload = GetEngineServiceHooks().uploadPendingTextures)
        upload();
}

// The persistent manager calls this on the loading thread when it lets the main thread
// integrate what the thread has read.
void WakeMainThreadForIntegration()
{
    // Null while the constructor runs, since the hook is installed there before the pointer is
    // assigned, and again once DeletePreloadManager has cleared it.
    if (g_PreloadManager != nullptr)
        g_PreloadManager->WakeMainThread();
}
}

// --- Operations ------------------------------------------------------------------------------

PreloadLevelOperation* PreloadLevelOperation::LoadLevel(const std::string& levelPath, const std::string& assetsPath,
                                                        int levelIndex, int mode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_AssetsPath = assetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadMode = mode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    // Queued last: the loading thread may take the operation at once, and these plain fields have
    // no lock of their own.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation* PreloadLevelOperation::LoadAssetAsync(AssetBundle& bundle, const std::string& assetPath)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    const AssetInfo* info = nullptr;
    if (assetPath.empty())
    {
        info = &bundle.m_MainAsset;
    }
    else
    {
        AssetBundle::Range range = bundle.FindAssetsByPath(assetPath);
        if (range.first != range.second)
            info = &range.first->second;
    }
    const bool alreadyLoaded =
        info != nullptr && info->asset.GetInstanceID() != 0 && FindLoadedObjectByInstanceID(info->asset.GetInstanceID());
    if (info == nullptr || alreadyLoaded || info->preloadSize <= 0)
    {
        operation->SetProgress(1.0f);
        // Marked done here because no thread will ever see this operation; the caller's reference
        // is the only one.
        operation->SetDone();
        return operation;
    }
    // The table is the file's own: an entry that reaches past it loads what is there.
    const size_t begin = std::min(size_t(std::max(info->preloadIndex, 0)), bundle.m_PreloadTable.size());
    // Both ends are clamped to the table. With 10 entries, index 8 and size 5 give 8 to 10, so two
    // objects load; index 12 gives 10 to 10 and an empty list, which is still queued.
    const size_t end = std::min(begin + size_t(info->preloadSize), bundle.m_PreloadTable.size());
    for (size_t i = begin; i < end; ++i)
        operation->m_PreloadIDs.push_back(bundle.m_PreloadTable[i].GetInstanceID());
    operation->m_LoadMode = kLoadAssetFromBundle;
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void PreloadLevelOperation::Perform()
{
    PersistentManager& persistent = GetPersistentManager();

    // 1. What the level uses from other files, listed by its shared-assets file.
    if (!m_AssetsPath.empty())
    {
        const int preloadID = persistent.GetInstanceIDFromPathAndLocalID(m_AssetsPath, 1);
        Object* object;
        // The object map is locked for the lookup because this runs on the loading thread. A list
        // that is already live is used again instead of being read a second time.
        LockObjectMap();
        object = FindLoadedObjectByInstanceID(preloadID);
        UnlockObjectMap();
        if (object == nullptr)
            object = persistent.LoadObjectFromDisk(preloadID);
        // A missing object or one of another class leaves m_PreloadIDs as it was, which for a
        // level is empty, and the load goes on without dependencies.
        if (PreloadData* preload = dynamic_pptr_cast<PreloadData>(object))
        {
            m_PreloadIDs.clear();
            for (const PPtr<Object>& asset : preload->m_Assets)
                m_PreloadIDs.push_back(asset.GetInstanceID());
        }
    }

    // 2.-3. An asset load ends with the listed objects.
    persistent.LoadObjectsThreaded(m_PreloadIDs);
    if (m_LevelPath.empty())
    {
        // An asset load has no main-thread part, so it must report done itself, and does so only
        // after this wait returns.
        persistent.AllowIntegrationAndWait();
        SetProgress(1.0f);
        SetDone();
        return;
    }

    // 4. The shared assets whole.
    if (!m_AssetsPath.empty())
        persistent.LoadFileCompletelyThreaded(m_AssetsPath, nullptr, nullptr, false);
    persistent.AllowIntegrationAndWait();

    // 5. The level's managers come first in its file: the level managers are taken (an
    // additive load keeps the current ones, except for the lightmaps it merges), global
    // managers stored in the file are skipped. Everything after them is the scene.
    std::vector<SInt32> loadList;
    size_t managerCount = 0;
    persistent.Lock();
    if (SerializedFile* file = persistent.GetStream(m_LevelPath))
    {
        std::vector<SInt32> localIDs;
        file->CollectLocalIDs(localIDs);
        size_t walk = 0;
        // Suppose the file holds a level manager, a global manager, LightmapSettings and two scene
        // objects, with local IDs 1 to 5. A normal load lists 1, 3, 4, 5 with managerCount 2; an
        // additive one lists 3, 4, 5 with managerCount 1. The walk stops at the first object that
        // is no manager, so a manager stored after that point would be loaded as part of the
        // scene.
        for (; walk < localIDs.size(); ++walk)
        {
            const int classID = file->GetClassID(localIDs[walk]);
            if (Object::IsDerivedFromClassID(classID, ClassID(LevelGameManager)))
            {
                if (m_LoadMode != kLoadLevelAdditive || classID == ClassID(LightmapSettings))
                    loadList.push_back(localIDs[walk]);
            }
            else if (!Object::IsDerivedFromClassID(classID, ClassID(GlobalGameManager)))
            {
                break;
            }
        }
        managerCount = loadList.size();
        loadList.insert(loadList.end(), localIDs.begin() + walk, localIDs.end());
    }
    persistent.Unlock();

    // 6.-8.
    m_LevelObjectIDs.resize(loadList.size());
    persistent.LoadFileCompletelyThreaded(m_LevelPath, &loadList, &m_LevelObjectIDs, true);
    // The managers lead loadList, so the first managerCount instance IDs are theirs. This relies
    // on the IDs being filled in the order of loadList.
    m_LevelManagerIDs.assign(m_LevelObjectIDs.begin(), m_LevelObjectIDs.begin() + managerCount);
    // Not done yet: a level always has a main-thread part, and IntegrateMainThread sets the last
    // tenth and the done flag.
    SetProgress(0.9f);
}

// Runs while the loading thread is blocked in LoadingLoop, so the ID lists written by Perform can
// be read without a lock. The done flag comes last, after the level is in place, because other
// code may act on it as soon as it is set.
void PreloadLevelOperation::IntegrateMainThread()
{
    UploadPendingTextures();
    if (m_LevelPath.empty())
    {
        GetPersistentManager().IntegrateAllThreadedObjects();
    }
    else if (m_LoadMode == kLoadLevelAdditive)
    {
        GetPersistentManager().IntegrateAllThreadedObjects();
        CompleteAdditiveLevelLoad(m_LevelPath, &m_LevelObjectIDs);
    }
    else if (m_LoadMode == kLoadLevel)
    {
        LoadLevelFromThread(m_LevelIndex, m_LevelPath, m_LevelManagerIDs);
    }
    else if (m_LoadMode == kLoadMainData)
    {
        CompleteMainDataLoad(m_LevelManagerIDs);
    }
    SetProgress(1.0f);
    SetDone();
}

// The loading thread waits inside its operation meanwhile, still holding the loading mutex, so no
// other operation loads objects during the collection.
void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(true);
    SetProgress(1.0f);
    SetDone();
}

AsyncOperation* UnloadUnusedAssetsAsync()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// --- The manager -----------------------------------------------------------------------------

PreloadManager::PreloadManager()
{
    SetThreadedIntegrationAllowedHook(&WakeMainThreadForIntegration);
}

// The thread can call the hook until it has ended, so Stop comes before the hook is removed.
PreloadManager::~PreloadManager()
{
    Stop();
    SetThreadedIntegrationAllowedHook(nullptr);
}

// The queue mutex is released before the wake mutex is taken. WaitForQueuedWork takes them in the
// opposite order, wake then queue, so holding both here could deadlock.
void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    {
        MutexAutoLock lock(m_QueueMutex);
        operation->Retain();
        m_Queue.push_back(operation);
    }
    // Taking the wake mutex orders this after the thread's look at the queue.
    {
        std::lock_guard<std::mutex> guard(m_WakeMutex);
    }
    m_WorkQueued.notify_one();
}

void PreloadManager::WakeMainThread()
{
    {
        std::lock_guard<std::mutex> guard(m_WakeMutex);
        // A count instead of a flag, so that a wake between reading it and waiting is not lost: if
        // the main thread saw 7 and the count is now 8, WaitForMainThreadWake returns at once.
        ++m_MainThreadWakes;
    }
    m_MainThreadWake.notify_all();
}

uint64_t PreloadManager::GetMainThreadWakes()
{
    std::lock_guard<std::mutex> guard(m_WakeMutex);
    return m_MainThreadWakes;
}

void PreloadManager::WaitForMainThreadWake(uint64_t seen)
{
    std::unique_lock<std::mutex> guard(m_WakeMutex);
    m_MainThreadWake.wait(guard, [&] { return m_MainThreadWakes != seen; });
}

void PreloadManager::WaitForQueuedWork()
{
    std::unique_lock<std::mutex> guard(m_WakeMutex);
    m_WorkQueued.wait(guard, [&] {
        // Quit is tested before the queue, so Stop can end a thread that sleeps on an empty queue.
        if (m_Thread.IsQuitSignaled())
            return true;
        MutexAutoLock lock(m_QueueMutex);
        return !m_Queue.empty();
    });
}

bool PreloadManager::IsLoading()
{
    // LoadingLoop holds this mutex for a whole operation, but LockPreloading takes it too, so a
    // locked mutex alone does not prove that an operation is running.
    return m_LoadingMutex.IsLocked();
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (IsLoading())
        return true;
    MutexAutoLock lock(m_QueueMutex);
    // Covers the gap in which an operation has left the queue but the thread has not yet locked
    // the loading mutex.
    return m_CurrentOperation != nullptr || !m_Queue.empty();
}

namespace
{
std::atomic<bool> g_LoadsCompleteNextFrame{false};
}

void SetLoadsCompleteNextFrame(bool complete)
{
    // Relaxed order is enough because no other data is published through this flag.
    g_LoadsCompleteNextFrame.store(complete, std::memory_order_relaxed);
}

bool GetLoadsCompleteNextFrame()
{
    return g_LoadsCompleteNextFrame.load(std::memory_order_relaxed);
}

// One operation that must complete forces the whole queue to complete: with three queued and one
// of them urgent, the call returns after all three. The answer is worked out under the queue
// mutex, but the lock is dropped before acting on it, since both paths take that mutex again.
void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexAutoLock lock(m_QueueMutex);
        if (GetLoadsCompleteNextFrame())
            mustComplete = !m_Queue.empty() || m_CurrentOperation != nullptr;
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_CurrentOperation != nullptr)
            mustComplete = mustComplete || m_CurrentOperation->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllOperations();
    else
        UpdatePreloadingSingleStep();
}

// Slower background loading also takes less of each frame, from 2 ms at the lowest priority to 50
// ms at the highest. A level without a case, such as 3, gets the 4 ms of below normal.
double PreloadManager::GetIntegrationBudget(int priorityLevel)
{
    switch (priorityLevel)
    {
    case Thread::kLowestPriority:
        return 0.002;
    case Thread::kBelowNormalPriority:
        return 0.004;
    case Thread::kNormalPriority:
        return 0.010;
    case Thread::kHighestPriority:
        return 0.050;
    default:
        return 0.004;
    }
}

void PreloadManager::UpdatePreloadingSingleStep()
{
    // 1. The thread starts with the first work and then keeps running.
    if (!m_Thread.IsRunning())
    {
        bool queued;
        {
            MutexAutoLock lock(m_QueueMutex);
            queued = !m_Queue.empty();
        }
        if (queued)
        {
            // Below normal gives a budget of 4 ms per step until SetThreadPriority changes it.
            m_Thread.SetPriority(Thread::kBelowNormalPriority);
            m_Thread.Run(&PreloadManager::LoadingThreadEntry, this, kLoadingThreadStackSize);
        }
    }

    // 2.-3.
    UploadPendingTextures();
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->IntegrateThreadedObjects(GetIntegrationBudget(m_Thread.GetPriority()));

    // 4. The main-thread part of the thread's operation, then the thread goes on.
    if (PreloadManagerOperation* operation = m_AwaitingIntegration.load(std::memory_order_acquire))
    {
        // Cleared before the call, so that a step run from inside IntegrateMainThread cannot start
        // the same operation again. It must also be null before the signal, or the loading thread
        // would go back to waiting for a signal that never comes.
        m_AwaitingIntegration.store(nullptr, std::memory_order_seq_cst);
        operation->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_IntegrationSemaphore.Signal();
    }

    // 5.
    ProcessFinishedOperations();
}

void PreloadManager::WaitForAllOperations()
{
    // No frame runs until the wait ends, so the loading thread has none to spread the
    // texture uploads over.
    const bool paced = Texture2D::IsLoadingThreadPaced();
    Texture2D::SetLoadingThreadPaced(false);
    for (;;)
    {
        // Read before the step, so that a result that arrives during it ends the wait at once.
        const uint64_t seen = GetMainThreadWakes();
        // The step comes after this test and also starts the thread, so the wait works even when
        // nothing has run yet.
        if (!IsLoadingOrQueued())
            break;
        UpdatePreloadingSingleStep();
        PersistentManager* persistent = GetPersistentManagerPtr();
        // A step stops at its time budget. If objects can still be integrated the loop goes
        // straight on; it sleeps only when the next move is the loading thread's.
        if (persistent == nullptr || !persistent->CanIntegrateThreadedObjects())
            WaitForMainThreadWake(seen);
    }
    Texture2D::SetLoadingThreadPaced(paced);
    // The last operation reached the finished list after the step that saw it running.
    ProcessFinishedOperations();
}

// TryLock instead of Lock, because the loading thread may hold the mutex while it waits for this
// thread to integrate. A blocking lock would leave each waiting for the other, so steps are run
// until the mutex comes free.
void PreloadManager::LockPreloading()
{
    for (;;)
    {
        const uint64_t seen = GetMainThreadWakes();
        if (m_LoadingMutex.TryLock())
            break;
        UpdatePreloadingSingleStep();
        PersistentManager* persistent = GetPersistentManagerPtr();
        if (persistent == nullptr || !persistent->CanIntegrateThreadedObjects())
            WaitForMainThreadWake(seen);
    }
}

void PreloadManager::UnlockPreloading()
{
    // No wake is needed: a thread that took an operation in the meantime is blocked on this mutex
    // itself.
    m_LoadingMutex.Unlock();
}

void PreloadManager::ProcessFinishedOperations()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        MutexAutoLock lock(m_QueueMutex);
        // Swapped out so that coroutines run without the queue mutex and may queue new work.
        // Operations that finish meanwhile land in the emptied list for the next call.
        finished.swap(m_FinishedOperations);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCoroutine();
        // Last use of the pointer: this may be the final reference.
        operation->Release();
    }
}

// Quit is checked between operations, so the running one is completed, with its main-thread part,
// while queued ones are dropped. Those get CleanupCoroutine instead of InvokeCoroutine and are not
// marked done.
void PreloadManager::Stop()
{
    if (m_Thread.IsRunning())
    {
        m_Thread.SignalQuit();
        {
            std::lock_guard<std::mutex> guard(m_WakeMutex);
        }
        m_WorkQueued.notify_one();
        // The thread may be waiting for this thread's part of its operation.
        for (;;)
        {
            uint64_t seen;
            {
                // The end flag and the count are read under one lock. If the loop has not ended
                // here, its final wake must raise the count past seen, so the wait below cannot
                // miss it.
                std::lock_guard<std::mutex> guard(m_WakeMutex);
                if (m_LoopEnded)
                    break;
                seen = m_MainThreadWakes;
            }
            UpdatePreloadingSingleStep();
            PersistentManager* persistent = GetPersistentManagerPtr();
            if (persistent == nullptr || !persistent->CanIntegrateThreadedObjects())
                WaitForMainThreadWake(seen);
        }
    }
    m_Thread.WaitForExit();
    {
        std::lock_guard<std::mutex> guard(m_WakeMutex);
        // Reset so that a thread started later is waited for in its turn.
        m_LoopEnded = false;
    }
    ProcessFinishedOperations();

    std::vector<PreloadManagerOperation*> abandoned;
    {
        MutexAutoLock lock(m_QueueMutex);
        abandoned.swap(m_Queue);
        m_FinishedOperations.clear();
    }
    // Outside the lock: a clean-up may ask the manager whether it is still loading.
    for (PreloadManagerOperation* operation : abandoned)
    {
        operation->CleanupCoroutine();
        operation->Release();
    }
}

void* PreloadManager::LoadingThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->LoadingLoop();
    return nullptr;
}

void PreloadManager::LoadingLoop()
{
    // Objects made here may have managed wrappers.
    MonoThread* scriptThread = AttachThreadToScriptRuntime();

    while (!m_Thread.IsQuitSignaled())
    {
        PreloadManagerOperation* operation = nullptr;
        {
            MutexAutoLock lock(m_QueueMutex);
            // The highest priority; the oldest among equals.
            auto chosen = m_Queue.end();
            // The strict comparison keeps the earliest of equals: priorities 0, 5, 5 choose the
            // second entry.
            for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it)
                if (chosen == m_Queue.end() || (*it)->GetPriority() > (*chosen)->GetPriority())
                    chosen = it;
            if (chosen != m_Queue.end())
            {
                operation = *chosen;
                // Set under the same lock as the erase, so IsLoadingOrQueued never finds the
                // operation in neither place.
                m_CurrentOperation = operation;
                m_Queue.erase(chosen);
            }
        }
        if (operation == nullptr)
        {
            WaitForQueuedWork();
            continue;
        }

        // Taken outside the queue mutex, as it can block for as long as LockPreloading is in
        // force.
        m_LoadingMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            m_AwaitingIntegration.store(operation, std::memory_order_seq_cst);
            WakeMainThread();
            // The main thread clears the slot before it integrates and signals after: the
            // signal, not the cleared slot, says that the main thread is done.
            do
                m_IntegrationSemaphore.WaitForSignal();
            while (m_AwaitingIntegration.load(std::memory_order_acquire) != nullptr);
        }
        {
            MutexAutoLock lock(m_QueueMutex);
            // The queue's reference passes to the finished list, so the count does not change.
            m_FinishedOperations.push_back(operation);
            m_CurrentOperation = nullptr;
        }
        m_LoadingMutex.Unlock();
        // Woken after the unlock: a main thread that woke earlier could find the mutex still
        // locked and sleep again with no further wake to come.
        WakeMainThread();
    }

    DetachThreadFromScriptRuntime(scriptThread);
    {
        std::lock_guard<std::mutex> guard(m_WakeMutex);
        // Flag and count change under one lock, which is why WakeMainThread is not called here.
        m_LoopEnded = true;
        ++m_MainThreadWakes;
    }
    m_MainThreadWake.notify_all();
}

// --- The instance ----------------------------------------------------------------------------

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = new PreloadManager();
    return *g_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    // Does not create the manager: null before first use and after DeletePreloadManager.
    return g_PreloadManager;
}

void StopPreloadManager()
{
    if (g_PreloadManager != nullptr)
        g_PreloadManager->Stop();
}

void DeletePreloadManager()
{
    if (g_PreloadManager == nullptr)
        return;
    PreloadManager* manager = g_PreloadManager;
    // Stopped while the global pointer is still set, because the integration hook wakes Stop
    // through it. Clearing the pointer first could leave Stop asleep.
    manager->Stop();
    g_PreloadManager = nullptr;
    delete manager;
}

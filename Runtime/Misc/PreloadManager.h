#pragma once
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class AssetBundle;

// Work for the loading thread. Perform runs there; an operation with a main-thread part
// is then handed to the main thread, which runs IntegrateMainThread while the thread waits.
class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // The loading thread's part.
    virtual void Perform() = 0;
    // The main thread's part.
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // Asked by the main thread under the queue mutex: only a field may be read.
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    ~PreloadManagerOperation() override = default;
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    void SetDone() { m_Done.store(true, std::memory_order_release); }

private:
    // Written by one thread and read by the other.
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

enum LevelLoadMode
{
    kLoadLevel = 0,          // replaces the current level
    kLoadLevelAdditive = 1,
    kLoadMainData = 2,       // the first level, at start-up
    kLoadAssetFromBundle = 3
};

// A level load, or the load of an asset's objects from an asset bundle.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    // Queued; the answer holds one reference for the caller.
    static PreloadLevelOperation* LoadLevel(const std::string& levelPath, const std::string& assetsPath, int levelIndex,
                                            int mode, bool mustCompleteNextFrame);
    // The asset of the path (the main asset when empty). Nothing to load (no such entry,
    // the asset already live, nothing listed for it) answers a finished operation that is
    // never queued.
    static PreloadLevelOperation* LoadAssetAsync(AssetBundle& bundle, const std::string& assetPath);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    const std::vector<int>& GetLevelManagerIDs() const { return m_LevelManagerIDs; }
    const std::vector<int>& GetLevelObjectIDs() const { return m_LevelObjectIDs; }
    const std::vector<int>& GetPreloadIDs() const { return m_PreloadIDs; }

private:
    PreloadLevelOperation() = default;
    ~PreloadLevelOperation() override = default;

    std::vector<int> m_PreloadIDs;
    int m_LevelIndex = -1;
    std::string m_LevelPath;
    std::string m_AssetsPath;
    int m_LoadMode = kLoadLevel;
    bool m_MustCompleteNextFrame = false;
    std::vector<int> m_LevelManagerIDs;
    std::vector<int> m_LevelObjectIDs;
};

// Unloads the assets nothing uses, on the main thread, in the queue's order.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation() = default;
    void Perform() override {}
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

private:
    ~UnloadUnusedAssetsOperation() override = default;
};

// Queued; the answer holds one reference for the caller.
AsyncOperation* UnloadUnusedAssetsAsync();

// Runs the loading operations on the loading thread, highest priority first, and brings
// their results into the engine on the main thread a time slice per frame.
//
// Locks: the loading mutex (held by the thread for each whole operation) before the queue
// mutex. The main thread calls into an operation under the queue mutex only to ask
// MustCompleteNextFrame. The queue and the finished list hold one reference per operation.
class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference for the queue.
    void AddToQueue(PreloadManagerOperation* operation);
    bool IsLoading();
    bool IsLoadingOrQueued();

    // Main thread, once a frame: everything when an operation must complete now, else one slice.
    void UpdatePreloading();
    void UpdatePreloadingSingleStep();
    void WaitForAllOperations();
    // Returns holding the loading mutex, so that no operation runs until UnlockPreloading.
    void LockPreloading();
    void UnlockPreloading();

    // The background loading priority: 0 lowest, 1 below normal, 2 normal, 4 highest.
    void SetThreadPriority(int level) { m_Thread.SetPriority(level); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Seconds of thread-loaded objects the main thread integrates per frame at a priority.
    static double GetIntegrationBudget(int priorityLevel);

    // Ends the thread; queued operations are dropped with their clean-ups, never completed.
    void Stop();
    void ProcessFinishedOperations();

    // Wakes the main thread from WaitForAllOperations, LockPreloading or Stop: called by the
    // loading thread whenever it leaves something for the main thread or changes state.
    void WakeMainThread();

private:
    static void* LoadingThreadEntry(void* self);
    void LoadingLoop();
    // The wake-ups so far; WaitForMainThreadWake returns once there has been one since.
    uint64_t GetMainThreadWakes();
    void WaitForMainThreadWake(uint64_t seen);
    // Blocks the loading thread until an operation is queued or quit is signaled.
    void WaitForQueuedWork();

    Thread m_Thread;
    Mutex m_QueueMutex;
    Mutex m_LoadingMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_FinishedOperations;
    PreloadManagerOperation* m_CurrentOperation = nullptr;
    // Set by the thread, cleared by the main thread; the hand-over of the main-thread part.
    std::atomic<PreloadManagerOperation*> m_AwaitingIntegration{nullptr};
    Semaphore m_IntegrationSemaphore;

    // Both threads wait here instead of polling: the loading thread for queued work or quit,
    // the main thread for a result (a main-thread part, a finished operation, objects
    // allowed to integrate, the loading mutex released, the loop ended).
    std::mutex m_WakeMutex;
    std::condition_variable m_WorkQueued;
    std::condition_variable m_MainThreadWake;
    uint64_t m_MainThreadWakes = 0;  // wake mutex
    bool m_LoopEnded = false;         // wake mutex
};

// Made on first use; the thread starts with the first work.
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();

// With this set, every loading operation completes in the frame after its request, as those
// that must complete next frame do: how far the loading thread got by a frame then decides
// nothing, so runs on a virtual clock (headless, recorded) repeat frame for frame however the
// machine schedules the thread. Off by default.
void SetLoadsCompleteNextFrame(bool complete);
bool GetLoadsCompleteNextFrame();
void StopPreloadManager();
void DeletePreloadManager();

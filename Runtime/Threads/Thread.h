#pragma once
#include <pthread.h>
#include <atomic>
#include <cstddef>

// Worker thread with a stack size, priority levels and an orderly join.
class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);
    typedef pthread_t ThreadID;

    enum Priority
    {
        kLowestPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kHighestPriority = 4
    };

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; stackSize 0 is the system default. Returns false (and logs)
    // when the system refuses to create the thread; the object then stays stopped.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int tag = 0);
    void WaitForExit(bool signalQuit = true);
    void SetPriority(int level);
    int GetPriority() const { return m_PriorityLevel; }

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitSignaled() const { return m_Quit.load(std::memory_order_acquire); }
    void SignalQuit() { m_Quit.store(true, std::memory_order_release); }
    int GetTag() const { return m_Tag; }
    int GetStartPriority() const { return m_StartPriority; }
    bool HasHandle() const { return m_HasHandle; }
    pthread_t GetHandle() const { return m_Handle; }

    static void Sleep(double seconds);
    // The nanosleep duration of Sleep: microsecond resolution; negative for negative input.
    static void SleepDuration(double seconds, long* wholeSeconds, long* nanoseconds);
    static ThreadID GetCurrentThreadID();
    static bool IsCurrentThread(ThreadID id);
    static bool EqualsCurrentThreadID(ThreadID id) { return IsCurrentThread(id); }

    // The main thread's ID, recorded by the player at start-up (the first thread
    // to ask is taken as the main thread until then).
    static void SetMainThreadID(ThreadID id);
    static ThreadID GetMainThreadID();
    static bool CurrentThreadIsMainThread();

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority(int level);

    pthread_t m_Handle;
    bool m_HasHandle;
    int m_StartPriority;
    int m_Tag;
    void* m_UserData;
    EntryFunction m_Entry;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_Quit;
    // Holds the entry back until Run has read and set the new thread's priority,
    // so a short-lived thread cannot exit before its scheduling is queried.
    std::atomic<bool> m_StartGate;
    int m_PriorityLevel;
};

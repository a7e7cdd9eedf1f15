/*
 * Runs a function on a pthread and lets the owner prioritise, stop and join it, with helpers for
 * sleeping and for recognising the main thread. Run creates the thread behind a gate, finishes its
 * bookkeeping and then opens the gate; RunThreadWrapper calls the entry and clears m_Running once
 * it returns. Stopping is cooperative: WaitForExit can raise m_Quit but interrupts nothing, and
 * then joins. The owner must call it before destroying the object or running it again, even if the
 * entry has already returned.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sched.h>

namespace
{
pthread_t g_MainThreadID;
std::atomic<bool> g_MainThreadSet{false};

// Static initialisation runs on the process's first thread: take it as the main
// thread until the player records its own.
struct MainThreadRecorder
{
    MainThreadRecorder()
    {
        // An ID recorded by an earlier static initialiser is kept.
        if (!g_MainThreadSet.load())
        {
            g_MainThreadID = pthread_self();
            g_MainThreadSet.store(true);
        }
    }
} g_MainThreadRecorder;
}

Thread::Thread()
    : m_Handle()
    , m_HasHandle(false)
    , m_StartPriority(0)
    , m_Tag(0)
    , m_UserData(nullptr)
    , m_Entry(nullptr)
    , m_Running(false)
    , m_Quit(false)
    , m_StartGate(false)
    , m_PriorityLevel(kNormalPriority)
{
}

Thread::~Thread()
{
    if (m_Running.load() || m_HasHandle)
        ErrorString("***Thread was not cleaned up!***");
}

void* Thread::RunThreadWrapper(void* p)
{
    Thread* self = static_cast<Thread*>(p);
    // The new thread may start before pthread_create has returned in Run. Waiting here ensures
    // that the entry sees the handle, start priority and tag that Run writes before its release
    // store.
    self->m_StartGate.wait(false, std::memory_order_acquire);
    void* result = self->m_Entry(self->m_UserData);
    // Release order publishes the entry's writes before the cleared flag.
    self->m_Running.store(false, std::memory_order_release);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return result;
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int tag)
{
    m_UserData = userData;
    m_Quit.store(false);
    m_Entry = entry;
    m_Running.store(true);
    m_StartPriority = 0;
    m_StartGate.store(false);

    pthread_attr_t attr;
    pthread_attr_t* attrPtr = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attr);
        // pthread_attr_setstacksize rejects anything smaller.
        if (stackSize < size_t(PTHREAD_STACK_MIN))
            stackSize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attr, stackSize);
        attrPtr = &attr;
    }

    int rc = pthread_create(&m_Handle, attrPtr, RunThreadWrapper, this);
    if (attrPtr)
        pthread_attr_destroy(attrPtr);
    if (rc != 0)
    {
        // The thread never started: leave the object stopped rather than "running" for ever.
        m_Running.store(false);
        m_HasHandle = false;
        ErrorString(Format("Thread could not be created: %s", strerror(rc)));
        return false;
    }
    m_HasHandle = true;

    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_Handle, &policy, &param) != 0)
        ErrorString("pthread_getschedparam(thread, &policy, &param)");
    // The baseline for the normal and below-normal levels, so it must be read before ApplyPriority
    // changes the thread.
    m_StartPriority = param.sched_priority;
    m_Tag = tag;

    // A level chosen before the thread existed was only remembered by SetPriority and takes effect
    // here.
    if (m_PriorityLevel != kNormalPriority)
        ApplyPriority(m_PriorityLevel);

    m_StartGate.store(true, std::memory_order_release);
    m_StartGate.notify_one();
    return true;
}

void Thread::ApplyPriority(int level)
{
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_Handle, &policy, &param) != 0)
        ErrorString("pthread_getschedparam(thread, &policy, &param)");

    int minPriority = sched_get_priority_min(policy);
    int maxPriority = sched_get_priority_max(policy);
    int priority;
    switch (level)
    {
        // Halfway between the policy's minimum and the start priority: a minimum of 15 and a start
        // of 31 give 23.
        case kBelowNormalPriority: priority = minPriority + (m_StartPriority - minPriority) / 2; break;
        case kNormalPriority: priority = m_StartPriority; break;
        case kHighestPriority: priority = maxPriority; break;
        default: priority = minPriority; break;
    }
    param.sched_priority = priority;
    if (pthread_setschedparam(m_Handle, policy, &param) != 0)
        ErrorString("pthread_setschedparam(thread, policy, &param)");
}

void Thread::SetPriority(int level)
{
    if (m_Running.load() && m_HasHandle && level != m_PriorityLevel)
        ApplyPriority(level);
    m_PriorityLevel = level;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load() && signalQuit)
        m_Quit.store(true, std::memory_order_release);

    if (m_HasHandle)
    {
        int rc = pthread_join(m_Handle, nullptr);
        if (rc != 0)
            ErrorString(Format("Error joining threads: %d", rc));
        m_HasHandle = false;
        m_Handle = pthread_t();
    }

    // The wrapper clears the flag before its thread ends, so it is still set only if the entry
    // left without returning, as with pthread_exit.
    if (m_Running.load())
        ErrorString("Thread shouldn't be running anymore");
    m_Running.store(false);
}

void Thread::SleepDuration(double seconds, long* wholeSeconds, long* nanoseconds)
{
    float value = static_cast<float>(seconds);
    // The cast truncates towards zero, so negative values are first moved down by almost 1: -0.5
    // gives -1 whole second and 500000000 nanoseconds. Positive values need no shift: 1.25 gives 1
    // and 250000000. The fraction is cut to whole microseconds.
    if (value < 0.0f)
        value -= 0.99999994f;
    long whole = static_cast<long>(value);
    *wholeSeconds = whole;
    *nanoseconds = static_cast<long>((seconds - static_cast<double>(whole)) * 1000000.0) * 1000;
}

void Thread::Sleep(double seconds)
{
    long whole, nanos;
    SleepDuration(seconds, &whole, &nanos);
    // Negative durations, and those under a microsecond, return without sleeping.
    if (whole < 0 || nanos < 0 || (whole == 0 && nanos == 0))
        return;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = nanos;
    // A signal handler can end the sleep early; the remaining time is not slept.
    nanosleep(&ts, nullptr);
}

Thread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::IsCurrentThread(ThreadID id)
{
    return pthread_equal(pthread_self(), id) != 0;
}

void Thread::SetMainThreadID(ThreadID id)
{
    // Written before the flag, so a thread that sees the flag set also sees the ID.
    g_MainThreadID = id;
    g_MainThreadSet.store(true, std::memory_order_release);
}

Thread::ThreadID Thread::GetMainThreadID()
{
    // With nothing recorded yet, the calling thread becomes the main thread.
    if (!g_MainThreadSet.load(std::memory_order_acquire))
        SetMainThreadID(pthread_self());
    return g_MainThreadID;
}

bool Thread::CurrentThreadIsMainThread()
{
    return IsCurrentThread(GetMainThreadID());
}

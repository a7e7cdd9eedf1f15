/*
 * Checks thread start, join, priority and quit signalling, along with the recursive mutex and
 * per-thread values. The tests start a small entry function with a probe structure, let it record
 * what it sees from inside the new thread, then join and compare. Atomic flags in the probes hold
 * a thread at a known point while the test looks at it from outside. Log capture shows whether an
 * operation reported trouble.
 */
#include "Common/LogCapture.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sched.h>

namespace
{
// Only the release flag is atomic. The plain fields are written by the thread and read after
// WaitForExit, and the join provides the ordering.
struct AttributeProbe
{
    size_t stackSize = 0;
    int policy = 0;
    int priority = 0;
    std::atomic<bool> release{false};
};

void* ReadOwnAttributes(void* p)
{
    AttributeProbe* probe = static_cast<AttributeProbe*>(p);
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &probe->stackSize);
    pthread_attr_destroy(&attr);
    // Holds the scheduling query back until Run has returned, so a priority applied while starting
    // the thread is already in force when it is read.
    while (!probe->release.load())
        sched_yield();
    sched_param param{};
    pthread_getschedparam(pthread_self(), &probe->policy, &param);
    probe->priority = param.sched_priority;
    return nullptr;
}

// Receives the Thread object itself, which must therefore outlive the loop.
void* WaitForQuit(void* p)
{
    Thread* self = static_cast<Thread*>(p);
    while (!self->IsQuitSignaled())
        sched_yield();
    return nullptr;
}
}

TEST(Thread, RunsWithRequestedStackSizeAndJoins)
{
    AttributeProbe probe;
    Thread t;
    ASSERT_TRUE(t.Run(&ReadOwnAttributes, &probe, 512 * 1024, 1));
    // The probe has not been released yet, so the thread is certain to be alive for this check.
    EXPECT_TRUE(t.HasHandle());
    EXPECT_EQ(t.GetTag(), 1);
    probe.release = true;
    t.WaitForExit(false);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer adds room of its own to every stack; the system default is 8 MB.
    EXPECT_GE(probe.stackSize, 512u * 1024u);
    EXPECT_LT(probe.stackSize, 2u * 1024u * 1024u);
#else
    EXPECT_EQ(probe.stackSize, 512u * 1024u);
#endif
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.HasHandle());
}

TEST(Thread, LevelAskedBeforeRunTakesEffectAtStart)
{
    LogCapture capture;
    AttributeProbe probe;
    Thread t;
    t.SetPriority(Thread::kBelowNormalPriority);
    EXPECT_EQ(t.GetPriority(), 1);
    ASSERT_TRUE(t.Run(&ReadOwnAttributes, &probe, 0, -1));
    probe.release = true;
    t.WaitForExit(false);
    int minP = sched_get_priority_min(probe.policy);
    // Below normal lies halfway between the policy minimum and the start priority. Under ordinary
    // time-sharing both are 0, so the expected value is 0 + (0 - 0) / 2 = 0; the wider range is
    // tested further down.
    EXPECT_EQ(probe.priority, minP + (t.GetStartPriority() - minP) / 2);
    // Asking for the recorded level again does nothing.
    t.SetPriority(Thread::kBelowNormalPriority);
    EXPECT_EQ(t.GetPriority(), 1);
    EXPECT_EQ(capture.Count(), 0u);
}

namespace
{
struct PriorityProbe
{
    std::atomic<bool> release{false};
    std::atomic<int> priority{-1};
};

// Blocks (rather than spins: the thread may run under a real-time policy) until released,
// then reports its own scheduling priority.
void* ReportPriorityWhenReleased(void* p)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(p);
    // Returns at once if release is already true, so a notification sent before the thread gets
    // here is not lost.
    probe->release.wait(false);
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    probe->priority = param.sched_priority;
    return nullptr;
}

// Puts the calling thread under a policy with a priority range for the test's length
// (new threads inherit it); an ordinary time-sharing thread's range is 0..0.
class RealTimePolicyScope
{
public:
    RealTimePolicyScope()
    {
        // The old policy is saved before the change, so the destructor can put it back.
        pthread_getschedparam(pthread_self(), &m_Policy, &m_Param);
        sched_param rr{};
        rr.sched_priority = 10;
        m_Active = pthread_setschedparam(pthread_self(), SCHED_RR, &rr) == 0;
    }
    ~RealTimePolicyScope()
    {
        // If the change was refused, the thread still has its own policy and there is nothing to
        // restore.
        if (m_Active)
            pthread_setschedparam(pthread_self(), m_Policy, &m_Param);
    }
    bool Active() const { return m_Active; }

private:
    int m_Policy = 0;
    sched_param m_Param{};
    bool m_Active = false;
};
}

TEST(Thread, PriorityLevelsMapOntoThePolicysRange)
{
    RealTimePolicyScope scope;
    if (!scope.Active())
        GTEST_SKIP() << "no permission to use a real-time policy here";
    const int minP = sched_get_priority_min(SCHED_RR), maxP = sched_get_priority_max(SCHED_RR);
    LogCapture capture;

    // A level asked for before Run applies to the new thread; the start priority is the
    // creator's (10).
    struct Case
    {
        int level;
        int expected;
    };
    // With a minimum of 1, below normal works out as 1 + (10 - 1) / 2 = 5 in integer division.
    // Level 3 is expected to land on the minimum, just like the lowest level.
    const Case atStart[] = {
        {Thread::kBelowNormalPriority, minP + (10 - minP) / 2},
        {Thread::kHighestPriority, maxP},
        {Thread::kLowestPriority, minP},
        {3, minP},
        {Thread::kNormalPriority, 10},
    };
    for (const Case& c : atStart)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        PriorityProbe probe;
        Thread t;
        t.SetPriority(c.level);
        ASSERT_TRUE(t.Run(&ReportPriorityWhenReleased, &probe));
        EXPECT_EQ(t.GetStartPriority(), 10);
        // The flag is stored before the notification; in the other order the waiter could wake,
        // still see false and sleep again.
        probe.release = true;
        probe.release.notify_one();
        t.WaitForExit(false);
        EXPECT_EQ(probe.priority.load(), c.expected);
    }

    // On a running thread each change applies at once; back to normal is the start priority.
    PriorityProbe probe;
    Thread t;
    ASSERT_TRUE(t.Run(&ReportPriorityWhenReleased, &probe));
    t.SetPriority(Thread::kHighestPriority);
    sched_param param{};
    int policy = 0;
    // Read from outside through the handle, which is valid because the thread is still blocked on
    // the probe.
    pthread_getschedparam(t.GetHandle(), &policy, &param);
    EXPECT_EQ(param.sched_priority, maxP);
    t.SetPriority(Thread::kNormalPriority);
    probe.release = true;
    probe.release.notify_one();
    t.WaitForExit(false);
    EXPECT_EQ(probe.priority.load(), 10);
    EXPECT_EQ(capture.Count(), 0u);
}

// Passing true raises the quit flag before joining, which is the only way this loop ends. The
// second Run must clear the flag again, or the new thread would leave at once.
TEST(Thread, WaitForExitSignalsQuitAndTheThreadCanRunAgain)
{
    Thread t;
    ASSERT_TRUE(t.Run(&WaitForQuit, &t, 0, 2));
    t.WaitForExit(true);
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Run(&WaitForQuit, &t, 0, 2));
    EXPECT_FALSE(t.IsQuitSignaled());
    t.WaitForExit(true);
    EXPECT_FALSE(t.IsRunning());
}

// With no thread to join, waiting must return without blocking and without a log entry.
TEST(Thread, NeverStartedThreadOnlyClearsFlags)
{
    LogCapture capture;
    Thread t;
    t.WaitForExit(false);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(capture.Count(), 0u);
}

TEST(Thread, CreationFailureIsReportedAndLeavesItStopped)
{
    LogCapture capture;
    Thread t;
    // No address space holds a stack of 2^62 bytes.
    EXPECT_FALSE(t.Run(&WaitForQuit, &t, size_t(1) << 62, 0));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.HasHandle());
    EXPECT_TRUE(capture.Contains("Thread could not be created"));
    // Waiting after a failed start must behave as for a thread that never ran, so it must not
    // complain of one still running.
    t.WaitForExit(false);
    EXPECT_FALSE(capture.Contains("Thread shouldn't be running anymore"));
}

TEST(Thread, DestroyingAnUnjoinedThreadIsReported)
{
    LogCapture capture;
    auto t = std::make_unique<Thread>();
    ASSERT_TRUE(t->Run(&WaitForQuit, t.get(), 0, 0));
    t->SignalQuit();
    // The thread reads the object's quit flag, so the object may be destroyed only once the thread
    // has finished its loop.
    while (t->IsRunning())
        sched_yield();
    // Copied before the object goes away. The destructor reports the thread but leaves it
    // unjoined, so the test joins it to release its resources.
    pthread_t handle = t->GetHandle();
    t.reset();
    pthread_join(handle, nullptr);
    EXPECT_TRUE(capture.Contains("***Thread was not cleaned up!***"));
}

TEST(Thread, SleepTakesSeconds)
{
    long whole = 0, nanos = 0;
    Thread::SleepDuration(1.5, &whole, &nanos);
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(nanos, 500000000);
    // 1.5 microseconds gives 1000 nanoseconds, not 1500: the fraction is cut to whole
    // microseconds.
    Thread::SleepDuration(0.0000015, &whole, &nanos);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(nanos, 1000);

    auto start = std::chrono::steady_clock::now();
    // Zero and negative times must return rather than turn into a long sleep. Only a lower bound
    // is checked, because a sleep may overrun by any amount.
    Thread::Sleep(0);
    Thread::Sleep(-1.0);
    Thread::Sleep(0.002);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
}

TEST(Thread, CurrentThreadIdentity)
{
    Thread::ThreadID self = Thread::GetCurrentThreadID();
    EXPECT_TRUE(Thread::IsCurrentThread(self));
    // Holds because the test bodies run on the program's main thread.
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

namespace
{
struct LockProbe
{
    Mutex* mutex = nullptr;
    // -1 stands for no answer yet, which keeps it apart from the 0 and 1 that AskIsLocked writes.
    std::atomic<int> answer{-1};
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};
};

// The question needs a thread of its own, since IsLocked answers false to the thread that holds
// the mutex.
void* AskIsLocked(void* p)
{
    LockProbe* probe = static_cast<LockProbe*>(p);
    probe->answer = probe->mutex->IsLocked() ? 1 : 0;
    return nullptr;
}

void* HoldLock(void* p)
{
    LockProbe* probe = static_cast<LockProbe*>(p);
    probe->mutex->Lock();
    probe->holding = true;
    while (!probe->release.load())
        sched_yield();
    probe->mutex->Unlock();
    return nullptr;
}
}

TEST(Mutex, RecursiveAndIsLockedRule)
{
    Mutex m;
    LockProbe probe;
    probe.mutex = &m;

    m.Lock();
    // The second acquisition by the same thread succeeds and adds a level, so two Unlock calls are
    // needed before another thread sees the mutex free.
    EXPECT_TRUE(m.TryLock());
    EXPECT_FALSE(m.IsLocked()) << "the holder itself is told false";
    Thread asker;
    ASSERT_TRUE(asker.Run(&AskIsLocked, &probe));
    asker.WaitForExit(false);
    EXPECT_EQ(probe.answer.load(), 1);
    m.Unlock();
    m.Unlock();

    // Clears the earlier 1, so the 0 below must come from the second run.
    probe.answer = -1;
    ASSERT_TRUE(asker.Run(&AskIsLocked, &probe));
    asker.WaitForExit(false);
    EXPECT_EQ(probe.answer.load(), 0);

    Thread holder;
    ASSERT_TRUE(holder.Run(&HoldLock, &probe));
    // Waits until the lock is really taken; without this TryLock could win the race and succeed.
    while (!probe.holding.load())
        sched_yield();
    EXPECT_FALSE(m.TryLock());
    // True this time, because the asking thread is not the holder.
    EXPECT_TRUE(m.IsLocked());
    probe.release = true;
    holder.WaitForExit(false);
    EXPECT_FALSE(m.IsLocked());
}

namespace
{
struct ValueProbe
{
    ThreadSpecificValue* value = nullptr;
    // Starts non-null, so a null found afterwards proves that the thread read an empty slot.
    void* seenBefore = reinterpret_cast<void*>(1);
    void* seenAfter = nullptr;
};

void* UseValue(void* p)
{
    ValueProbe* probe = static_cast<ValueProbe*>(p);
    probe->seenBefore = probe->value->GetValue();
    probe->value->SetValue(probe);
    probe->seenAfter = probe->value->GetValue();
    return nullptr;
}
}

// The new thread must find null although this thread has stored a value, and its own store must
// not replace &mine here.
TEST(ThreadSpecificValue, ValuesArePerThread)
{
    ThreadSpecificValue value;
    EXPECT_EQ(value.GetValue(), nullptr);
    int mine = 0;
    value.SetValue(&mine);
    ValueProbe probe;
    probe.value = &value;
    Thread t;
    ASSERT_TRUE(t.Run(&UseValue, &probe));
    t.WaitForExit(false);
    EXPECT_EQ(probe.seenBefore, nullptr);
    EXPECT_EQ(probe.seenAfter, &probe);
    EXPECT_EQ(value.GetValue(), &mine);
}

namespace
{
void* ReturnAtOnce(void*) { return nullptr; }
}

TEST(Thread, AThreadThatEndsAtOnceStillHasItsPriorityRead)
{
    // The scheduling query must not race the thread's exit (it fails on an ended thread).
    LogCapture capture;
    Thread t;
    // A level other than normal gives Run a priority to apply, which is the work that could meet
    // an already ended thread.
    t.SetPriority(Thread::kLowestPriority);
    // The race depends on timing, so the start is repeated many times; joining in each round lets
    // the same object run again.
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(t.Run(&ReturnAtOnce, nullptr));
        t.WaitForExit(false);
    }
    // The message is evaluated only when the check fails, so the first entry is not touched while
    // the log is empty.
    EXPECT_EQ(capture.Count(), 0u) << capture.Entries()[0].message;
}

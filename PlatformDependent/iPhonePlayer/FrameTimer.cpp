/*
 * Paces frames from a separate thread. Start hands the callback to Run, which loops over RunOnce:
 * time a frame executed on the main thread, then sleep for what FrameTimerSleepAfter leaves. Stop
 * raises m_Stopping, shared under m_Mutex, and releases the thread from its waits.
 */
#include "PlatformDependent/iPhonePlayer/FrameTimer.h"
#include "Host/HostClock.h"

#include <chrono>

namespace
{
double HostSeconds()
{
    return double(HostAbsoluteTime()) * 1e-9;
}
}

double FrameTimerSleepAfter(double frameSeconds)
{
    // With a period of about 33.3 ms, a 20 ms frame leaves 13.3 ms, a 34 ms frame gives 0 and a 40
    // ms frame gives 1 ms.
    const double rest = kFramePeriod - frameSeconds;
    if (rest < -0.001)
        return 0.001;
    if (rest <= 0.0)
        return 0.0;
    return rest;
}

FrameTimer::FrameTimer(Clock clock, HostSleepFunction sleep) : m_Clock(clock ? clock : &HostSeconds), m_Sleep(sleep) {}

void FrameTimer::SetClock(Clock clock)
{
    if (!IsRunning())
        m_Clock = clock ? clock : &HostSeconds;
}

FrameTimer::~FrameTimer()
{
    Stop();
}

bool FrameTimer::Start(HostMainThreadCall frame, void* userData)
{
    if (m_Thread.joinable())
        return false;
    // Written before the thread exists, so Run can read both without the lock.
    m_Frame = frame;
    m_UserData = userData;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = false;
    }
    m_Thread = std::thread(&FrameTimer::Run, this);
    return true;
}

void FrameTimer::Stop()
{
    if (!m_Thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    // Has to come before the join, which would otherwise wait for a thread that is itself waiting
    // for a main-thread call.
    HostStopMainThreadCalls();
    if (m_Thread.get_id() == std::this_thread::get_id())
        m_Thread.detach();
    else
        m_Thread.join();
}

bool FrameTimer::RunOnce(HostMainThreadCall frame, void* userData)
{
    const double start = m_Clock();
    if (!HostPerformOnMainThreadAndWait(frame, userData))
        return false;
    const double rest = FrameTimerSleepAfter(m_Clock() - start);
    if (rest > 0.0)
        Sleep(rest);
    return true;
}

void FrameTimer::Run()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Stopping)
                return;
        }
        if (!RunOnce(m_Frame, m_UserData))
            return;
    }
}

void FrameTimer::Sleep(double seconds)
{
    if (HostSleepFunction sleep = m_Sleep ? m_Sleep : HostGetSleepFunction())
    {
        sleep(seconds);
        return;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate also catches a flag raised before this wait began.
    m_Wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Stopping; });
}

#pragma once
#include "Host/HostApplication.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// The period the shell asks the main thread for frames at.
constexpr double kFramePeriod = 1.0 / 30.0;

// The pacing rule: after a frame that took frameSeconds, sleep for the rest of the
// period; a frame that overran it by more than 1 ms is followed by a 1 ms sleep, one
// that overran it by less by none.
double FrameTimerSleepAfter(double frameSeconds);

// The shell's frame timer thread: forever notes the time, asks the main thread to run a
// frame and waits until it is done, then sleeps by the pacing rule.
class FrameTimer
{
public:
    // Seconds on a clock that only moves forward.
    typedef double (*Clock)();
    // Null clock: the host's absolute clock. Null sleep: the host's sleep function, else
    // a real sleep that Stop cuts short.
    explicit FrameTimer(Clock clock = nullptr, HostSleepFunction sleep = nullptr);
    ~FrameTimer();
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // Null: the host's absolute clock. Only while not running.
    void SetClock(Clock clock);

    // False when already running.
    bool Start(HostMainThreadCall frame, void* userData);
    // Ends the thread and waits for it. It may be waiting for the main thread, even for
    // a frame that is calling Stop: the main thread's calls stop with it, as the
    // application is ending. Safe to call when not running.
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }

    // One turn of the thread's loop, on the calling thread: frame(userData) runs on the
    // main thread, then the sleep. False when the main thread no longer takes calls.
    bool RunOnce(HostMainThreadCall frame, void* userData);

private:
    void Run();
    void Sleep(double seconds);

    Clock m_Clock;
    HostSleepFunction m_Sleep;
    HostMainThreadCall m_Frame = nullptr;
    void* m_UserData = nullptr;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
};

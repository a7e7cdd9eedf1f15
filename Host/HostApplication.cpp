#include "Host/HostApplication.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>

namespace
{
struct Request
{
    HostMainThreadCall call;
    void* userData;
    bool finished;  // ran, or dropped by a stop
    bool ran;
};

// Lives to exit: a thread may still wait here while the process ends.
struct MainThreadCalls
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::condition_variable finished;
    std::deque<Request*> waiting;
    // The request whose call runs now; a stop releases its waiter too, since that call may
    // be the one stopping the calls (and then ending the process).
    Request* running = nullptr;
    bool stopped = false;
    pthread_t mainThread = pthread_self();
};

MainThreadCalls& Calls()
{
    static MainThreadCalls* s_Calls = new MainThreadCalls();
    return *s_Calls;
}

// The thread that loads the program is the main thread, as on the phone.
struct MainThreadRecorder
{
    MainThreadRecorder() { Calls(); }
} g_RecordMainThread;

std::atomic<void (*)()> g_Wake{nullptr};

std::atomic<HostWindow*> g_KeyWindow{nullptr};
HostFrameObserver* g_FrameObserver = nullptr;
int g_FrameIndex = 0;
}

void HostMakeKeyAndVisible(HostWindow* window)
{
    g_KeyWindow.store(window);
}

HostWindow* HostGetKeyWindow()
{
    return g_KeyWindow.load();
}

bool HostPerformOnMainThreadAndWait(HostMainThreadCall call, void* userData)
{
    MainThreadCalls& calls = Calls();
    if (pthread_equal(pthread_self(), calls.mainThread))
    {
        {
            std::lock_guard<std::mutex> lock(calls.mutex);
            if (calls.stopped)
                return false;
        }
        call(userData);
        return true;
    }

    Request request{call, userData, false, false};
    {
        std::lock_guard<std::mutex> lock(calls.mutex);
        if (calls.stopped)
            return false;
        calls.waiting.push_back(&request);
    }
    calls.arrived.notify_all();
    if (void (*wake)() = g_Wake.load())
        wake();

    std::unique_lock<std::mutex> lock(calls.mutex);
    calls.finished.wait(lock, [&] { return request.finished; });
    return request.ran;
}

int HostRunMainThreadCalls(double timeoutSeconds)
{
    MainThreadCalls& calls = Calls();
    std::unique_lock<std::mutex> lock(calls.mutex);
    if (calls.waiting.empty() && timeoutSeconds > 0.0 && !calls.stopped)
        calls.arrived.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                               [&] { return !calls.waiting.empty() || calls.stopped; });
    // Only the calls waiting now: one that arrives while these run waits for the next turn.
    std::deque<Request*> batch;
    batch.swap(calls.waiting);
    int ran = 0;
    for (Request* request : batch)
    {
        if (!calls.stopped)
        {
            calls.running = request;
            lock.unlock();
            request->call(request->userData);
            lock.lock();
            ++ran;
            // Released by a stop during the call: its waiter may be gone already.
            if (calls.running != request)
                continue;
            calls.running = nullptr;
            request->ran = true;
        }
        request->finished = true;
    }
    lock.unlock();
    if (!batch.empty())
        calls.finished.notify_all();
    return ran;
}

bool HostHasMainThreadCalls()
{
    MainThreadCalls& calls = Calls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    return !calls.waiting.empty();
}

void HostSetMainThreadWake(void (*wake)())
{
    g_Wake.store(wake);
}

void HostStopMainThreadCalls()
{
    MainThreadCalls& calls = Calls();
    {
        std::lock_guard<std::mutex> lock(calls.mutex);
        calls.stopped = true;
        for (Request* request : calls.waiting)
            request->finished = true;
        calls.waiting.clear();
        if (calls.running)
            calls.running->finished = true;
        calls.running = nullptr;
    }
    calls.finished.notify_all();
    calls.arrived.notify_all();
}

void HostRestartMainThreadCalls()
{
    MainThreadCalls& calls = Calls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    calls.stopped = false;
}

void HostSetFrameObserver(HostFrameObserver* observer)
{
    g_FrameObserver = observer;
    g_FrameIndex = 0;
}

void HostNotifyFrameWillRun()
{
    if (g_FrameObserver)
        g_FrameObserver->FrameWillRun(g_FrameIndex);
}

void HostNotifyFrameDidRun()
{
    const int frame = g_FrameIndex++;
    if (g_FrameObserver)
        g_FrameObserver->FrameDidRun(frame);
}

namespace
{
std::atomic<HostSleepFunction> g_Sleep{nullptr};
}

void HostSetSleepFunction(HostSleepFunction sleep)
{
    g_Sleep.store(sleep);
}

HostSleepFunction HostGetSleepFunction()
{
    return g_Sleep.load();
}

/*
 * Keeps one process-wide delegate and its sample interval in atomics, and passes each delivered
 * sample straight to the delegate on the calling thread.
 */
#include "Host/HostAccelerometer.h"

#include <atomic>

namespace
{
// Set and read on the main thread, but the update interval is read by back-end timers.
std::atomic<HostAccelerometerDelegate*> g_Delegate{nullptr};
std::atomic<double> g_UpdateInterval{0.0};
}

void HostAccelerometerSetDelegate(HostAccelerometerDelegate* delegate)
{
    g_Delegate.store(delegate);
}

HostAccelerometerDelegate* HostAccelerometerGetDelegate()
{
    return g_Delegate.load();
}

void HostAccelerometerSetUpdateInterval(double seconds)
{
    // Negative and NaN values fail the comparison and become 0.
    g_UpdateInterval.store(seconds > 0.0 ? seconds : 0.0);
}

double HostAccelerometerGetUpdateInterval()
{
    return g_UpdateInterval.load();
}

bool HostAccelerometerDeliver(double x, double y, double z, double timestamp)
{
    // Loaded once, so the null test and the call use the same pointer.
    HostAccelerometerDelegate* delegate = g_Delegate.load();
    if (!delegate)
        return false;
    delegate->DidAccelerate(x, y, z, timestamp);
    return true;
}

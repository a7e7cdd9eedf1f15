/*
 * Supplies time in nanoseconds from a replaceable source, falling back to the system's monotonic
 * clock when none is installed. The virtual clock is one such source: a stored counter that moves
 * only when set or advanced. The monotonic reading stays available whichever source is installed.
 */
#include "Host/HostClock.h"

#include <atomic>
#include <ctime>

namespace
{
std::atomic<HostClockSource> g_Source{nullptr};
std::atomic<uint64_t> g_VirtualTime{0};

uint64_t VirtualClock()
{
    return g_VirtualTime.load(std::memory_order_acquire);
}

uint64_t MonotonicClock()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}
}

uint64_t HostAbsoluteTime()
{
    HostClockSource source = g_Source.load(std::memory_order_acquire);
    return source ? source() : MonotonicClock();
}

uint64_t HostMonotonicTime()
{
    return MonotonicClock();
}

bool HostGetTimebase(HostTimebase& timebase)
{
    timebase.numerator = 1;
    timebase.denominator = 1;
    return true;
}

void HostSetClockSource(HostClockSource source)
{
    g_Source.store(source, std::memory_order_release);
}

int64_t HostCalendarSeconds()
{
    // Only the virtual clock replaces calendar time: 2,500,000,000 ns reads as 2 seconds. Other
    // sources leave the system's calendar in use.
    if (g_Source.load(std::memory_order_acquire) == &VirtualClock)
        return int64_t(VirtualClock() / 1000000000ull);
    return int64_t(time(nullptr));
}

void HostUseVirtualClock(uint64_t startNanoseconds)
{
    // Stored before the source, so a thread that sees the virtual clock installed also sees its
    // start time.
    g_VirtualTime.store(startNanoseconds, std::memory_order_release);
    g_Source.store(&VirtualClock, std::memory_order_release);
}

void HostSetVirtualTime(uint64_t nanoseconds)
{
    g_VirtualTime.store(nanoseconds, std::memory_order_release);
}

void HostAdvanceVirtualTime(uint64_t nanoseconds)
{
    g_VirtualTime.fetch_add(nanoseconds, std::memory_order_acq_rel);
}

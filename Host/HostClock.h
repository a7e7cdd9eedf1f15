#pragma once
#include <cstdint>

// The platform's absolute clock: monotonic ticks and the ratio that turns ticks into
// nanoseconds (ns = ticks * numerator / denominator).
struct HostTimebase
{
    uint32_t numerator;
    uint32_t denominator;
};

uint64_t HostAbsoluteTime();
// The system's monotonic clock in nanoseconds, whatever source the absolute clock has: for
// what keeps to real time while the game's time is virtual (a recording's frame pacing).
uint64_t HostMonotonicTime();
// False when the platform cannot tell its timebase; the ticks are then unusable.
bool HostGetTimebase(HostTimebase& timebase);

// Replaces the system clock: the source answers ticks in nanoseconds. Null returns
// to the system's monotonic clock. The engine measures time from its first query, so a
// source should be chosen before that query or continue from the clock it replaces.
typedef uint64_t (*HostClockSource)();
void HostSetClockSource(HostClockSource source);

// A ready-made virtual clock for tests and deterministic headless runs: after
// HostUseVirtualClock the clock stands at the given time until moved.
void HostUseVirtualClock(uint64_t startNanoseconds = 0);
void HostSetVirtualTime(uint64_t nanoseconds);
void HostAdvanceVirtualTime(uint64_t nanoseconds);
// The calendar time in whole seconds since 1970 (UTC). On the virtual clock the calendar
// stands at 1970 plus the virtual time, so that what a run derives from it (the scripts'
// random seed) repeats in every run on that clock.
int64_t HostCalendarSeconds();
// Helper for callers that count in seconds.
inline uint64_t HostSecondsToNanoseconds(double seconds) { return uint64_t(seconds * 1e9 + 0.5); }

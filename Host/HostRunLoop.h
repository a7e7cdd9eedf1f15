#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// The main thread's run loop, as far as the stand-ins need one: calls to make once the
// host clock (HostClock.h, virtual in tests and headless runs) reaches their time. They
// stand in for the phone's delayed performs and for the notifications its services
// posted to the main thread. The window back-end runs what is due on every turn of its
// event loop, paused player or not; tests and headless runs move the clock and do the
// same. Any thread may add or cancel calls; they run on the thread that turns the loop.
typedef uint64_t HostRunLoopCall;  // 0 is no call

HostRunLoopCall HostRunLoopPerform(double delaySeconds, std::function<void()> call);
// False when the call has already run, or was cancelled.
bool HostRunLoopCancel(HostRunLoopCall call);

// One turn: runs, in order of due time and then of adding, every call that is due now
// and was added before the turn began; calls added meanwhile wait for the next turn.
// Answers how many ran.
size_t HostRunLoopRunDue();
// Turns until nothing is due now, at most maxTurns times (a call that keeps adding due
// calls cannot hang the caller). Answers how many ran.
size_t HostRunLoopRunUntilIdle(int maxTurns = 100);

size_t HostRunLoopPendingCount();
// The host clock time of the earliest pending call; false when none is pending.
bool HostRunLoopNextDueTime(uint64_t& nanoseconds);
// Drops every pending call without running it (a restart, for tests).
void HostRunLoopReset();

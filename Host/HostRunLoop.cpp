/*
 * Keeps one process-wide queue of delayed calls, ordered by due time on the host clock.
 * HostRunLoopPerform adds to it, HostRunLoopCancel takes a call out by its id, and
 * HostRunLoopRunDue runs what is due. One mutex guards the queue but is not held while a call
 * runs, so calls may add and cancel others.
 */
#include "Host/HostRunLoop.h"
#include "Host/HostClock.h"

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
typedef std::pair<uint64_t, HostRunLoopCall> Key;  // (due time, order of adding)

// calls and dueTimes hold the same ids and change together under the mutex; dueTimes gives the
// time needed to rebuild a Key from an id. Ids count up from 1, which leaves 0 free for no call.
struct RunLoop
{
    std::mutex mutex;
    std::map<Key, std::function<void()>> calls;
    std::unordered_map<HostRunLoopCall, uint64_t> dueTimes;
    HostRunLoopCall next = 1;
};

RunLoop& Loop()
{
    static RunLoop* s_Loop = new RunLoop();  // lives to exit: calls may be added from static destructors
    return *s_Loop;
}

uint64_t DelayToNanoseconds(double seconds)
{
    // Negative and NaN delays mean at once; absurd ones are clamped far into the future.
    if (!(seconds > 0.0))
        return 0;
    const double nanoseconds = std::round(seconds * 1e9);
    // The clamp comes before the cast, since converting a double too large for uint64_t is
    // undefined.
    return nanoseconds >= 9.0e18 ? uint64_t(9.0e18) : uint64_t(nanoseconds);
}
}

HostRunLoopCall HostRunLoopPerform(double delaySeconds, std::function<void()> call)
{
    const uint64_t now = HostAbsoluteTime();
    const uint64_t delay = DelayToNanoseconds(delaySeconds);
    // A wrapped sum would look long past and run at once, so it stops at the maximum.
    const uint64_t due = now > UINT64_MAX - delay ? UINT64_MAX : now + delay;
    RunLoop& loop = Loop();
    std::lock_guard<std::mutex> lock(loop.mutex);
    const HostRunLoopCall id = loop.next++;
    loop.calls.emplace(Key(due, id), std::move(call));
    loop.dueTimes.emplace(id, due);
    return id;
}

bool HostRunLoopCancel(HostRunLoopCall call)
{
    std::function<void()> dropped;  // destroyed outside the lock: it may own objects that cancel calls
    RunLoop& loop = Loop();
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        auto found = loop.dueTimes.find(call);
        if (found == loop.dueTimes.end())
            return false;
        auto entry = loop.calls.find(Key(found->second, call));
        dropped = std::move(entry->second);
        loop.calls.erase(entry);
        loop.dueTimes.erase(found);
    }
    return true;
}

size_t HostRunLoopRunDue()
{
    RunLoop& loop = Loop();
    // Only the keys are copied: they fix which calls belong to this turn, and looking them up
    // again shows which have been cancelled.
    std::vector<Key> due;
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        const uint64_t now = HostAbsoluteTime();
        for (const auto& entry : loop.calls)
        {
            if (entry.first.first > now)
                break;
            due.push_back(entry.first);
        }
    }
    size_t ran = 0;
    for (const Key& key : due)
    {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(loop.mutex);
            auto entry = loop.calls.find(key);
            if (entry == loop.calls.end())
                continue;  // cancelled by an earlier call of this turn
            // Taken out before it runs, so a call that cancels its own id gets false.
            call = std::move(entry->second);
            loop.calls.erase(entry);
            loop.dueTimes.erase(key.second);
        }
        call();
        ++ran;
    }
    return ran;
}

size_t HostRunLoopRunUntilIdle(int maxTurns)
{
    size_t total = 0;
    for (int turn = 0; turn < maxTurns; ++turn)
    {
        const size_t ran = HostRunLoopRunDue();
        if (ran == 0)
            break;
        total += ran;
    }
    return total;
}

size_t HostRunLoopPendingCount()
{
    RunLoop& loop = Loop();
    std::lock_guard<std::mutex> lock(loop.mutex);
    return loop.calls.size();
}

bool HostRunLoopNextDueTime(uint64_t& nanoseconds)
{
    RunLoop& loop = Loop();
    std::lock_guard<std::mutex> lock(loop.mutex);
    if (loop.calls.empty())
        return false;
    nanoseconds = loop.calls.begin()->first.first;
    return true;
}

void HostRunLoopReset()
{
    std::map<Key, std::function<void()>> dropped;
    RunLoop& loop = Loop();
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        // Swapped out so that the functions are destroyed after the lock is released. next keeps
        // counting, so an old id cannot match a new call.
        dropped.swap(loop.calls);
        loop.dueTimes.clear();
    }
}

/*
 * Counts how often each sound id is played and prints a line in place of the sound; one mutex
 * guards the counts.
 */
#include "Host/HostSystemSound.h"
#include "Host/HostConsole.h"

#include <map>
#include <mutex>

namespace
{
std::mutex g_Mutex;
std::map<uint32_t, uint64_t> g_Counts;
}

void HostPlaySystemSound(uint32_t soundID)
{
    uint64_t count;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // The first play of an id creates its count at 0, so it prints as #1.
        count = ++g_Counts[soundID];
    }
    if (soundID == kHostSystemSoundVibrate)
        HostPrintLine("vibrate #%llu (this host cannot vibrate)", (unsigned long long)count);
    else
        HostPrintLine("system sound %u #%llu (this host plays no system sounds)", soundID, (unsigned long long)count);
}

uint64_t HostSystemSoundPlayCount(uint32_t soundID)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Uses find, not [], so that asking adds no entry.
    auto found = g_Counts.find(soundID);
    return found == g_Counts.end() ? 0 : found->second;
}

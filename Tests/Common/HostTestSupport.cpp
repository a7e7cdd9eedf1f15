/*
 * Steers the host's run loop and clock by hand, builds a small movie file in memory and gathers
 * the host's printed lines. StartVirtualHostTime has to come before AdvanceVirtualHostTime, as it
 * switches the host to the virtual clock and sets the time that later steps count from. The latest
 * time and the recorded lines are shared by the whole program, so two recorders alive together
 * would share one list.
 */
#include "HostTestSupport.h"
#include "Host/HostClock.h"
#include "Host/HostConsole.h"
#include "Host/HostRunLoop.h"

#include <algorithm>

namespace
{
uint64_t g_Latest = 0;
std::vector<std::string> g_Lines;

void SetTime(uint64_t nanoseconds)
{
    // A call that is already overdue has a due time before the present; the maximum makes it run
    // now instead of turning the clock back.
    g_Latest = std::max(g_Latest, nanoseconds);
    HostSetVirtualTime(g_Latest);
}

void RecordLine(const char* line)
{
    g_Lines.push_back(line);
}
}

void StartVirtualHostTime()
{
    HostRunLoopReset();
    const uint64_t start = std::max(HostAbsoluteTime(), g_Latest) + HostSecondsToNanoseconds(1000.0);
    HostUseVirtualClock(start);
    g_Latest = start;
}

void AdvanceVirtualHostTime(double seconds)
{
    const uint64_t target = g_Latest + HostSecondsToNanoseconds(seconds);
    uint64_t due;
    // The next due time is asked for again after each turn, so a call that schedules another
    // within the span is followed too: 0.3 s rescheduling itself gives stops at 0.3, 0.6 and 0.9
    // of a 1 s advance.
    while (HostRunLoopNextDueTime(due) && due <= target)
    {
        SetTime(due);
        HostRunLoopRunUntilIdle();
    }
    SetTime(target);
    HostRunLoopRunUntilIdle();
}

void RunHostLoop()
{
    HostRunLoopRunUntilIdle();
}

std::string MovieFileBytes(uint32_t timeScale, uint32_t duration)
{
    static const unsigned char kMovie[] = {
        // 'ftyp', 20 bytes: major brand, minor version, one compatible brand
        0x00, 0x00, 0x00, 0x14, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0x00, 0x00, 0x02, 0x00, 'i', 's', 'o', 'm',
        // 'moov', 36 bytes, holding 'mvhd', 28 bytes: version 0, flags, creation and
        // modification times, then the time scale and the duration (offsets 48 and 52)
        0x00, 0x00, 0x00, 0x24, 'm', 'o', 'o', 'v',
        0x00, 0x00, 0x00, 0x1C, 'm', 'v', 'h', 'd',
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::string bytes(reinterpret_cast<const char*>(kMovie), sizeof(kMovie));
    for (int i = 0; i < 4; ++i)
    {
        // Most significant byte first, as the format wants: 600 is 0x258 and is stored as 00 00 02
        // 58.
        bytes[48 + i] = char(timeScale >> (24 - 8 * i));
        bytes[52 + i] = char(duration >> (24 - 8 * i));
    }
    return bytes;
}

HostLineRecorder::HostLineRecorder()
{
    g_Lines.clear();
    HostSetLineSink(&RecordLine);
}

HostLineRecorder::~HostLineRecorder()
{
    HostSetLineSink(nullptr);
    g_Lines.clear();
}

const std::vector<std::string>& HostLineRecorder::Lines() const
{
    return g_Lines;
}

bool HostLineRecorder::Contains(const std::string& fragment) const
{
    for (const std::string& line : g_Lines)
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

/*
 * Writes one line of timings and counts for each frame to a text file. Open must succeed first;
 * then FrameWillRun and FrameDidRun go around each frame, the first noting the starting values and
 * the second writing the differences. Close reports whether all of it reached the file.
 */
#include "Programs/Player/FrameStats.h"
#include "Host/HostClock.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace
{
std::atomic<uint64_t> g_LogLines{0};

void CountLogLine(int, const char*, va_list)
{
    // Relaxed order is enough, since only the number matters and no other data depends on it.
    g_LogLines.fetch_add(1, std::memory_order_relaxed);
}

unsigned long long Microseconds(uint64_t nanoseconds)
{
    // Rounds to the nearest microsecond: 1499 gives 1 and 1500 gives 2.
    return (nanoseconds + 500) / 1000;
}
} // namespace

FrameStatsWriter::~FrameStatsWriter()
{
    if (m_File)
        fclose(m_File);
}

bool FrameStatsWriter::Open(const std::string& path, std::string& error)
{
    // Asked before the file is opened, so a refusal leaves no empty file behind.
    if (!CountManagedAllocations())
    {
        error = "the script runtime cannot count its allocations for --frame-stats";
        return false;
    }
    m_File = fopen(path.c_str(), "w");
    if (!m_File)
    {
        error = "cannot write the frame statistics '" + path + "': " + strerror(errno);
        return false;
    }
    m_Path = path;
    SetPlayerTimingClock(&HostMonotonicTime);
    AddLogHandler(&CountLogLine);
    fputs("# frame level loading total_us behaviours_us fixed_behaviours_us delayed_calls_us gui_us physics_us "
          "render_us managed_allocations log_lines\n",
          m_File);
    return true;
}

void FrameStatsWriter::FrameWillRun()
{
    if (!m_File)
        return;
    m_Allocations = GetManagedAllocationCount();
    m_LogLines = g_LogLines.load(std::memory_order_relaxed);
    // Read last, so that fetching the two counts is not timed as part of the frame.
    m_Start = HostMonotonicTime();
}

void FrameStatsWriter::FrameDidRun(int frame)
{
    if (!m_File)
        return;
    // Read first, so the formatting and writing below stay out of the frame's time.
    const uint64_t total = HostMonotonicTime() - m_Start;
    const PlayerFrameTimings& t = GetPlayerFrameTimings();
    const int written =
        fprintf(m_File, "%d %d %d %llu %llu %llu %llu %llu %llu %llu %llu %llu\n", frame, GetLoadedLevel(),
                IsLoadingLevel() ? 1 : 0, Microseconds(total), Microseconds(t.behaviourManager),
                Microseconds(t.fixedBehaviourManager), Microseconds(t.delayedCalls), Microseconds(t.gui),
                Microseconds(t.physics), Microseconds(t.render),
                static_cast<unsigned long long>(GetManagedAllocationCount() - m_Allocations),
                static_cast<unsigned long long>(g_LogLines.load(std::memory_order_relaxed) - m_LogLines));
    // Remembered until Close, so one failed line marks the whole file as incomplete even if later
    // lines succeed.
    if (written < 0)
        m_WriteFailed = true;
}

bool FrameStatsWriter::Close(std::string& error)
{
    if (!m_File)
        return true;
    // Output is buffered, so a full disk may show only when fclose writes the rest. The pointer is
    // cleared even on failure, which keeps the destructor from closing the file again.
    const bool closed = fclose(m_File) == 0;
    m_File = nullptr;
    SetPlayerTimingClock(nullptr);
    if (m_WriteFailed || !closed)
    {
        error = "the frame statistics '" + m_Path + "' could not be written whole";
        return false;
    }
    return true;
}

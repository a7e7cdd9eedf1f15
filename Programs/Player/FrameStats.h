#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The player's per-frame record for measuring a run (--frame-stats): one line a frame with
// the frame's real time, the player loop's stage counters taken on the real clock, the
// managed objects the frame made, and the lines it logged. Headless, the game's time stays
// virtual, so a measured run plays as any other.
class FrameStatsWriter
{
public:
    FrameStatsWriter() = default;
    ~FrameStatsWriter();
    FrameStatsWriter(const FrameStatsWriter&) = delete;
    FrameStatsWriter& operator=(const FrameStatsWriter&) = delete;

    // Before the script runtime starts (allocations can only be counted from its start on).
    // False, with the reason, when the file cannot be written or nothing can be counted.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_File != nullptr; }

    void FrameWillRun();
    void FrameDidRun(int frame);
    // False when a line could not be written.
    bool Close(std::string& error);

private:
    FILE* m_File = nullptr;
    std::string m_Path;
    bool m_WriteFailed = false;
    uint64_t m_Start = 0;
    uint64_t m_Allocations = 0;
    uint64_t m_LogLines = 0;
};

#pragma once
#include "Host/HostApplication.h"
#include "Programs/Player/FrameStats.h"
#include "Programs/Player/InputRecorder.h"
#include "Programs/Player/InputScript.h"
#include "Programs/Player/PlayerOptions.h"

#include <cstdint>
#include <vector>

// What the player program does around each frame the shell runs, in both hosts: moves
// the virtual clock (headless: frame k runs at k/30 s), delivers the input script's
// events for the frame before it runs, captures the frames asked for after they ran,
// and tells the host when the run is to end (the frame limit, or a scripted terminate).
class PlayerFrameDriver : public HostFrameObserver
{
public:
    PlayerFrameDriver(const PlayerOptions& options, const InputScript& script, HostApplicationDelegate& delegate,
                      bool virtualClock);

    void FrameWillRun(int frame) override;
    void FrameDidRun(int frame) override;

    // While recording, the window's events of each frame are delivered after the script's.
    void SetRecorder(InputRecorder* recorder) { m_Recorder = recorder; }
    // Measures each frame, from before its input to before its captures and hashes.
    void SetFrameStats(FrameStatsWriter* stats) { m_Stats = stats; }

    bool ShouldStop() const { return m_Stop; }
    int GetFramesRun() const { return m_FramesRun; }
    // Captures asked for that were not written (failed, or their frame never ran).
    int CountMissingCaptures() const;
    // The physics hashes asked for after frames that did not run.
    int CountMissingHashes() const;

private:
    struct ActiveTouch
    {
        uint64_t id;
        float location[2];
    };

    void Deliver(const InputScriptEvent& event, double timestamp);
    void DeliverTouch(const InputScriptEvent& event, double timestamp);
    void ReportMemory(int frame, bool sceneZeroLoaded) const;

    const PlayerOptions& m_Options;
    const InputScript& m_Script;
    HostApplicationDelegate& m_Delegate;
    InputRecorder* m_Recorder = nullptr;
    FrameStatsWriter* m_Stats = nullptr;
    bool m_VirtualClock;
    bool m_Stop = false;
    int m_FramesRun = 0;
    int m_ReportedLevel = -1;
    int m_MemoryLevel = -1;
    std::vector<bool> m_Captured;
    std::vector<bool> m_Hashed;
    std::vector<ActiveTouch> m_Touches;
};

// The whole program: options, the host, the shell's controller, the run. Answers the
// process's exit status.
// The one wiring list: every subsystem built so far installs its player entries.
void InstallSubsystems();

int RunPlayerProgram(int argc, const char* const* argv);

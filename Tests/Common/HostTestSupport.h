#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Virtual time for the host's stand-ins. The clock only ever moves forward within a test
// program (the engine's time since start-up keeps one origin for the whole program),
// and the run loop is turned as it moves.

// A fresh run loop, and the virtual clock set well past any time seen so far.
void StartVirtualHostTime();
// Moves the clock forward, stopping at each pending call's due time to run what fell
// due then, so that every call runs at its own time.
void AdvanceVirtualHostTime(double seconds);
// Runs what is due now, until nothing more is.
void RunHostLoop();

// A minimal movie file (a file-type box, then a movie box holding a version-0 movie
// header) whose length is duration / timeScale seconds.
std::string MovieFileBytes(uint32_t timeScale, uint32_t duration);

// Records the stand-ins' printed lines while alive.
class HostLineRecorder
{
public:
    HostLineRecorder();
    ~HostLineRecorder();
    HostLineRecorder(const HostLineRecorder&) = delete;
    HostLineRecorder& operator=(const HostLineRecorder&) = delete;
    const std::vector<std::string>& Lines() const;
    bool Contains(const std::string& fragment) const;
};

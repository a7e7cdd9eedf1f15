#pragma once
#include <cstdint>

// Seconds since the first query, from the host's absolute clock (virtual in tests and
// headless runs). The first query answers only the time spent inside it.
double GetTimeSinceStartup();

// The rule behind GetTimeSinceStartup, for tests that need a fresh origin.
class StartupClock
{
public:
    double Seconds();

private:
    uint64_t m_Origin = 0;
    double m_Factor = 0.0;
    bool m_Started = false;
};

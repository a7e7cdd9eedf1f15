#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Host/HostClock.h"

double StartupClock::Seconds()
{
    if (!m_Started)
    {
        m_Started = true;
        m_Origin = HostAbsoluteTime();
        HostTimebase timebase;
        if (HostGetTimebase(timebase) && timebase.denominator != 0)
            m_Factor = double(timebase.numerator) * 1e-9 / double(timebase.denominator);
    }
    // Signed: a clock source replaced by an earlier-standing one reads as negative time,
    // not as an unsigned wrap-around.
    return double(int64_t(HostAbsoluteTime() - m_Origin)) * m_Factor;
}

double GetTimeSinceStartup()
{
    static StartupClock s_Clock;
    return s_Clock.Seconds();
}

/*
 * Answers a position from a set fix or, failing that, from TOLVU_LOCATION, and reports it to the
 * delegates of updating managers. Reports go through the run loop: StartUpdatingLocation schedules
 * the first, and HostSetLocationFix has the managers schedule another if the position moved far
 * enough. m_PendingReport holds the one scheduled call, so that stopping or destroying a manager
 * cancels it before its captured pointer dangles.
 */
#include "Host/HostLocation.h"
#include "Host/HostRunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<HostLocationFix> g_Fix;
std::atomic<bool> g_Enabled{true};
std::vector<HostLocationManager*> g_Managers;

// "latitude,longitude[,altitude[,accuracy]]"; anything else, or a value out of range,
// counts as no position.
bool ParseLocation(const char* text, HostLocationFix& fix)
{
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    int count = 0;
    const char* p = text;
    while (count < 4)
    {
        // Each round reads one number, then needs a comma or the end. "64.1,-21.9" stops after
        // two, leaving altitude and accuracy 0; "64.1," fails because no number follows the comma.
        char* end;
        values[count] = strtod(p, &end);
        if (end == p || !std::isfinite(values[count]))
            return false;
        ++count;
        p = end;
        if (*p == '\0')
            break;
        if (*p != ',')
            return false;
        ++p;
    }
    if (*p != '\0' || count < 2 || std::fabs(values[0]) > 90.0 || std::fabs(values[1]) > 180.0 || values[3] < 0.0)
        return false;
    fix = HostLocationFix();
    fix.latitude = values[0];
    fix.longitude = values[1];
    fix.altitude = values[2];
    fix.horizontalAccuracy = fix.verticalAccuracy = values[3];
    return true;
}

double WallClockSeconds()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
}

double HostLocationDistance(const HostLocationFix& a, const HostLocationFix& b)
{
    const double kEarthRadius = 6371000.0;
    const double kRadians = M_PI / 180.0;
    const double dLatitude = (b.latitude - a.latitude) * kRadians;
    const double dLongitude = (b.longitude - a.longitude) * kRadians;
    // The haversine formula on a sphere: one degree of latitude comes to about 111.2 km.
    const double h = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
                     std::cos(a.latitude * kRadians) * std::cos(b.latitude * kRadians) * std::sin(dLongitude / 2) *
                         std::sin(dLongitude / 2);
    // The min keeps rounding from pushing the argument above 1, where asin gives NaN.
    return 2.0 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

bool HostGetLocationFix(HostLocationFix& fix)
{
    if (g_Fix)
    {
        fix = *g_Fix;
        return true;
    }
    const char* configured = getenv("TOLVU_LOCATION");
    return configured && ParseLocation(configured, fix);
}

void HostSetLocationFix(const HostLocationFix* fix)
{
    if (fix)
        g_Fix = std::make_unique<HostLocationFix>(*fix);
    else
        g_Fix.reset();
    const std::vector<HostLocationManager*> managers = g_Managers;
    for (HostLocationManager* manager : managers)
        manager->PositionChanged();
}

void HostSetLocationServicesEnabled(bool enabled)
{
    g_Enabled.store(enabled);
}

bool HostLocationManager::LocationServicesEnabled()
{
    return g_Enabled.load();
}

HostLocationManager::HostLocationManager()
{
    g_Managers.push_back(this);
}

HostLocationManager::~HostLocationManager()
{
    StopUpdatingLocation();
    g_Managers.erase(std::remove(g_Managers.begin(), g_Managers.end(), this), g_Managers.end());
}

void HostLocationManager::StartUpdatingLocation()
{
    // A restart drops the pending call and forgets the last report, so the next one carries no
    // previous fix.
    StopUpdatingLocation();
    m_Updating = true;
    m_PendingReport = HostRunLoopPerform(0.0, [this] {
        m_PendingReport = 0;
        Report();
    });
}

void HostLocationManager::StopUpdatingLocation()
{
    if (m_PendingReport)
        HostRunLoopCancel(m_PendingReport);
    m_PendingReport = 0;
    m_Updating = false;
    m_HasReported = false;
}

void HostLocationManager::PositionChanged()
{
    // Before the first report, or while one is pending, nothing need be scheduled: Report reads
    // the position when it runs and so picks up the newest.
    if (!m_Updating || !m_HasReported || m_PendingReport)
        return;
    HostLocationFix fix;
    if (!HostGetLocationFix(fix))
        return;  // the position went away: the last fix stands
    // Measured from the last reported fix, so small moves add up: with a filter of 10, two steps
    // of 6 in one direction report at the second. A negative filter lets every change through.
    if (m_DistanceFilter >= 0.0 && HostLocationDistance(m_Reported, fix) < m_DistanceFilter)
        return;
    m_PendingReport = HostRunLoopPerform(0.0, [this] {
        m_PendingReport = 0;
        Report();
    });
}

void HostLocationManager::Report()
{
    if (!m_Updating)
        return;
    HostLocationFix fix;
    const bool enabled = LocationServicesEnabled();
    if (!enabled || !HostGetLocationFix(fix))
    {
        // Stopped before the delegate is told, so that the delegate may start again from within
        // the call.
        StopUpdatingLocation();
        if (m_Delegate)
            m_Delegate->LocationDidFail(enabled ? kHostLocationUnknown : kHostLocationDenied);
        return;
    }
    if (fix.timestamp == 0.0)
        fix.timestamp = WallClockSeconds();
    const bool hadPrevious = m_HasReported;
    // Copied before m_Reported is overwritten; the delegate's pointer to this local is valid only
    // during the call.
    const HostLocationFix previous = m_Reported;
    m_Reported = fix;
    m_HasReported = true;
    if (m_Delegate)
        m_Delegate->LocationDidUpdate(fix, hadPrevious ? &previous : nullptr);
}

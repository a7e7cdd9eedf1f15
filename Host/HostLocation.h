#pragma once
#include <string>

// The location service standing in for the phone's. This host has no receiver, so its
// position is configured: by HostSetLocationFix (tests, input scripts) or the variable
// TOLVU_LOCATION ("latitude,longitude[,altitude[,accuracy]]", degrees and metres).
// Without either it reports that the location is unknown, as a phone without a fix
// does, and stops; it never makes a position up.

struct HostLocationFix
{
    double latitude = 0.0, longitude = 0.0, altitude = 0.0;
    double horizontalAccuracy = 0.0, verticalAccuracy = 0.0;  // metres
    double timestamp = 0.0;  // seconds since 1970; 0 stamps the fix when it is reported
};

enum HostLocationError
{
    kHostLocationUnknown = 0,  // no position to be had
    kHostLocationDenied = 1    // location services are switched off
};

class HostLocationDelegate
{
public:
    virtual ~HostLocationDelegate() {}
    // previous is null for the first fix since the updates started.
    virtual void LocationDidUpdate(const HostLocationFix& fix, const HostLocationFix* previous) = 0;
    // The updates have stopped.
    virtual void LocationDidFail(HostLocationError error) = 0;
};

// Reports arrive on the run loop (HostRunLoop.h): the first fix, or the failure, on the
// turn after the start, then a new fix each time the configured position moves by at
// least the distance filter (every move when the filter is negative).
class HostLocationManager
{
public:
    HostLocationManager();
    ~HostLocationManager();
    HostLocationManager(const HostLocationManager&) = delete;
    HostLocationManager& operator=(const HostLocationManager&) = delete;

    void SetDelegate(HostLocationDelegate* delegate) { m_Delegate = delegate; }
    void SetDesiredAccuracy(double metres) { m_DesiredAccuracy = metres; }
    double GetDesiredAccuracy() const { return m_DesiredAccuracy; }
    void SetDistanceFilter(double metres) { m_DistanceFilter = metres; }
    double GetDistanceFilter() const { return m_DistanceFilter; }

    // Starting while updating starts over: the current fix is reported again.
    void StartUpdatingLocation();
    void StopUpdatingLocation();
    bool IsUpdating() const { return m_Updating; }

    // Whether the user allows location services: true unless switched off.
    static bool LocationServicesEnabled();

private:
    friend void HostSetLocationFix(const HostLocationFix* fix);
    void Report();
    void PositionChanged();

    HostLocationDelegate* m_Delegate = nullptr;
    double m_DesiredAccuracy = 0.0;
    double m_DistanceFilter = 0.0;
    bool m_Updating = false;
    bool m_HasReported = false;
    HostLocationFix m_Reported;
    unsigned long long m_PendingReport = 0;
};

// The configured position; null forgets it (TOLVU_LOCATION then applies again). A
// change is passed to every manager that is updating.
void HostSetLocationFix(const HostLocationFix* fix);
bool HostGetLocationFix(HostLocationFix& fix);
// Switches the user's location services setting.
void HostSetLocationServicesEnabled(bool enabled);

// The great-circle distance between two fixes, in metres.
double HostLocationDistance(const HostLocationFix& a, const HostLocationFix& b);

#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class HostLocationManager;

// The location service (its last fix and its status) and the internet reachability
// query, for the scripts' device settings. Main thread only; fixes arrive through the
// host's location manager on the run loop.

enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceInitializing = 1,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3
};

enum NetworkReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2
};

// The record scripts receive; the managed LocationInfo value type has this layout.
struct LocationInfo
{
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
    double timestamp;  // seconds since 1970
};
static_assert(sizeof(LocationInfo) == 32 && offsetof(LocationInfo, timestamp) == 24,
              "the managed LocationInfo type has this layout");

// The phone's one-kilometre accuracy, the default wish until a script asks for another.
const float kLocationAccuracyKilometer = 1000.0f;

class LocationService
{
public:
    LocationService();
    ~LocationService();
    LocationService(const LocationService&) = delete;
    LocationService& operator=(const LocationService&) = delete;

    // Keeps both settings; unless running, applies them and starts the updates
    // (initialising). While running the new settings wait for the next start.
    void StartUpdates(float desiredAccuracy, float distanceFilter);
    // Only a running service stops; in any other state nothing happens.
    void StopUpdates();
    int GetStatus() const { return m_Status; }
    bool IsEnabledByUser();
    // All zero before the first fix; kept through failures.
    const LocationInfo& GetLastLocation() const { return m_LastLocation; }
    float GetDesiredAccuracy() const { return m_DesiredAccuracy; }
    float GetDistanceFilter() const { return m_DistanceFilter; }

private:
    class Delegate;
    HostLocationManager& GetManager();

    std::unique_ptr<Delegate> m_Delegate;
    std::unique_ptr<HostLocationManager> m_Manager;
    int m_Status = kLocationServiceStopped;
    float m_DesiredAccuracy = kLocationAccuracyKilometer;
    float m_DistanceFilter = 500.0f;
    LocationInfo m_LastLocation = {};
};

LocationService& GetLocationService();

void StartLocationServiceUpdates(float desiredAccuracy, float distanceFilter);
void StopLocationServiceUpdates();
int GetLocationServiceStatus();
bool IsLocationServiceEnabledByUser();
LocationInfo GetLastLocation();

// The reachability of the internet from the phone's flags: reachable (0x2) and either
// through the carrier (0x40000) or needing no connection first (0x4) gives carrier (1)
// or local network (2); anything else is not reachable.
int InternetReachabilityFromFlags(uint32_t flags);
// Asked of the host anew at each call; not reachable when it cannot tell.
int GetInternetReachability();

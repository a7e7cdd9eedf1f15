/*
 * Turns the host's location reports into a status and a last known fix, and turns network flags
 * into a reachability value. The free functions forward to one LocationService, created on first
 * use. StartUpdates sets the status to initialising, the delegate's reports then move it to
 * running or failed, and StopUpdates takes a running service to stopped.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneLocation.h"
#include "Host/HostLocation.h"
#include "Host/HostNetwork.h"

class LocationService::Delegate : public HostLocationDelegate
{
public:
    explicit Delegate(LocationService& service) : m_Service(service) {}

    void LocationDidUpdate(const HostLocationFix& fix, const HostLocationFix* previous) override
    {
        // Each fix sets the status to running, so a fix that arrives after a failure also ends the
        // failed state.
        m_Service.m_Status = kLocationServiceRunning;
        LocationInfo& info = m_Service.m_LastLocation;
        // A float near 180 degrees has steps of about 0.000015 degree, under two metres on the
        // ground. The timestamp stays a double because a float would round present-day seconds to
        // steps of 128.
        info.latitude = float(fix.latitude);
        info.longitude = float(fix.longitude);
        info.altitude = float(fix.altitude);
        info.horizontalAccuracy = float(fix.horizontalAccuracy);
        info.verticalAccuracy = float(fix.verticalAccuracy);
        info.timestamp = fix.timestamp;
    }

    void LocationDidFail(HostLocationError error) override { m_Service.m_Status = kLocationServiceFailed; }

private:
    LocationService& m_Service;
};

LocationService::LocationService() = default;

LocationService::~LocationService()
{
    // The manager goes first: it must not report to a delegate already gone.
    m_Manager.reset();
}

HostLocationManager& LocationService::GetManager()
{
    // The delegate and the manager are created together, so testing the manager covers both. The
    // manager gets a plain pointer; m_Delegate keeps the ownership.
    if (!m_Manager)
    {
        m_Delegate = std::make_unique<Delegate>(*this);
        m_Manager = std::make_unique<HostLocationManager>();
        m_Manager->SetDelegate(m_Delegate.get());
    }
    return *m_Manager;
}

void LocationService::StartUpdates(float desiredAccuracy, float distanceFilter)
{
    m_DesiredAccuracy = desiredAccuracy;
    m_DistanceFilter = distanceFilter;
    // A service that is initialising or failed goes on from here, so another call restarts it with
    // the new settings.
    if (m_Status == kLocationServiceRunning)
        return;
    HostLocationManager& manager = GetManager();
    manager.SetDesiredAccuracy(double(m_DesiredAccuracy));
    manager.SetDistanceFilter(double(m_DistanceFilter));
    manager.StartUpdatingLocation();
    m_Status = kLocationServiceInitializing;
}

void LocationService::StopUpdates()
{
    if (m_Status != kLocationServiceRunning)
        return;
    GetManager().StopUpdatingLocation();
    m_Status = kLocationServiceStopped;
}

bool LocationService::IsEnabledByUser()
{
    GetManager();
    return HostLocationManager::LocationServicesEnabled();
}

LocationService& GetLocationService()
{
    // Lives to exit, as the phone's manager and delegate did.
    static LocationService* s_Service = new LocationService();
    return *s_Service;
}

void StartLocationServiceUpdates(float desiredAccuracy, float distanceFilter)
{
    GetLocationService().StartUpdates(desiredAccuracy, distanceFilter);
}

void StopLocationServiceUpdates() { GetLocationService().StopUpdates(); }
int GetLocationServiceStatus() { return GetLocationService().GetStatus(); }
bool IsLocationServiceEnabledByUser() { return GetLocationService().IsEnabledByUser(); }
LocationInfo GetLastLocation() { return GetLocationService().GetLastLocation(); }

int InternetReachabilityFromFlags(uint32_t flags)
{
    const bool reachable = flags & kHostReachabilityReachable;
    const bool connectionRequired = flags & kHostReachabilityConnectionRequired;
    const bool carrier = flags & kHostReachabilityIsCarrierNetwork;
    // For example, 0x2 gives the local network, 0x6 gives not reachable, and 0x40006 gives the
    // carrier, whose flag outweighs the connection requirement.
    if (!reachable || !(carrier || !connectionRequired))
        return kNotReachable;
    return carrier ? kReachableViaCarrierDataNetwork : kReachableViaLocalAreaNetwork;
}

int GetInternetReachability()
{
    uint32_t flags;
    // The flags have no initial value, so they may be read only after the query has succeeded.
    if (!HostGetInternetReachabilityFlags(flags))
        return kNotReachable;
    return InternetReachabilityFromFlags(flags);
}

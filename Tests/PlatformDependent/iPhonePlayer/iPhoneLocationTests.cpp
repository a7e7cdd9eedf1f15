/*
 * Feeds made-up positions to a simulated host and checks how LocationService turns them into a
 * status and a last location, and how network flags or interfaces become a reachability value.
 * Starting only makes a request: the service is initialising until RunHostLoop delivers a fix or a
 * failure. Stopping has an effect only while it is running. The position, the location switch and
 * the interface list belong to the host and outlive a service, so tests that change them restore
 * them.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneLocation.h"
#include "Host/HostLocation.h"
#include "Host/HostNetwork.h"
#include "Host/HostRunLoop.h"
#include "Common/HostTestSupport.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
// The fixed values are exact in float, so the tests can compare them for equality. The timestamp
// is not: floats of that size are 128 apart and would lose the quarter second, so it has to stay a
// double.
HostLocationFix Fix(double latitude, double longitude)
{
    HostLocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.altitude = 35.5;
    fix.horizontalAccuracy = 65.0;
    fix.verticalAccuracy = 12.0;
    fix.timestamp = 1286000000.25;
    return fix;
}

// Each test starts with a position available and a fresh, stopped service. Tests that need a
// failure take the position away or switch location off.
class LocationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartVirtualHostTime();
        const HostLocationFix fix = Fix(59.9127, 10.7461);
        HostSetLocationFix(&fix);
    }
    void TearDown() override
    {
        HostSetLocationFix(nullptr);
        // One test switches this off; left off, it would make the service fail in later tests.
        HostSetLocationServicesEnabled(true);
        HostRunLoopReset();
    }
    // Declared before the service, so it is in effect when the service is built and is undone only
    // after the service is gone.
    ScopedEnvironment location{"TOLVU_LOCATION", nullptr};
    LocationService service;
};

void ExpectZero(const LocationInfo& info)
{
    EXPECT_EQ(info.latitude, 0.0f);
    EXPECT_EQ(info.longitude, 0.0f);
    EXPECT_EQ(info.altitude, 0.0f);
    EXPECT_EQ(info.horizontalAccuracy, 0.0f);
    EXPECT_EQ(info.verticalAccuracy, 0.0f);
    EXPECT_EQ(info.timestamp, 0.0);
}
}

TEST_F(LocationTest, StartInitialisesTheFirstFixRunsAndStopStops)
{
    EXPECT_EQ(service.GetStatus(), kLocationServiceStopped);
    ExpectZero(service.GetLastLocation());
    // The defaults before any start: an accuracy of one kilometre and a distance filter of 500.
    EXPECT_EQ(service.GetDesiredAccuracy(), kLocationAccuracyKilometer);
    EXPECT_EQ(service.GetDistanceFilter(), 500.0f);

    // The first argument is the desired accuracy, the second the distance filter, both in metres.
    service.StartUpdates(10.0f, 5.0f);
    EXPECT_EQ(service.GetStatus(), kLocationServiceInitializing);
    ExpectZero(service.GetLastLocation());
    RunHostLoop();
    EXPECT_EQ(service.GetStatus(), kLocationServiceRunning);
    const LocationInfo& info = service.GetLastLocation();
    // The host's double is narrowed to float, so the expected value is a float literal as well.
    EXPECT_EQ(info.latitude, 59.9127f);
    EXPECT_EQ(info.longitude, 10.7461f);
    EXPECT_EQ(info.altitude, 35.5f);
    EXPECT_EQ(info.horizontalAccuracy, 65.0f);
    EXPECT_EQ(info.verticalAccuracy, 12.0f);
    EXPECT_EQ(info.timestamp, 1286000000.25);

    // Moving past the distance filter the script asked for brings a new fix.
    const HostLocationFix moved = Fix(59.9128, 10.7461);  // about 11 m
    HostSetLocationFix(&moved);
    RunHostLoop();
    EXPECT_EQ(service.GetLastLocation().latitude, 59.9128f);

    service.StopUpdates();
    EXPECT_EQ(service.GetStatus(), kLocationServiceStopped);
    const HostLocationFix away = Fix(10.0, 10.0);
    HostSetLocationFix(&away);
    RunHostLoop();
    EXPECT_EQ(service.GetLastLocation().latitude, 59.9128f);  // no longer updated, still kept
}

TEST_F(LocationTest, StopWhileInitialisingLeavesTheUpdatesRunning)
{
    service.StartUpdates(100.0f, 50.0f);
    // A stop before the first fix is ignored, not remembered, so the service still reaches running
    // at the next pump.
    service.StopUpdates();
    EXPECT_EQ(service.GetStatus(), kLocationServiceInitializing);
    RunHostLoop();
    EXPECT_EQ(service.GetStatus(), kLocationServiceRunning);
}

TEST_F(LocationTest, AFailureKeepsTheLastFixAndLastsUntilTheNextStart)
{
    service.StartUpdates(10.0f, 5.0f);
    RunHostLoop();
    HostSetLocationFix(nullptr);
    // The service is running here, so this stop works and the next start is a real one that has to
    // look for a position again.
    service.StopUpdates();
    service.StartUpdates(10.0f, 5.0f);  // no position to be had any more
    RunHostLoop();
    EXPECT_EQ(service.GetStatus(), kLocationServiceFailed);
    EXPECT_EQ(service.GetLastLocation().latitude, 59.9127f);
    service.StopUpdates();  // only a running service stops
    EXPECT_EQ(service.GetStatus(), kLocationServiceFailed);

    const HostLocationFix back = Fix(1.0, 2.0);
    // A position is available again, but a failed service does not recover by itself; only a new
    // start leaves the failed state.
    HostSetLocationFix(&back);
    RunHostLoop();
    EXPECT_EQ(service.GetStatus(), kLocationServiceFailed);
    service.StartUpdates(10.0f, 5.0f);
    EXPECT_EQ(service.GetStatus(), kLocationServiceInitializing);
    RunHostLoop();
    EXPECT_EQ(service.GetStatus(), kLocationServiceRunning);
    EXPECT_EQ(service.GetLastLocation().latitude, 1.0f);
}

TEST_F(LocationTest, StartingWhileRunningOnlyKeepsTheNewSettings)
{
    service.StartUpdates(10.0f, 5.0f);
    RunHostLoop();
    // The new values can be read back but do not reach the updates under way. With a filter of
    // 1000 m the 11 m move below would be dropped.
    service.StartUpdates(3000.0f, 1000.0f);
    EXPECT_EQ(service.GetStatus(), kLocationServiceRunning);
    EXPECT_EQ(service.GetDesiredAccuracy(), 3000.0f);
    EXPECT_EQ(service.GetDistanceFilter(), 1000.0f);
    // Still filtering by 5 m: an 11 m move is reported.
    const HostLocationFix moved = Fix(59.9128, 10.7461);
    HostSetLocationFix(&moved);
    RunHostLoop();
    EXPECT_EQ(service.GetLastLocation().latitude, 59.9128f);
}

TEST_F(LocationTest, SwitchedOffByTheUserTheServiceFails)
{
    EXPECT_TRUE(service.IsEnabledByUser());
    HostSetLocationServicesEnabled(false);
    EXPECT_FALSE(service.IsEnabledByUser());
    // Starting is allowed even when switched off; the failure arrives with the pump. No fix ever
    // came, so the location is still zero.
    service.StartUpdates(10.0f, 5.0f);
    RunHostLoop();
    EXPECT_EQ(service.GetStatus(), kLocationServiceFailed);
    ExpectZero(service.GetLastLocation());
}

TEST(InternetReachability, FromThePhonesFlags)
{
    const uint32_t R = kHostReachabilityReachable, C = kHostReachabilityConnectionRequired,
                   W = kHostReachabilityIsCarrierNetwork;
    struct Case
    {
        uint32_t flags;
        int reachability;
    };
    // Reachable is required first: C or W alone gives not reachable. With R set, the carrier flag
    // decides next and outweighs C, so R | W | C is the carrier network. Without W, C turns R into
    // not reachable.
    const Case cases[] = {
        {0, kNotReachable},
        {C, kNotReachable},
        {W, kNotReachable},
        {R | C, kNotReachable},  // a connection must be made first, and not by the carrier
        {R, kReachableViaLocalAreaNetwork},
        {R | W, kReachableViaCarrierDataNetwork},
        {R | W | C, kReachableViaCarrierDataNetwork},
        {R | 0x10000, kReachableViaLocalAreaNetwork},  // flags it does not read
    };
    for (const Case& c : cases)
        EXPECT_EQ(InternetReachabilityFromFlags(c.flags), c.reachability) << std::hex << c.flags;
}

TEST(InternetReachability, AnsweredFromTheHostsInterfacesAtEachCall)
{
    // Builds an interface that is up, running and routable. Only "lo" is marked as loopback, and
    // that must not count as a connection.
    auto Up = [](const char* name) {
        HostNetworkInterface i;
        i.name = name;
        i.up = i.running = i.routableAddress = true;
        i.loopback = std::string(name) == "lo";
        return i;
    };
    const std::vector<HostNetworkInterface> none = {Up("lo")};
    const std::vector<HostNetworkInterface> carrier = {Up("lo"), Up("wwan0")};
    // With both kinds of interface up, the local network is preferred to the carrier.
    const std::vector<HostNetworkInterface> wifi = {Up("lo"), Up("wlan0"), Up("wwan0")};
    HostOverrideNetworkInterfaces(&none);
    EXPECT_EQ(GetInternetReachability(), kNotReachable);
    HostOverrideNetworkInterfaces(&carrier);
    EXPECT_EQ(GetInternetReachability(), kReachableViaCarrierDataNetwork);
    HostOverrideNetworkInterfaces(&wifi);
    EXPECT_EQ(GetInternetReachability(), kReachableViaLocalAreaNetwork);
    // Ends the override before the lists it was given go out of scope.
    HostOverrideNetworkInterfaces(nullptr);
    // This comes from the machine running the test, so any of the three answers is accepted.
    const int real = GetInternetReachability();
    EXPECT_TRUE(real == kNotReachable || real == kReachableViaCarrierDataNetwork ||
                real == kReachableViaLocalAreaNetwork);
}

// Goes through the free functions, which share one service. Its state outlives the test, so the
// test stops it at the end.
TEST(LocationServiceOfThePlayer, OneServiceForTheWholePlayer)
{
    StartVirtualHostTime();
    EXPECT_EQ(&GetLocationService(), &GetLocationService());
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceStopped);
    // Negative latitude, so a lost sign would show.
    const HostLocationFix fix = Fix(-33.86, 151.21);
    HostSetLocationFix(&fix);
    StartLocationServiceUpdates(kLocationAccuracyKilometer, 500.0f);
    RunHostLoop();
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceRunning);
    EXPECT_EQ(GetLastLocation().latitude, -33.86f);
    EXPECT_TRUE(IsLocationServiceEnabledByUser());
    // The service is running at this point, so the stop takes effect and leaves the shared service
    // stopped.
    StopLocationServiceUpdates();
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceStopped);
    HostSetLocationFix(nullptr);
    HostRunLoopReset();
}

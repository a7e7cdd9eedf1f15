/*
 * Checks the location service and the network reachability of the host. The location tests set a
 * position through HostSetLocationFix or TOLVU_LOCATION, run the loop and read what the manager
 * told its delegate; nothing reaches the delegate before the loop runs. The network tests feed
 * made-up interface lists to the flag computation, directly and through an override, then query
 * the real system once. Position, service switch and interface override are process-wide, so they
 * must be put back for the tests that follow.
 */
#include "Host/HostLocation.h"
#include "Host/HostNetwork.h"
#include "Host/HostRunLoop.h"
#include "Common/HostTestSupport.h"
#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Logs each report as a short word. "first" means the manager passed no previous fix, "update"
// that it did.
struct RecordingDelegate : HostLocationDelegate
{
    std::vector<std::string> events;
    HostLocationFix last;
    void LocationDidUpdate(const HostLocationFix& fix, const HostLocationFix* previous) override
    {
        last = fix;
        // Latitude in thousandths of a degree, cut to an integer: 60.01 is logged as 60010, which
        // tells it from 60.0 and 60.001.
        events.push_back(std::string(previous ? "update" : "first") + " " + std::to_string(int(fix.latitude * 1000)));
    }
    void LocationDidFail(HostLocationError error) override
    {
        events.push_back(error == kHostLocationDenied ? "denied" : "unknown");
    }
};

// Fills the fields besides the coordinates with fixed values, so that finding altitude 12 and the
// same timestamp at the delegate shows the whole fix was handed on.
HostLocationFix Fix(double latitude, double longitude)
{
    HostLocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.altitude = 12.0;
    fix.horizontalAccuracy = 65.0;
    fix.verticalAccuracy = 10.0;
    fix.timestamp = 1.3e9;
    return fix;
}

class HostLocationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartVirtualHostTime();
        manager.SetDelegate(&delegate);
    }
    void TearDown() override
    {
        // Both settings outlive the fixture; left as they are, a position or a disabled service
        // would leak into the next test.
        HostSetLocationFix(nullptr);
        HostSetLocationServicesEnabled(true);
        HostRunLoopReset();
    }
    // Clears the variable for the length of the test, so a position configured on the developer's
    // machine cannot turn the expected "unknown" into a fix.
    ScopedEnvironment location{"TOLVU_LOCATION", nullptr};
    // Declared before the manager, so it is destroyed after it and the manager's pointer to it
    // holds to the end.
    RecordingDelegate delegate;
    HostLocationManager manager;
};
}

TEST_F(HostLocationTest, WithoutAPositionTheServiceSaysSoAndStops)
{
    manager.StartUpdatingLocation();
    // The lack of a position is found on the run loop, so the manager still counts as updating
    // here.
    EXPECT_TRUE(manager.IsUpdating());
    RunHostLoop();
    EXPECT_EQ(delegate.events, std::vector<std::string>{"unknown"});
    EXPECT_FALSE(manager.IsUpdating());
    // A position arriving later reaches no one: the updates have stopped.
    const HostLocationFix fix = Fix(1.0, 2.0);
    HostSetLocationFix(&fix);
    RunHostLoop();
    EXPECT_EQ(delegate.events.size(), 1u);

    // The position set above is still there: a disabled service answers "denied" even when a fix
    // could be given.
    HostSetLocationServicesEnabled(false);
    EXPECT_FALSE(HostLocationManager::LocationServicesEnabled());
    manager.StartUpdatingLocation();
    RunHostLoop();
    EXPECT_EQ(delegate.events.back(), "denied");
}

TEST_F(HostLocationTest, FixesArriveWhenStartedAndWhenThePositionMovesPastTheFilter)
{
    const HostLocationFix home = Fix(60.0, 10.0);
    HostSetLocationFix(&home);
    // In metres. The move of about 111 m below is held back, the one of about 1.1 km gets through.
    manager.SetDistanceFilter(500.0);
    manager.StartUpdatingLocation();
    EXPECT_TRUE(delegate.events.empty());
    RunHostLoop();
    EXPECT_EQ(delegate.events, std::vector<std::string>{"first 60000"});
    EXPECT_EQ(delegate.last.altitude, 12.0);
    EXPECT_EQ(delegate.last.timestamp, 1.3e9);

    const HostLocationFix near = Fix(60.001, 10.0);  // about 111 m away
    HostSetLocationFix(&near);
    RunHostLoop();
    EXPECT_EQ(delegate.events.size(), 1u);
    const HostLocationFix far = Fix(60.01, 10.0);  // about 1.1 km away
    HostSetLocationFix(&far);
    RunHostLoop();
    EXPECT_EQ(delegate.events.back(), "update 60010");

    manager.StopUpdatingLocation();
    // Back home is again about 1.1 km, past the filter, so it is the stop that keeps the count at
    // 2.
    HostSetLocationFix(&home);
    RunHostLoop();
    EXPECT_EQ(delegate.events.size(), 2u);
}

TEST_F(HostLocationTest, ThePositionMayComeFromTheEnvironment)
{
    struct Case
    {
        const char* text;
        bool valid;
        double latitude, longitude, altitude, accuracy;
    };
    // The text is latitude, longitude and optionally altitude and accuracy; the two left out read
    // as 0. A latitude above 90, a negative accuracy, another separator or a trailing comma
    // refuses the whole text.
    const Case cases[] = {
        {"59.91,10.75", true, 59.91, 10.75, 0.0, 0.0},
        {"-33.5,151.2,40,25", true, -33.5, 151.2, 40.0, 25.0},
        {"91,0", false, 0, 0, 0, 0},
        {"1,2,3,-4", false, 0, 0, 0, 0},
        {"1;2", false, 0, 0, 0, 0},
        {"1,2,", false, 0, 0, 0, 0},
        {"north", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Ends with each pass, so one case's text is gone before the next is set.
        ScopedEnvironment configured("TOLVU_LOCATION", c.text);
        HostLocationFix fix;
        ASSERT_EQ(HostGetLocationFix(fix), c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(fix.latitude, c.latitude);
        EXPECT_EQ(fix.longitude, c.longitude);
        EXPECT_EQ(fix.altitude, c.altitude);
        EXPECT_EQ(fix.horizontalAccuracy, c.accuracy);
    }
    ScopedEnvironment configured("TOLVU_LOCATION", "1,2");
    const HostLocationFix set = Fix(5.0, 6.0);
    HostSetLocationFix(&set);  // a set position wins over the environment
    HostLocationFix fix;
    ASSERT_TRUE(HostGetLocationFix(fix));
    EXPECT_EQ(fix.latitude, 5.0);
}

TEST(HostLocationDistance, GreatCircleMetres)
{
    // One degree along the equator, on a sphere of radius 6371 km: 6371000 * pi / 180 is about
    // 111195 m. The next line takes a hundredth of a degree along a meridian.
    EXPECT_NEAR(HostLocationDistance(Fix(0, 0), Fix(0, 1)), 111195.0, 1.0);
    EXPECT_NEAR(HostLocationDistance(Fix(60, 10), Fix(60.01, 10)), 1112.0, 1.0);
    EXPECT_EQ(HostLocationDistance(Fix(45, 45), Fix(45, 45)), 0.0);
}

// An interface counts when it is up, running, not loopback and has a routable address. The
// loopback entry meets all the other conditions, and wifiNotRunning and linkLocal each fail just
// one, so those conditions are tested separately.
TEST(HostNetwork, ReachabilityFollowsTheInterfacesThatCanReachBeyondTheLink)
{
    auto Interface = [](const char* name, bool up, bool running, bool loopback, bool routable) {
        HostNetworkInterface i;
        i.name = name;
        i.up = up;
        i.running = running;
        i.loopback = loopback;
        i.routableAddress = routable;
        return i;
    };
    const HostNetworkInterface lo = Interface("lo", true, true, true, true);
    const HostNetworkInterface wifi = Interface("wlan0", true, true, false, true);
    const HostNetworkInterface cable = Interface("enp3s0", true, true, false, true);
    // Differs from wifi in its name alone; the name is what adds the carrier flag.
    const HostNetworkInterface carrier = Interface("wwan0", true, true, false, true);
    const HostNetworkInterface wifiDown = Interface("wlan0", false, false, false, true);
    const HostNetworkInterface wifiNotRunning = Interface("wlan0", true, false, false, true);
    const HostNetworkInterface linkLocal = Interface("eth0", true, true, false, false);
    const uint32_t R = kHostReachabilityReachable, W = kHostReachabilityIsCarrierNetwork;
    struct Case
    {
        std::vector<HostNetworkInterface> interfaces;
        uint32_t flags;
    };
    const Case cases[] = {
        {{}, 0},
        {{lo}, 0},
        {{lo, wifiDown}, 0},
        {{lo, wifiNotRunning}, 0},
        {{lo, linkLocal}, 0},
        {{lo, carrier}, R | W},
        {{lo, wifi}, R},
        {{lo, cable}, R},
        {{carrier, wifi}, R},  // the local network is preferred
        {{carrier, wifiDown}, R | W},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HostReachabilityFlagsForInterfaces(c.interfaces), c.flags);
        HostOverrideNetworkInterfaces(&c.interfaces);
        // Starts with all bits set, so a call that returns true without writing the flags fails
        // the comparison.
        uint32_t flags = 0xFFFFFFFFu;
        ASSERT_TRUE(HostGetInternetReachabilityFlags(flags));
        EXPECT_EQ(flags, c.flags);
    }
    // The override was given the address of a list in cases, so it is taken back before that array
    // goes away.
    HostOverrideNetworkInterfaces(nullptr);
    for (const char* name : {"wwan0", "wwp0s20f0u6", "ppp0", "rmnet_data0", "ccmni1"})
        EXPECT_TRUE(HostIsCarrierInterfaceName(name)) << name;
    for (const char* name : {"wlan0", "eth0", "enp3s0", "lo", "docker0"})
        EXPECT_FALSE(HostIsCarrierInterfaceName(name)) << name;
}

// What a machine has is not known here, so the loopback entry is checked if it is listed, and the
// flags need only be readable, whatever their value.
TEST(HostNetwork, TheSystemsInterfacesAreListed)
{
    std::vector<HostNetworkInterface> interfaces;
    ASSERT_TRUE(HostListNetworkInterfaces(interfaces));
    for (const HostNetworkInterface& i : interfaces)
    {
        if (i.name == "lo")
        {
            EXPECT_TRUE(i.loopback);
        }
    }
    uint32_t flags;
    EXPECT_TRUE(HostGetInternetReachabilityFlags(flags));
}

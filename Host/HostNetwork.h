#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Network reachability, answered from the host's network interfaces.

struct HostNetworkInterface
{
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    // An IPv4 or IPv6 address that can reach beyond the link (not 169.254.x.x or fe80::).
    bool routableAddress = false;
};

// The interfaces of the host (or those a test put in their place). False when the
// system could not list them.
bool HostListNetworkInterfaces(std::vector<HostNetworkInterface>& interfaces);
// Replaces the answer of HostListNetworkInterfaces; null returns to the system's.
void HostOverrideNetworkInterfaces(const std::vector<HostNetworkInterface>* interfaces);

// The reachability flags the phone reported, as far as the engine reads them.
enum : uint32_t
{
    kHostReachabilityReachable = 0x2,
    kHostReachabilityConnectionRequired = 0x4,
    kHostReachabilityIsCarrierNetwork = 0x40000
};

// A carrier's data network by the interface's name (wwan*, wwp*, ppp*, rmnet*, ccmni*).
bool HostIsCarrierInterfaceName(const std::string& name);
// The internet (the zero address) is reachable when an interface is up and running,
// not the loopback, and has a routable address; it is reached through the carrier's
// network when every such interface is a carrier's.
uint32_t HostReachabilityFlagsForInterfaces(const std::vector<HostNetworkInterface>& interfaces);
// The flags for the zero address, asked anew at each call; false when the interfaces
// cannot be listed.
bool HostGetInternetReachabilityFlags(uint32_t& flags);

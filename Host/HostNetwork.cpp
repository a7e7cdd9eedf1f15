/*
 * Derives the internet reachability flags from the network interfaces.
 * HostGetInternetReachabilityFlags has them listed, from the override if one is set and otherwise
 * from getifaddrs, and HostReachabilityFlagsForInterfaces reduces the list to flags. Nothing is
 * cached, so each query sees the current interfaces or override.
 */
#include "Host/HostNetwork.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <map>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace
{
std::mutex g_Mutex;
std::unique_ptr<std::vector<HostNetworkInterface>> g_Override;

bool IsRoutable(const sockaddr* address)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
    {
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        return ip != 0 && (ip >> 16) != 0xA9FE;  // 169.254.0.0/16 is link-local
    }
    if (address->sa_family == AF_INET6)
    {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        return !IN6_IS_ADDR_LINKLOCAL(&ip) && !IN6_IS_ADDR_UNSPECIFIED(&ip) && !IN6_IS_ADDR_LOOPBACK(&ip);
    }
    return false;
}
}

bool HostListNetworkInterfaces(std::vector<HostNetworkInterface>& interfaces)
{
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_Override)
        {
            interfaces = *g_Override;
            return true;
        }
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // One entry per address: gather them by interface, in the order first seen.
    std::map<std::string, size_t> index;
    interfaces.clear();
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_name)
            continue;
        auto found = index.find(entry->ifa_name);
        if (found == index.end())
        {
            // The map holds indices, not pointers, because the vector may move its elements as it
            // grows.
            found = index.emplace(entry->ifa_name, interfaces.size()).first;
            interfaces.emplace_back();
            interfaces.back().name = entry->ifa_name;
        }
        HostNetworkInterface& interface = interfaces[found->second];
        interface.up = interface.up || (entry->ifa_flags & IFF_UP);
        interface.running = interface.running || (entry->ifa_flags & IFF_RUNNING);
        interface.loopback = interface.loopback || (entry->ifa_flags & IFF_LOOPBACK);
        // The entries of one interface add up: one with a link-local address leaves the flag as it
        // was, and a later one with a routable address sets it.
        interface.routableAddress = interface.routableAddress || IsRoutable(entry->ifa_addr);
    }
    freeifaddrs(list);
    return true;
}

void HostOverrideNetworkInterfaces(const std::vector<HostNetworkInterface>* interfaces)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // An empty list is an answer too, namely no interfaces and so flags of 0; only null goes back
    // to the system.
    if (interfaces)
        g_Override = std::make_unique<std::vector<HostNetworkInterface>>(*interfaces);
    else
        g_Override.reset();
}

bool HostIsCarrierInterfaceName(const std::string& name)
{
    for (const char* prefix : {"wwan", "wwp", "ppp", "rmnet", "ccmni"})
        if (name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
            return true;
    return false;
}

uint32_t HostReachabilityFlagsForInterfaces(const std::vector<HostNetworkInterface>& interfaces)
{
    bool any = false;
    bool local = false;
    for (const HostNetworkInterface& interface : interfaces)
    {
        if (!interface.up || !interface.running || interface.loopback || !interface.routableAddress)
            continue;
        any = true;
        local = local || !HostIsCarrierInterfaceName(interface.name);
    }
    if (!any)
        return 0;
    // A usable wwan0 alone gives 0x2 | 0x40000 = 0x40002; a usable eth0 beside it sets local and
    // leaves 0x2.
    return kHostReachabilityReachable | (local ? 0u : uint32_t(kHostReachabilityIsCarrierNetwork));
}

bool HostGetInternetReachabilityFlags(uint32_t& flags)
{
    std::vector<HostNetworkInterface> interfaces;
    if (!HostListNetworkInterfaces(interfaces))
        return false;
    flags = HostReachabilityFlagsForInterfaces(interfaces);
    return true;
}

// The relay proxy: carries the traffic of servers that cannot be reached and of the clients
// that cannot reach them (RelayProxy.h). Relay ports come from --relay-ports; without it
// every server is told port 0.
//   tolvu-relay-proxy --listen 127.0.0.1:0 [--relay-ports A-B] [--max-seconds N]
#include "Kits/Network/Servers/RelayProxy.h"

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr const char* kUsage = "tolvu-relay-proxy --listen HOST:PORT [--relay-ports A-B] [--max-seconds N]";
constexpr unsigned kMaxConnections = 256;

bool ParsePortRange(const std::string& text, RelayProxy::Settings& settings)
{
    unsigned first = 0, last = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u-%u%c", &first, &last, &end) != 2 || first == 0 || last < first || last > 65535)
        return false;
    settings.firstRelayPort = uint16_t(first);
    settings.lastRelayPort = uint16_t(last);
    return true;
}
}

int main(int argc, char** argv)
{
    ServerOptions options;
    if (!ParseServerOptions(argc, argv, {{"--relay-ports", 1}}, kUsage, options))
        return 2;
    RelayProxy::Settings settings;
    for (const auto& option : options.extra)
        if (!ParsePortRange(option[1], settings))
        {
            std::fprintf(stderr, "--relay-ports takes a range of ports FIRST-LAST\nusage: %s\n", kUsage);
            return 2;
        }
    RelayProxy proxy(settings);
    RakPeerInterface* peer = nullptr;
    return RunServer(
        options, kMaxConnections, peer, [&](Packet& packet) { proxy.Handle(*peer, packet); },
        [&] { proxy.Update(); });
}

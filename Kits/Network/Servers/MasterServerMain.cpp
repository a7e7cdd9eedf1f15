// tolvu-master-server --listen 127.0.0.1:0 [--password P] [--message TEXT]
//                     [--redirect MASTER FACILITATOR] [--max-seconds N]
#include "Kits/Network/Servers/MasterServer.h"

#include <cstdio>

namespace
{
constexpr const char* kUsage = "tolvu-master-server --listen HOST:PORT [--password P] [--message TEXT] "
                               "[--redirect MASTER FACILITATOR] [--max-seconds N]";
constexpr unsigned kMaxConnections = 256;
}

int main(int argc, char** argv)
{
    // Exit status 2 means a bad command line, whose reason is already on stderr. RunServer
    // supplies the others: 1 when it cannot listen, 0 after a normal stop.
    ServerOptions options;
    if (!ParseServerOptions(argc, argv, {{"--password", 1}, {"--message", 1}, {"--redirect", 2}}, kUsage, options))
        return 2;
    MasterServer::Settings settings;
    // Each entry holds the option's name followed by its arguments. The parser has already checked
    // their number, so option[1], and option[2] for --redirect, exist. When an option is repeated,
    // the later one wins.
    for (const auto& option : options.extra)
    {
        if (option[0] == "--password")
            settings.password = option[1];
        else if (option[0] == "--message")
            settings.message = option[1];
        else if (option[0] == "--redirect")
        {
            settings.redirect = true;
            if (!settings.redirectMaster.SetFromString(option[1].c_str()) ||
                !settings.redirectFacilitator.SetFromString(option[2].c_str()))
            {
                std::fprintf(stderr, "--redirect takes two IPv4 addresses with their ports\nusage: %s\n", kUsage);
                return 2;
            }
        }
    }
    MasterServer server(settings);
    // RunServer fills this pointer through its reference parameter before it delivers a packet, so
    // the lambda must capture it by reference; a copy would stay null.
    RakPeerInterface* peer = nullptr;
    return RunServer(options, kMaxConnections, peer, [&](Packet& packet) { server.Handle(*peer, packet); });
}

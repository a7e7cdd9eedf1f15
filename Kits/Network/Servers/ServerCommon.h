#pragma once
#include "Kits/Network/RakPeerInterface.h"

#include <functional>
#include <string>
#include <vector>

// What the kit's server programs (master server, NAT facilitator, relay proxy, connection
// tester) share: "--listen HOST:PORT" and "--max-seconds N", the peer they listen with,
// the first stdout line "listening on HOST:PORT", and a receive loop that ends on SIGTERM
// or SIGINT, or by itself after the maximum time. Each program reports what it does as one
// stdout line per event, flushed at once, so that a test can follow it.
struct ServerOptions
{
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 0;
    unsigned maxSeconds = 300;
    // The program's own options, in order, each with the arguments that followed it.
    std::vector<std::vector<std::string>> extra;
};

// Parses the shared options; an option a program names in extraOptions (with its argument
// count) is kept for it. False (usage printed to stderr) on anything else.
bool ParseServerOptions(int argc, char** argv, const std::vector<std::pair<std::string, int>>& extraOptions,
                        const char* usage, ServerOptions& options);

// Starts a peer on the listen address with room for maxConnections, prints the listening
// line, and hands every packet to the handler until stopped. The exit status.
int RunServer(const ServerOptions& options, unsigned maxConnections, RakPeerInterface*& peer,
              const std::function<void(Packet&)>& handler, const std::function<void()>& everyLoop = nullptr);

// One line to stdout, flushed; nothing once reports are switched off (a server's code run
// inside another program).
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetReportsEnabled(bool enabled);

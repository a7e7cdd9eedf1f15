/*
 * Supplies what the servers' main functions share: command-line parsing, one-line reports on
 * stdout and the loop that runs a peer. A main function parses its options first, then passes them
 * to RunServer with a handler, which is called for each non-empty packet until a stop signal or
 * the time limit. The stop flag, set by the signal handler, and the report switch are global to
 * the process.
 */
#include "Kits/Network/Servers/ServerCommon.h"

#include <signal.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Written by the signal handler and polled by the loop in RunServer; volatile sig_atomic_t is the
// type the language provides for this.
volatile sig_atomic_t gStopRequested = 0;
bool gReportsEnabled = true;

void OnStopSignal(int)
{
    gStopRequested = 1;
}

bool ParseUnsigned(const std::string& text, unsigned long maximum, unsigned long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success. The end test refuses
    // trailing text such as "12x", and the minus test is needed because strtoul would negate a
    // value instead of failing.
    errno = 0;
    value = std::strtoul(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value <= maximum && text[0] != '-';
}
}

void SetReportsEnabled(bool enabled)
{
    gReportsEnabled = enabled;
}

void Report(const char* format, ...)
{
    if (!gReportsEnabled)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    // Flushed after every line so that a program reading the output through a pipe sees it
    // immediately.
    std::fflush(stdout);
}

bool ParseServerOptions(int argc, char** argv, const std::vector<std::pair<std::string, int>>& extraOptions,
                        const char* usage, ServerOptions& options)
{
    auto fail = [&](const char* why, const char* what) {
        std::fprintf(stderr, "%s: %s\nusage: %s\n", why, what, usage);
        return false;
    };
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--listen" && i + 1 < argc)
        {
            SystemAddress address;
            if (!address.SetFromString(argv[++i]))
                return fail("not an IPv4 address with its port", argv[i]);
            options.listenHost = address.ToString(false);
            options.listenPort = address.port;
            continue;
        }
        if (option == "--max-seconds" && i + 1 < argc)
        {
            unsigned long seconds = 0;
            if (!ParseUnsigned(argv[++i], 86400, seconds) || seconds == 0)
                return fail("not a number of seconds from 1 to 86400", argv[i]);
            options.maxSeconds = unsigned(seconds);
            continue;
        }
        bool known = false;
        for (const auto& extra : extraOptions)
        {
            if (option != extra.first)
                continue;
            // For an option with two arguments at index 3, argc must be at least 6; with argc 5, 3
            // + 2 >= 5 reports it as incomplete.
            if (i + extra.second >= argc)
                return fail("missing argument of", argv[i]);
            // The name goes in first, so a caller finds the arguments from index 1 on.
            std::vector<std::string> taken{option};
            for (int k = 0; k < extra.second; ++k)
                taken.push_back(argv[++i]);
            options.extra.push_back(std::move(taken));
            known = true;
            break;
        }
        if (!known)
            return fail("unknown option", argv[i]);
    }
    return true;
}

int RunServer(const ServerOptions& options, unsigned maxConnections, RakPeerInterface*& peer,
              const std::function<void(Packet&)>& handler, const std::function<void()>& everyLoop)
{
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a closed pipe then returns an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor descriptor(options.listenPort, options.listenHost.c_str());
    if (!peer->Startup(maxConnections, 1, &descriptor, 1))
    {
        std::fprintf(stderr, "cannot listen on %s:%u\n", options.listenHost.c_str(), unsigned(options.listenPort));
        RakNetworkFactory::DestroyRakPeerInterface(peer);
        peer = nullptr;
        return 1;
    }
    peer->SetMaximumIncomingConnections(maxConnections);
    // The port is asked of the peer because the requested one may be 0, which leaves the choice to
    // the system.
    Report("listening on %s:%u", options.listenHost.c_str(), unsigned(peer->GetInternalID().port));

    const uint64_t end = GetKitTime() + uint64_t(options.maxSeconds) * 1000;
    while (gStopRequested == 0 && GetKitTime() < end)
    {
        bool any = false;
        while (Packet* packet = peer->Receive())
        {
            any = true;
            // Handlers read the first byte without a length test, so empty packets stop here.
            if (packet->length > 0)
                handler(*packet);
            peer->DeallocatePacket(packet);
        }
        if (everyLoop)
            everyLoop();
        // Sleeps only after a pass without packets, so a busy server is not slowed and an idle one
        // does not spin.
        if (!any)
            KitSleep(1);
    }
    Report("stopping");
    peer->Shutdown(100);
    RakNetworkFactory::DestroyRakPeerInterface(peer);
    peer = nullptr;
    return 0;
}

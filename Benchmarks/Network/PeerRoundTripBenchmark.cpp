// A 32-byte reliable ordered round trip between two kit peers on loopback, beside the same
// round trip between two ENet hosts used directly, in one run (both pairs in this thread,
// so the thread's CPU clock sees all of each side's work: the sends, the receives and the
// acknowledgements). With security the kit seals and opens every message.
#include "Common/PairedTiming.h"
#include "RawEnetPair.h"

#include "Kits/Network/RakPeerInterface.h"

#include <cstring>

namespace
{
constexpr int kRoundTripsPerRun = 200;
constexpr size_t kMessageBytes = 32;

// Two kit peers driven from one thread, the client connected to the server. ready stays false when
// a start fails, the connection doesn't complete in time, or the server's security doesn't match
// what was asked for.
struct KitPair
{
    RakPeerInterface* server = RakNetworkFactory::GetRakPeerInterface();
    RakPeerInterface* client = RakNetworkFactory::GetRakPeerInterface();
    SystemAddress serverAddress, clientAddress;
    bool ready = false;

    explicit KitPair(bool secure)
    {
        // Security is set up on the server alone, and before its Startup.
        if (secure)
            server->InitializeSecurity(nullptr, nullptr);
        // Port 0 gives each peer a free port. The client needs the server's actual one, so Connect
        // comes after both have started.
        SocketDescriptor serverSocket(0, "127.0.0.1"), clientSocket(0, "127.0.0.1");
        if (!server->Startup(4, 1, &serverSocket, 1) || !client->Startup(2, 1, &clientSocket, 1))
            return;
        server->SetMaximumIncomingConnections(2);
        serverAddress = server->GetInternalID();
        clientAddress = client->GetInternalID();
        client->Connect("127.0.0.1", serverAddress.port, nullptr, 0);
        bool accepted = false, incoming = false;
        const uint64_t end = GetKitTime() + 5000;
        // Both notices must be taken off the queues here. One left behind would be returned by the
        // first Wait in RoundTrips as if it were a message.
        while ((!accepted || !incoming) && GetKitTime() < end)
        {
            if (Packet* p = client->Receive())
            {
                accepted |= p->data[0] == kMsgConnectionRequestAccepted;
                client->DeallocatePacket(p);
            }
            if (Packet* p = server->Receive())
            {
                incoming |= p->data[0] == kMsgNewIncomingConnection;
                server->DeallocatePacket(p);
            }
        }
        ready = accepted && incoming && server->IsSecurityEnabled() == secure;
    }
    ~KitPair()
    {
        RakNetworkFactory::DestroyRakPeerInterface(client);
        RakNetworkFactory::DestroyRakPeerInterface(server);
    }

    // Polls without sleeping, so the time spent waiting is CPU time that the thread's clock sees.
    // The caller gives the packet back to the same peer.
    static Packet* Wait(RakPeerInterface* peer)
    {
        for (;;)
            if (Packet* packet = peer->Receive())
                return packet;
    }

    void RoundTrips()
    {
        // The first byte is the message's identifier, and the remaining 31 are zero.
        char message[kMessageBytes] = {char(kMsgFirstUserMessage)};
        for (int i = 0; i < kRoundTripsPerRun; ++i)
        {
            client->Send(message, int(sizeof message), kPriorityHigh, kReliableOrdered, 0, serverAddress, false);
            Packet* request = Wait(server);
            // Echoes straight from the received packet, which is therefore given back only after
            // Send.
            server->Send(reinterpret_cast<const char*>(request->data), int(request->length), kPriorityHigh,
                         kReliableOrdered, 0, clientAddress, false);
            server->DeallocatePacket(request);
            client->DeallocatePacket(Wait(client));
        }
    }
};

void RoundTrip(benchmark::State& state, bool secure)
{
    // Both pairs connect before any timing starts, so the figures hold the round trips alone.
    KitPair kit(secure);
    EnetPair raw(kMessageBytes);
    if (!kit.ready || !raw.ready)
    {
        state.SkipWithError("the loopback pairs did not connect");
        return;
    }
    RunSideBySide(state, kRoundTripsPerRun, [&] { kit.RoundTrips(); }, {{"enet", [&] { raw.RoundTrips(kRoundTripsPerRun); }}});
}

void BM_KitRoundTrip32(benchmark::State& state)
{
    RoundTrip(state, false);
}
void BM_KitRoundTrip32Secure(benchmark::State& state)
{
    RoundTrip(state, true);
}
}

BENCHMARK(BM_KitRoundTrip32)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_KitRoundTrip32Secure)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

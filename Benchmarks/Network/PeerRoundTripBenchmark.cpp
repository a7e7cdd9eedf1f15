// A 32-byte reliable ordered round trip between two kit peers on loopback, beside the same
// round trip between two ENet hosts used directly, in one run (both pairs in this thread,
// so the thread's CPU clock sees all of each side's work: the sends, the receives and the
// acknowledgements). With security the kit seals and opens every message.
#include "Common/PairedTiming.h"

#include "Kits/Network/RakPeerInterface.h"

#include <enet/enet.h>

#include <cstring>

namespace
{
constexpr int kRoundTripsPerRun = 200;
constexpr size_t kMessageBytes = 32;

struct KitPair
{
    RakPeerInterface* server = RakNetworkFactory::GetRakPeerInterface();
    RakPeerInterface* client = RakNetworkFactory::GetRakPeerInterface();
    SystemAddress serverAddress, clientAddress;
    bool ready = false;

    explicit KitPair(bool secure)
    {
        if (secure)
            server->InitializeSecurity(nullptr, nullptr);
        SocketDescriptor serverSocket(0, "127.0.0.1"), clientSocket(0, "127.0.0.1");
        if (!server->Startup(4, 1, &serverSocket, 1) || !client->Startup(2, 1, &clientSocket, 1))
            return;
        server->SetMaximumIncomingConnections(2);
        serverAddress = server->GetInternalID();
        clientAddress = client->GetInternalID();
        client->Connect("127.0.0.1", serverAddress.port, nullptr, 0);
        bool accepted = false, incoming = false;
        const uint64_t end = GetKitTime() + 5000;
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

    static Packet* Wait(RakPeerInterface* peer)
    {
        for (;;)
            if (Packet* packet = peer->Receive())
                return packet;
    }

    void RoundTrips()
    {
        char message[kMessageBytes] = {char(kMsgFirstUserMessage)};
        for (int i = 0; i < kRoundTripsPerRun; ++i)
        {
            client->Send(message, int(sizeof message), kPriorityHigh, kReliableOrdered, 0, serverAddress, false);
            Packet* request = Wait(server);
            server->Send(reinterpret_cast<const char*>(request->data), int(request->length), kPriorityHigh,
                         kReliableOrdered, 0, clientAddress, false);
            server->DeallocatePacket(request);
            client->DeallocatePacket(Wait(client));
        }
    }
};

struct EnetPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;
    bool ready = false;

    EnetPair()
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        server = enet_host_create(&address, 4, 33, 0, 0);
        ENetAddress clientAddress = address;
        client = enet_host_create(&clientAddress, 2, 33, 0, 0);
        if (server == nullptr || client == nullptr)
            return;
        toServer = enet_host_connect(client, &server->address, 33, 0);
        const uint64_t end = GetKitTime() + 5000;
        bool connected = false;
        while ((!connected || toClient == nullptr) && GetKitTime() < end)
        {
            ENetEvent event;
            if (enet_host_service(client, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                toClient = event.peer;
        }
        ready = connected && toClient != nullptr;
    }
    ~EnetPair()
    {
        if (client != nullptr)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }

    static ENetPacket* Wait(ENetHost* host)
    {
        ENetEvent event;
        for (;;)
            if (enet_host_service(host, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                return event.packet;
    }

    void RoundTrips()
    {
        unsigned char message[kMessageBytes] = {kMsgFirstUserMessage};
        for (int i = 0; i < kRoundTripsPerRun; ++i)
        {
            enet_peer_send(toServer, 1, enet_packet_create(message, sizeof message, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(client);
            ENetPacket* request = Wait(server);
            enet_peer_send(toClient, 1, enet_packet_create(request->data, request->dataLength, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(server);
            enet_packet_destroy(request);
            enet_packet_destroy(Wait(client));
        }
    }
};

void RoundTrip(benchmark::State& state, bool secure)
{
    KitPair kit(secure);
    EnetPair raw;
    if (!kit.ready || !raw.ready)
    {
        state.SkipWithError("the loopback pairs did not connect");
        return;
    }
    RunSideBySide(state, kRoundTripsPerRun, [&] { kit.RoundTrips(); }, {{"enet", [&] { raw.RoundTrips(); }}});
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

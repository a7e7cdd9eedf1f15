// A 32-byte round trip client -> relay proxy -> server -> relay proxy -> client on loopback:
// kit peers with the proxy's own code between them (the client's 133 state message, the
// proxy's 135 to the server, the server's 134 answer, the proxy's forward of it), beside the
// same relay written directly on ENet (a forwarder that passes each message on as it is), in
// one run. All three sides run in this thread, so its CPU clock sees all of their work.
#include "Common/PairedTiming.h"

#include "Kits/Network/RakPeerInterface.h"
#include "Kits/Network/Servers/RelayProxy.h"

#include <enet/enet.h>

#include <cstring>
#include <vector>

namespace
{
// Trips made by one call of either RoundTrips. The benchmark passes the same constant to
// RunSideBySide, so both relays do equal work per call.
constexpr int kRoundTripsPerRun = 200;
constexpr size_t kMessageBytes = 32;

// Port 0 lets the system pick a free port, so callers read the real one back through
// GetInternalID. The caller owns the peer; KitRelay hands its three back to the factory in its
// destructor.
RakPeerInterface* StartKitPeer(unsigned connections)
{
    RakPeerInterface* peer = RakNetworkFactory::GetRakPeerInterface();
    SocketDescriptor socket(0, "127.0.0.1");
    peer->Startup(connections, 1, &socket, 1);
    peer->SetMaximumIncomingConnections(connections);
    return peer;
}

// The constructor brings up the whole path and reports the outcome in ready. RoundTrips relies on
// that path, so check ready first.
struct KitRelay
{
    RakPeerInterface* client = StartKitPeer(2);
    RakPeerInterface* proxyPeer = StartKitPeer(8);
    RakPeerInterface* server = StartKitPeer(4);
    RelayProxy proxy{RelayProxy::Settings{41000, 41000, 6000}};
    SystemAddress proxyAddress;
    SystemAddress clientAddress;
    std::vector<unsigned char> request;
    bool ready = false;

    KitRelay()
    {
        SetReportsEnabled(false);
        proxyAddress = proxyPeer->GetInternalID();
        clientAddress = client->GetInternalID();
        server->Connect("127.0.0.1", proxyAddress.port, nullptr, 0);
        const uint64_t end = GetKitTime() + 5000;
        bool registered = false, asked = false, hello = false;
        // Each pass moves the handshake on by whatever has arrived: the server connects and sends
        // its init, the proxy answers, the client connects and sends its request, and the server
        // sees the hello. The loop ends at the hello or at the deadline, which leaves hello false.
        while (!hello && GetKitTime() < end)
        {
            // The proxy has no thread of its own, so nothing would be answered if this loop did
            // not pump it.
            PumpProxy();
            while (Packet* p = server->Receive())
            {
                if (p->data[0] == kMsgConnectionRequestAccepted && p->systemAddress == proxyAddress)
                {
                    const unsigned char init[] = {kRelayServerInit, 0, 0, 0, 1};
                    server->Send(reinterpret_cast<const char*>(init), sizeof init, kPriorityHigh, kReliableOrdered, 0,
                                 proxyAddress, false);
                }
                // Or-ing keeps the flag set when later packets carry another id.
                registered |= p->data[0] == kRelayServerInit;
                // The relayed hello: the path is ready.
                hello |= p->data[0] == kRelayFromClient;
                server->DeallocatePacket(p);
            }
            // The client waits until the server's registration has been answered, because its
            // request names that server. The asked flag keeps later passes from connecting again.
            if (registered && !asked)
            {
                client->Connect("127.0.0.1", proxyAddress.port, nullptr, 0);
                asked = true;
            }
            while (Packet* p = client->Receive())
            {
                if (p->data[0] == kMsgConnectionRequestAccepted)
                {
                    // 132: version, the server named by the proxy's address and relay port, no
                    // password, no NAT, the network version.
                    BitStream out;
                    out.Write(uint8_t(kRelayClientRequest));
                    out.Write(int32_t(1));
                    // This 41000 repeats the number in the proxy's Settings above; change them
                    // together.
                    WriteSystemAddress(out, SystemAddress(proxyAddress.binaryAddress, 41000));
                    out.Write0();
                    out.Write0();
                    out.Write(int32_t(1));
                    client->Send(&out, kPriorityHigh, kReliableOrdered, 0, proxyAddress, false);
                }
                client->DeallocatePacket(p);
            }
        }
        ready = hello && proxy.ClientCount() == 1;
        // A state message as a proxied client sends it: 133, its time stamp, 127, the rest.
        request.assign(kMessageBytes, 0);
        request[0] = kRelayToServer;
        request[1] = kMsgTimestamp;
        // Bytes 2 to 9, between the time stamp's id and this one, are the eight bytes of its value
        // and stay zero. Bytes 11 to 31 stay zero as well.
        request[10] = 127;
    }
    ~KitRelay()
    {
        for (RakPeerInterface* peer : {client, server, proxyPeer})
            RakNetworkFactory::DestroyRakPeerInterface(peer);
    }

    // Drains what the proxy's peer has received, then runs Update once, even when no packet came.
    // Empty packets are not handled but still go back to the peer.
    void PumpProxy()
    {
        while (Packet* p = proxyPeer->Receive())
        {
            if (p->length > 0)
                proxy.Handle(*proxyPeer, *p);
            proxyPeer->DeallocatePacket(p);
        }
        proxy.Update();
    }
    // Looks at the peer first and pumps the proxy only when nothing is there, so the relay
    // advances while this side waits. The caller must return the packet to the same peer. The
    // result is nullptr once the deadline has passed.
    Packet* WaitOn(RakPeerInterface* peer)
    {
        const uint64_t end = GetKitTime() + 5000;
        for (;;)
        {
            if (Packet* packet = peer->Receive())
                return packet;
            PumpProxy();
            if (GetKitTime() > end)
                return nullptr;
        }
    }

    void RoundTrips()
    {
        // One id byte, six address bytes and up to 32 message bytes make 39. The id is set once
        // and kept for all trips; the address and message are rewritten in each.
        unsigned char answer[6 + 1 + kMessageBytes] = {kRelayToClient};
        for (int i = 0; i < kRoundTripsPerRun; ++i)
        {
            client->Send(reinterpret_cast<const char*>(request.data()), int(request.size()), kPriorityHigh,
                         kReliableOrdered, 0, proxyAddress, false);
            Packet* relayed = WaitOn(server);
            // 134, the client's address as held, then the message back.
            const unsigned inner = relayed->length - 7;
            std::memcpy(answer + 7, relayed->data + 7, inner);
            SystemAddress held;
            BitStream in(relayed->data, relayed->length, false);
            // Skips the id byte so that the address is read from its first bit.
            in.IgnoreBits(8);
            ReadSystemAddress(in, held);
            std::memcpy(answer + 1, &held.binaryAddress, 4);
            // The port goes out low byte first: 41000 is 0xA028, so 0x28 is written here and 0xA0
            // next.
            answer[5] = uint8_t(held.port & 0xFF);
            answer[6] = uint8_t(held.port >> 8);
            server->Send(reinterpret_cast<const char*>(answer), int(7 + inner), kPriorityHigh, kReliableOrdered, 0,
                         proxyAddress, false);
            // Released only now, as both the copy and the bit stream above read from its data.
            server->DeallocatePacket(relayed);
            // Waiting for the answer here keeps a single message in flight, so the trips measure
            // latency and not batching.
            client->DeallocatePacket(WaitOn(client));
        }
    }
};

// Port 0 again means a free port, which ENet stores in the host's address for the connects below.
// The zero bandwidths mean no limit, and the result is null when the host cannot be created.
ENetHost* StartEnetHost(size_t peers)
{
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    return enet_host_create(&address, peers, 33, 0, 0);
}

// The same three sides on ENet alone: the forwarder passes a client's message to the server
// and the server's answer back, as it is.
struct EnetRelay
{
    ENetHost* client = nullptr;
    ENetHost* forwarder = nullptr;
    ENetHost* server = nullptr;
    ENetPeer* clientToForwarder = nullptr;
    ENetPeer* forwarderToServer = nullptr;
    ENetPeer* forwarderToClient = nullptr;
    ENetPeer* serverToForwarder = nullptr;
    std::vector<unsigned char> message = std::vector<unsigned char>(kMessageBytes, 0);
    bool ready = false;

    EnetRelay()
    {
        enet_initialize();
        client = StartEnetHost(2);
        forwarder = StartEnetHost(4);
        server = StartEnetHost(2);
        // Leaves ready false; the destructor still runs and destroys the hosts that were created.
        if (client == nullptr || forwarder == nullptr || server == nullptr)
            return;
        // These calls only start the connections; the handshakes complete while the loop below
        // services all three hosts.
        clientToForwarder = enet_host_connect(client, &forwarder->address, 33, 0);
        forwarderToServer = enet_host_connect(forwarder, &server->address, 33, 0);
        const uint64_t end = GetKitTime() + 5000;
        int connected = 0;
        // Two connections, each reported at both of its ends, make four events: one at the client,
        // one at the server and two at the forwarder.
        while (connected < 4 && GetKitTime() < end)
        {
            ENetEvent event;
            if (enet_host_service(client, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                ++connected;
            if (enet_host_service(server, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                ++connected, serverToForwarder = event.peer;
            while (enet_host_service(forwarder, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                {
                    ++connected;
                    // The forwarder opened the connection to the server itself and knows that
                    // peer, so the other one must be the client.
                    if (event.peer != forwarderToServer)
                        forwarderToClient = event.peer;
                }
        }
        ready = connected == 4 && forwarderToClient != nullptr && serverToForwarder != nullptr;
    }
    ~EnetRelay()
    {
        for (ENetHost* host : {client, forwarder, server})
            if (host != nullptr)
                enet_host_destroy(host);
    }

    // Services the awaited host and then the forwarder in turn until a message arrives. The caller
    // must destroy the returned packet.
    ENetPacket* WaitOn(ENetHost* host)
    {
        for (;;)
        {
            ENetEvent event;
            if (enet_host_service(host, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                return event.packet;
            while (enet_host_service(forwarder, &event, 0) > 0)
            {
                if (event.type != ENET_EVENT_TYPE_RECEIVE)
                    continue;
                ENetPeer* to = event.peer == forwarderToClient ? forwarderToServer : forwarderToClient;
                // ENet takes over a packet that is sent, so the forwarder sends a fresh copy and
                // destroys the received one itself.
                enet_peer_send(to, 1,
                               enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                // Sends the queued packet at once instead of leaving it for the next service call.
                enet_host_flush(forwarder);
                enet_packet_destroy(event.packet);
            }
        }
    }

    void RoundTrips()
    {
        for (int i = 0; i < kRoundTripsPerRun; ++i)
        {
            enet_peer_send(clientToForwarder, 1,
                           enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(client);
            ENetPacket* request = WaitOn(server);
            enet_peer_send(serverToForwarder, 1,
                           enet_packet_create(request->data, request->dataLength, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(server);
            enet_packet_destroy(request);
            enet_packet_destroy(WaitOn(client));
        }
    }
};

void BM_RelayProxyRoundTrip32(benchmark::State& state)
{
    KitRelay kit;
    EnetRelay raw;
    // Both relays are set up before any timing, and a failure of either skips the benchmark, since
    // a ratio needs both sides.
    if (!kit.ready || !raw.ready)
    {
        state.SkipWithError("the loopback relays did not connect");
        return;
    }
    RunSideBySide(state, kRoundTripsPerRun, [&] { kit.RoundTrips(); }, {{"enet", [&] { raw.RoundTrips(); }}});
}
}

BENCHMARK(BM_RelayProxyRoundTrip32)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

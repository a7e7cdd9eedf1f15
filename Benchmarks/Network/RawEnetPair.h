/*
 * Connects the two hosts by servicing them in turn from one thread until both have reported the
 * connection or a deadline passes; callers check ready before they use the peers. A round trip
 * queues a packet on channel 1, flushes it so that it leaves at once, and spins in Wait on the
 * other host. Wait hands the received packet over to its caller, who must destroy it.
 */
#pragma once
// Two ENet hosts used directly on loopback, the raw side of the round-trip benchmarks: a
// reliable message of the given size from the client, echoed by the server.
#include "Kits/Network/MessageIdentifiers.h"
#include "Kits/Network/NetworkTypes.h"

#include <enet/enet.h>

#include <vector>

struct EnetPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;
    bool ready = false;
    std::vector<unsigned char> message;

    explicit EnetPair(size_t messageBytes) : message(messageBytes, 0)
    {
        // Needs messageBytes to be at least 1.
        message[0] = kMsgFirstUserMessage;
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        server = enet_host_create(&address, 4, 33, 0, 0);
        ENetAddress clientAddress = address;
        client = enet_host_create(&clientAddress, 2, 33, 0, 0);
        if (server == nullptr || client == nullptr)
            return;
        // ENet fills in the port the system chose for port 0, so server->address already holds the
        // real one.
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
        // Destroying a host frees its peers as well, so toServer and toClient need no release.
        if (client != nullptr)
            enet_host_destroy(client);
        if (server != nullptr)
            enet_host_destroy(server);
    }

    static ENetPacket* Wait(ENetHost* host)
    {
        ENetEvent event;
        // Events other than a received packet are passed over.
        for (;;)
            if (enet_host_service(host, &event, 0) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                return event.packet;
    }

    void RoundTrips(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            enet_peer_send(toServer, 1, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(client);
            ENetPacket* request = Wait(server);
            enet_peer_send(toClient, 1, enet_packet_create(request->data, request->dataLength, ENET_PACKET_FLAG_RELIABLE));
            enet_host_flush(server);
            // Destroyed only after its bytes were copied into the echo.
            enet_packet_destroy(request);
            enet_packet_destroy(Wait(client));
        }
    }
};

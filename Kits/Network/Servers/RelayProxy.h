#pragma once
#include "Kits/Network/Servers/ServerCommon.h"

#include <map>
#include <memory>
#include <vector>

// The relay proxy's messages (the engine's numbers 132 to 136).
enum RelayMessage : uint8_t
{
    kRelayClientRequest = 132,  // client: version, server address, password, NAT bit, network version
    kRelayToServer = 133,       // client: a message for its server
    kRelayToClient = 134,       // server: a client's address, then a message for that client
    kRelayFromClient = 135,     // proxy to server: the client's address, then the client's message
    kRelayServerInit = 136      // server: version; proxy: version and the relay port
};
constexpr int32_t kRelayProxyVersion = 1;

// The relay proxy's work on each packet of its peer. A server that cannot be reached
// registers (136) and gets a relay port from the pool (0 when none is left); a client names
// that server (its connection address, or the proxy's address with the relay port) in 132
// and from then on every message between the two passes through here. Before a client is
// admitted the proxy connects to the server itself with the password the client gave, so
// the server's own connection check decides; the password is dropped as soon as that
// connection is made, and never reported. Only a registered server may send 134, only to
// its own clients; only an admitted client may send 133.
class RelayProxy
{
public:
    struct Settings
    {
        // The relay ports handed out, first to last; none when first is 0.
        uint16_t firstRelayPort = 0;
        uint16_t lastRelayPort = 0;
        // How long a client's admission check may take.
        unsigned checkMilliseconds = 6000;
    };

    explicit RelayProxy(const Settings& settings);
    ~RelayProxy();
    RelayProxy(const RelayProxy&) = delete;
    RelayProxy& operator=(const RelayProxy&) = delete;

    void Handle(RakPeerInterface& peer, Packet& packet);
    // Runs the admission checks in progress.
    void Update();

    size_t ServerCount() const { return m_Servers.size(); }
    size_t ClientCount() const { return m_Clients.size(); }

private:
    struct Server
    {
        uint16_t relayPort = 0;
    };
    struct Client
    {
        SystemAddress server;
    };
    // A client waiting for its check connection to the server.
    struct Check
    {
        SystemAddress client;
        SystemAddress server;
        int32_t networkVersion = 0;
        RakPeerInterface* peer = nullptr;
        uint64_t deadline = 0;
    };

    void Send(const BitStream& out, const SystemAddress& target, PacketReliability reliability = kReliableOrdered);
    void SendCode(uint8_t code, const SystemAddress& target);
    void ServerInit(Packet& packet);
    void ClientRequest(Packet& packet);
    // The time stamp of the inner message at byte inner, from the sender's clock into ours.
    void ToProxyClock(Packet& packet, unsigned inner) const;
    void FromClient(Packet& packet);
    void FromServer(Packet& packet);
    void Lost(const SystemAddress& address);
    void Admit(const Check& check);
    void EndCheck(size_t index);
    // The registered server a client's 132 names, or an unassigned address.
    SystemAddress FindServer(const SystemAddress& named) const;
    uint16_t TakeRelayPort();

    Settings m_Settings;
    RakPeerInterface* m_Peer = nullptr;
    std::map<SystemAddress, Server> m_Servers;
    std::map<SystemAddress, Client> m_Clients;
    std::vector<Check> m_Checks;
    std::vector<bool> m_PortsTaken;
    BitStream m_Out;
};

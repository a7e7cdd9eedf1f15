/*
 * Relays messages between registered servers and their clients, and decides who counts as either.
 * A server registers and receives a relay port; a client's request opens a separate check
 * connection to the named server, which Update polls until it is accepted, refused or out of time.
 * Admission then links the client to that server, and FromClient and FromServer forward along this
 * link alone. The server, client and check tables are shared by all handlers, and Lost keeps them
 * consistent when a connection ends. Handle must run first, since it stores the peer used for
 * sending.
 */
#include "Kits/Network/Servers/RelayProxy.h"

#include "Kits/Network/MessageIdentifiers.h"

#include <cstring>

namespace
{
constexpr uint8_t kStateUpdate = 127;
constexpr uint8_t kStateInitial = 128;
constexpr uint8_t kClientHello = 131;
// The kit keeps at most this many password bytes.
constexpr uint32_t kMaxPasswordBytes = 255;
// A relay header's address: 6 bytes, so the inner message starts at byte 7.
constexpr unsigned kInnerOffset = 7;

// The inner message's identifier at offset, past a time stamp.
uint8_t InnerIdentifier(const Packet& packet, unsigned offset)
{
    // Returns 0 when the identifier would lie past the end, so a truncated message matches neither
    // a state nor a call and the callers need no length check of their own before asking.
    if (packet.length <= offset)
        return 0;
    if (packet.data[offset] != kMsgTimestamp)
        return packet.data[offset];
    const unsigned real = offset + kTimestampedIdentifierOffset;
    return packet.length > real ? packet.data[real] : 0;
}

bool IsState(uint8_t identifier)
{
    return identifier == kStateUpdate || identifier == kStateInitial;
}

// A state message's destination as the server holds it: 4 address bytes, the port low byte first.
SystemAddress ReadHeldAddress(const unsigned char* bytes)
{
    SystemAddress address;
    // The address bytes are copied in the order they arrive, while the port is assembled by hand:
    // bytes 0x90 0x1F give 0x1F90, port 8080.
    std::memcpy(&address.binaryAddress, bytes, 4);
    address.port = uint16_t(bytes[4] | (bytes[5] << 8));
    return address;
}
}

RelayProxy::RelayProxy(const Settings& settings) : m_Settings(settings)
{
    // One flag per port, both ends included: 5000 to 5003 makes four. Without a valid range the
    // vector stays empty and each server is given port 0.
    if (m_Settings.firstRelayPort != 0 && m_Settings.lastRelayPort >= m_Settings.firstRelayPort)
        m_PortsTaken.assign(size_t(m_Settings.lastRelayPort - m_Settings.firstRelayPort) + 1, false);
}

RelayProxy::~RelayProxy()
{
    // Each check owns a peer of its own that has to be shut down and destroyed. Going from the
    // back means no remaining element is moved.
    while (!m_Checks.empty())
        EndCheck(m_Checks.size() - 1);
}

void RelayProxy::Send(const BitStream& out, const SystemAddress& target, PacketReliability reliability)
{
    m_Peer->Send(&out, kPriorityHigh, reliability, 0, target, false);
}

void RelayProxy::SendCode(uint8_t code, const SystemAddress& target)
{
    const char byte = char(code);
    m_Peer->Send(&byte, 1, kPriorityHigh, kReliableOrdered, 0, target, false);
}

void RelayProxy::Handle(RakPeerInterface& peer, Packet& packet)
{
    m_Peer = &peer;
    switch (packet.data[0])
    {
    case kMsgNewIncomingConnection:
        Report("connection from %s", packet.systemAddress.ToString().c_str());
        return;
    case kMsgDisconnectionNotification:
    case kMsgConnectionLost:
        Lost(packet.systemAddress);
        return;
    case kRelayServerInit:
        ServerInit(packet);
        return;
    case kRelayClientRequest:
        ClientRequest(packet);
        return;
    case kRelayToServer:
        FromClient(packet);
        return;
    case kRelayToClient:
        FromServer(packet);
        return;
    default:
        Report("refused message %d from %s", int(packet.data[0]), packet.systemAddress.ToString().c_str());
        return;
    }
}

// Hands out the lowest free port: with first port 5000 and flag 0 taken, flag 1 is set and 5001
// returned. The result 0 means that none is left, and Lost relies on this to know there is nothing
// to give back.
uint16_t RelayProxy::TakeRelayPort()
{
    for (size_t i = 0; i < m_PortsTaken.size(); ++i)
        if (!m_PortsTaken[i])
        {
            m_PortsTaken[i] = true;
            return uint16_t(m_Settings.firstRelayPort + i);
        }
    return 0;
}

// Registers the sender as a server and answers with the proxy's version and its relay port.
// Registering again is harmless to the pool: the existing entry is found and the same port is sent
// once more.
void RelayProxy::ServerInit(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    BitStream in(packet.data, packet.length, false);
    int32_t version = 0;
    if (!in.IgnoreBits(8) || !in.Read(version))
    {
        Report("refused a malformed server registration from %s", from.c_str());
        return;
    }
    // An address is either a client or a server, never both; ClientRequest refuses the opposite
    // case. Lost depends on this when it stops after removing a client.
    if (m_Clients.count(packet.systemAddress) != 0)
    {
        Report("refused a server registration from client %s", from.c_str());
        return;
    }
    auto found = m_Servers.find(packet.systemAddress);
    if (found == m_Servers.end())
        found = m_Servers.emplace(packet.systemAddress, Server{TakeRelayPort()}).first;
    // m_Out is one buffer reused for the longer messages, so it must be reset before each is
    // written.
    m_Out.Reset();
    m_Out.Write(uint8_t(kRelayServerInit));
    m_Out.Write(kRelayProxyVersion);
    m_Out.Write(found->second.relayPort);
    Send(m_Out, packet.systemAddress);
    Report("server %s version %d relay port %u proxy guid %s", from.c_str(), int(version),
           unsigned(found->second.relayPort), m_Peer->GetMyGUID().ToString().c_str());
}

SystemAddress RelayProxy::FindServer(const SystemAddress& named) const
{
    // An exact connection address takes precedence over a relay port. Port 0 is left out of the
    // port search because servers that got no relay port all hold 0, and one of them would match
    // by accident.
    if (m_Servers.count(named) != 0)
        return named;
    // The proxy's own address with a relay port names the server holding that port.
    if (named.port != 0)
        for (const auto& server : m_Servers)
            if (server.second.relayPort == named.port)
                return server.first;
    return SystemAddress();
}

// Parses a client's request and starts the check connection to the server it names. Nothing is
// answered on success; the outcome arrives through Update. Malformed and repeated requests are
// reported without a reply, while an unknown or unreachable server gets a failure code.
void RelayProxy::ClientRequest(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    BitStream in(packet.data, packet.length, false);
    int32_t proxyVersion = 0, networkVersion = 0;
    SystemAddress named;
    bool hasPassword = false, useNat = false;
    std::string password;
    // The fields must be read in the order they were written, and the first failed read stops the
    // rest.
    bool ok = in.IgnoreBits(8) && in.Read(proxyVersion) && ReadSystemAddress(in, named) && in.Read(hasPassword);
    if (ok && hasPassword)
    {
        uint32_t length = 0;
        // The length comes from the packet, so it is tested against the cap and the bits really
        // left before the string is resized. A length of 20 needs 160 unread bits. The 64-bit
        // product cannot wrap.
        ok = in.Read(length) && length <= kMaxPasswordBytes && uint64_t(length) * 8 <= in.GetNumberOfUnreadBits();
        if (ok)
        {
            password.resize(length);
            ok = in.Read(password.data(), length);
        }
    }
    ok = ok && in.Read(useNat) && in.Read(networkVersion);
    if (!ok)
    {
        Report("refused a malformed client request from %s", from.c_str());
        return;
    }
    // One request per connection: the sender must not already be a server, an admitted client or,
    // by the loop below, a client whose check is still running.
    if (m_Servers.count(packet.systemAddress) != 0 || m_Clients.count(packet.systemAddress) != 0)
    {
        Report("refused a second request from %s", from.c_str());
        return;
    }
    for (const Check& check : m_Checks)
        if (check.client == packet.systemAddress)
        {
            Report("refused a second request from %s", from.c_str());
            return;
        }
    const SystemAddress server = FindServer(named);
    if (!server.IsAssigned())
    {
        Report("refused client %s: no server %s", from.c_str(), named.ToString().c_str());
        SendCode(kMsgConnectionAttemptFailed, packet.systemAddress);
        return;
    }
    // The server's own connection check decides: connect to it with the client's password.
    Check check;
    check.client = packet.systemAddress;
    check.server = server;
    check.networkVersion = networkVersion;
    check.peer = RakNetworkFactory::GetRakPeerInterface();
    check.deadline = GetKitTime() + m_Settings.checkMilliseconds;
    // Port 0 lets the system choose a free one, on the same local address as the main peer. Each
    // check needs its own socket because it acts as a separate client of the server.
    SocketDescriptor socket(0, m_Peer->GetInternalID().ToString(false).c_str());
    const std::string host = server.ToString(false);
    // On failure the peer is destroyed here, since EndCheck only deals with checks that were added
    // to m_Checks.
    if (!check.peer->Startup(1, 0, &socket, 1) ||
        !check.peer->Connect(host.c_str(), server.port, password.data(), int(password.size())))
    {
        Report("refused client %s: cannot reach server %s", from.c_str(), server.ToString().c_str());
        SendCode(kMsgConnectionAttemptFailed, packet.systemAddress);
        RakNetworkFactory::DestroyRakPeerInterface(check.peer);
        return;
    }
    // From here the list owns the peer, and EndCheck releases it. The password is not kept in the
    // check.
    m_Checks.push_back(check);
}

// Moves every check on without blocking. An answer ends a check, and so does its deadline; the
// client is then admitted or sent a code.
void RelayProxy::Update()
{
    const uint64_t now = GetKitTime();
    // The index advances only past checks that are still waiting. Ending one shifts the next into
    // its place, so the same index is visited again.
    for (size_t i = 0; i < m_Checks.size();)
    {
        Check& check = m_Checks[i];
        uint8_t outcome = 0;
        // The first non-empty packet from the server decides and later ones are ignored, but the
        // queue is still drained so that each packet is handed back to its peer.
        while (Packet* packet = check.peer->Receive())
        {
            if (outcome == 0 && packet->length > 0 && packet->systemAddress == check.server)
                outcome = packet->data[0];
            check.peer->DeallocatePacket(packet);
        }
        // An answer received in this pass counts even if the deadline has just gone by, because
        // time is looked at only when there is no outcome.
        if (outcome == 0 && now < check.deadline)
        {
            ++i;
            continue;
        }
        if (outcome == kMsgConnectionRequestAccepted)
        {
            Admit(check);
        }
        else
        {
            // These four refusals are passed on so the client learns the server's own reason.
            // Anything else, including the 0 of a timeout, becomes a plain failed attempt.
            const uint8_t code = outcome == kMsgInvalidPassword || outcome == kMsgNoFreeIncomingConnections ||
                                         outcome == kMsgPublicKeyMismatch || outcome == kMsgConnectionBanned
                                     ? outcome
                                     : uint8_t(kMsgConnectionAttemptFailed);
            Report("refused client %s: server %s answered %d", check.client.ToString().c_str(),
                   check.server.ToString().c_str(), int(code));
            SendCode(code, check.client);
        }
        // Must come last: check is a reference into the vector, and this call erases its element.
        EndCheck(i);
    }
}

void RelayProxy::EndCheck(size_t index)
{
    m_Checks[index].peer->Shutdown(20);
    RakNetworkFactory::DestroyRakPeerInterface(m_Checks[index].peer);
    m_Checks.erase(m_Checks.begin() + long(index));
}

void RelayProxy::Admit(const Check& check)
{
    // The server may have disconnected while the check ran. Lost ends checks by client only, so a
    // missing server is caught here.
    if (m_Servers.count(check.server) == 0)
    {
        SendCode(kMsgConnectionAttemptFailed, check.client);
        return;
    }
    m_Clients[check.client] = Client{check.server};
    // The client's hello as the server reads it from the proxy: after the identifier the
    // proxy's version, then the client's.
    m_Out.Reset();
    m_Out.Write(uint8_t(kRelayFromClient));
    WriteSystemAddress(m_Out, check.client);
    m_Out.Write(kClientHello);
    m_Out.Write(kRelayProxyVersion);
    m_Out.Write(check.networkVersion);
    Send(m_Out, check.server);
    Report("client %s relayed to server %s", check.client.ToString().c_str(), check.server.ToString().c_str());
}

// Rewrites the time stamp inside the packet itself, so the bytes forwarded afterwards carry the
// new value. A message without a leading stamp, or too short to hold one with an identifier after
// it, is left as it is.
void RelayProxy::ToProxyClock(Packet& packet, unsigned inner) const
{
    if (packet.length > inner + kTimestampedIdentifierOffset && packet.data[inner] == kMsgTimestamp)
        WriteMessageTime(packet.data + inner,
                         m_Peer->RemoteTimeToLocal(packet.systemAddress, ReadMessageTime(packet.data + inner)));
}

void RelayProxy::FromClient(Packet& packet)
{
    auto client = m_Clients.find(packet.systemAddress);
    if (client == m_Clients.end())
    {
        Report("refused a relayed message from %s, which is no client", packet.systemAddress.ToString().c_str());
        return;
    }
    // A state message follows the byte at once (and starts with its time stamp); a call
    // first names its destination, which is always this client's server.
    const bool state = IsState(InnerIdentifier(packet, 1)) && packet.data[1] == kMsgTimestamp;
    // A state message starts at byte 1, right behind the relay identifier; a call starts at byte
    // 7, after the 6 address bytes. From a client, anything that is neither is refused.
    const unsigned inner = state ? 1 : kInnerOffset;
    if (packet.length <= inner || (!state && InnerIdentifier(packet, inner) != kMsgRemoteProcedureCall))
    {
        Report("refused a malformed relayed message from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    // Each side reads an inner time stamp in the proxy's clock (the server converts it on).
    ToProxyClock(packet, inner);
    m_Out.Reset();
    m_Out.Write(uint8_t(kRelayFromClient));
    WriteSystemAddress(m_Out, packet.systemAddress);
    m_Out.WriteAlignedBytes(packet.data + inner, packet.length - inner);
    // The destination is the server recorded at admission; the address inside the client's message
    // is not consulted.
    Send(m_Out, client->second.server);
}

void RelayProxy::FromServer(Packet& packet)
{
    // The length test guarantees at least one inner byte after the 7-byte header, which the
    // address reads and the forwarding below rely on.
    if (m_Servers.count(packet.systemAddress) == 0 || packet.length <= kInnerOffset)
    {
        Report("refused a relayed message from %s, which is no server", packet.systemAddress.ToString().c_str());
        return;
    }
    const uint8_t inner = InnerIdentifier(packet, kInnerOffset);
    SystemAddress destination;
    // State messages and others encode the destination differently, so the inner identifier must
    // be known before the address can be read.
    if (IsState(inner))
    {
        destination = ReadHeldAddress(packet.data + 1);
    }
    else
    {
        BitStream in(packet.data, packet.length, false);
        in.IgnoreBits(8);
        ReadSystemAddress(in, destination);
    }
    auto client = m_Clients.find(destination);
    // A server reaches only clients linked to itself; an address that was misread or has already
    // left ends here too.
    if (client == m_Clients.end() || client->second.server != packet.systemAddress)
    {
        Report("refused a message of %s for %s, which is not its client", packet.systemAddress.ToString().c_str(),
               destination.ToString().c_str());
        return;
    }
    // The client's kit converts the leading time stamp from the proxy's clock into its own.
    ToProxyClock(packet, kInnerOffset);
    // The 7 header bytes are cut off, so the client receives just the inner message.
    m_Peer->Send(reinterpret_cast<const char*>(packet.data + kInnerOffset), int(packet.length - kInnerOffset),
                 kPriorityHigh, kReliableOrdered, 0, destination, false);
}

void RelayProxy::Lost(const SystemAddress& address)
{
    Report("disconnection of %s", address.ToString().c_str());
    // Counts down because EndCheck erases the element, which would make a rising index skip one.
    for (size_t i = m_Checks.size(); i-- > 0;)
        if (m_Checks[i].client == address)
            EndCheck(i);
    auto client = m_Clients.find(address);
    if (client != m_Clients.end())
    {
        // The server learns of it as of a direct client's goodbye.
        m_Out.Reset();
        m_Out.Write(uint8_t(kRelayFromClient));
        WriteSystemAddress(m_Out, address);
        m_Out.Write(uint8_t(kMsgDisconnectionNotification));
        Send(m_Out, client->second.server);
        m_Clients.erase(client);
        return;
    }
    auto server = m_Servers.find(address);
    if (server == m_Servers.end())
        return;
    // Returns the port to the pool: with first port 5000, port 5002 clears flag 2. Port 0 never
    // came from the pool and would give a wrong index.
    if (server->second.relayPort != 0)
        m_PortsTaken[size_t(server->second.relayPort - m_Settings.firstRelayPort)] = false;
    m_Servers.erase(server);
    for (auto it = m_Clients.begin(); it != m_Clients.end();)
    {
        if (it->second.server != address)
        {
            ++it;
            continue;
        }
        // A relayed client has nothing to talk to without its server, so its connection is closed
        // and its entry removed at once.
        m_Peer->CloseConnection(it->first, true);
        it = m_Clients.erase(it);
    }
}

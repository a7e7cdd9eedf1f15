// The peer over ENet. ENet gives the hosts, reliable and sequenced channels, round-trip
// times and the difference between a goodbye and a timeout; this file adds the handshake
// (identities, password, connection limit, clock offset, keys), encryption, unconnected
// pings and remote procedure calls.
#include "Kits/Network/KitCrypto.h"
#include "Kits/Network/RakPeerInterface.h"
#include "Kits/Network/StringCompressor.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <new>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// ENet channel 0 carries the handshake; channel 1 + n is the engine's ordering channel n.
constexpr size_t kChannelCount = 33;
// Travels as four bytes in the hello, but HandleEvent fills only the lowest of them from this
// constant, so a value above 255 needs a change there too.
constexpr uint32_t kKitProtocolVersion = 1;
// Goodbyes carry this value; a timeout carries 0.
constexpr uint32_t kNotifiedDisconnect = 0x5a;
// No message may be larger; ENet refuses bigger reassemblies on receipt.
constexpr size_t kMaxMessageBytes = 256 * 1024;
constexpr size_t kMaxPasswordBytes = 255;
// Counts for incoming connections; an outgoing one gets its deadline from the attempts and
// interval given to Connect.
constexpr uint64_t kHandshakeTimeoutMs = 10000;
// How long a ping waits for its pong; a pong that comes after its entry was dropped is ignored.
constexpr uint64_t kPingLifetimeMs = 10000;
constexpr size_t kMaxPendingPings = 256;
constexpr size_t kMaxRPCNameBytes = 256;

// First byte of a message on channel 0, numbered in the order of the handshake. The connecting
// side sends hello and auth, the accepting side challenge and result. HandleControl takes each in
// one state alone, so a repeated or early message drops the connection.
enum ControlMessage : uint8_t
{
    kControlHello = 1,
    kControlChallenge = 2,
    kControlAuth = 3,
    kControlResult = 4
};

// Unconnected pings are plain datagrams that the intercept hook takes before ENet sees them.
const unsigned char kPingMagic[4] = {'T', 'l', 'v', 'N'};
constexpr unsigned char kPingKind = 'i';
constexpr unsigned char kPongKind = 'o';
// Four magic bytes, the kind and the sender's time make 13; a pong adds the answering peer's
// identifier for 21. Intercept compares lengths exactly, so both ends must agree on these sizes.
constexpr size_t kPingBytes = 4 + 1 + 8;
constexpr size_t kPongBytes = 4 + 1 + 8 + 8;

// Most significant byte first on any processor: 0x0102 puts 1 in out[6] and 2 in out[7].
void PutU64(unsigned char* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
}

uint64_t GetU64(const unsigned char* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | in[i];
    return value;
}

// Shared by all peers of the process, since ENet is initialized once and not once per host.
std::once_flag gEnetInit;

class EnetPeer;
// ENet's intercept hook receives the host but no pointer of ours, so the peer being serviced is
// left here for InterceptCallback. It is per thread, so peers serviced on different threads do not
// see each other.
thread_local EnetPeer* tServicing = nullptr;

// One remote host, from the first contact to its removal. m_Connections owns it through a
// unique_ptr, so its address holds while the vector grows, and ENetPeer::data points back to it.
// Whoever destroys a Connection must clear that pointer first, or a later event for the same ENet
// slot would reach freed memory.
struct Connection
{
    // CheckDeadlines treats any state other than kConnected and kClosing as a pending handshake,
    // so a state added here falls under the deadline unless it is excluded there.
    enum class State
    {
        kAwaitingTransport,  // outgoing: ENet has not connected yet
        kAwaitingChallenge,  // outgoing: hello sent
        kAwaitingResult,     // outgoing: proof sent
        kAwaitingHello,      // incoming
        kAwaitingAuth,       // incoming: challenge sent
        kConnected,
        kClosing             // goodbye said or refused: nothing more is reported
    };

    ENetPeer* peer = nullptr;
    SystemAddress address;
    // Unknown until the hello (incoming) or the challenge (outgoing) brings it.
    RakNetGUID guid;
    State state = State::kAwaitingTransport;
    bool outgoing = false;
    // Local time at which a pending handshake is given up; not looked at once connected or
    // closing.
    uint64_t deadline = 0;
    // Set on outgoing connections only, and wiped as soon as the proof is made from it.
    std::string password;
    // Chosen by the accepting side and sent in the challenge; both sides feed it into the key
    // derivation and the proof.
    unsigned char nonce[kitcrypto::kNonceBytes] = {};
    bool secure = false;
    // On the accepting side it lives from the challenge to the proof, since the same key pair must
    // serve both steps. The connecting side makes and drops it while handling the challenge.
    std::unique_ptr<kitcrypto::KeyExchange> exchange;
    // One sealer per direction, each with its own key; used only when secure is set.
    kitcrypto::Sealer sendSealer;
    kitcrypto::Sealer receiveSealer;
    int64_t clockOffset = 0;  // remote clock minus ours
    // Our clock when the hello left, needed to find the middle of the round trip when the
    // challenge arrives.
    uint64_t helloTime = 0;
    // Our own address as the other side sees it, taken from the challenge; it stays unassigned on
    // incoming connections.
    SystemAddress externalAddress;
};

// ENet keeps the host in network byte order and the port in the machine's own; both are passed on
// unchanged.
SystemAddress FromEnet(const ENetAddress& address)
{
    return SystemAddress(address.host, address.port);
}

// Work is driven by the caller: Receive runs Service, which pulls ENet events through HandleEvent
// into HandleControl or HandleMessage, and what they produce goes through Deliver to the plugins
// and then to m_Queue. There is no thread behind it and no lock in it, so one peer must not be
// called from two threads at once.
class EnetPeer final : public RakPeerInterface
{
public:
    EnetPeer() : m_Guid(kitcrypto::RandomU64()) {}
    ~EnetPeer() override { Shutdown(0); }

    // False when already started or when no connections are asked for. Only the first descriptor
    // is used; without one the system picks the port. maxConnections sizes ENet's peer slots,
    // which incoming and outgoing connections share.
    bool Startup(unsigned maxConnections, int, const SocketDescriptor* descriptors, unsigned descriptorCount, int) override
    {
        if (m_Host != nullptr || maxConnections == 0)
            return false;
        std::call_once(gEnetInit, [] { enet_initialize(); });
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = 0;
        if (descriptors != nullptr && descriptorCount > 0)
        {
            address.port = descriptors[0].port;
            if (descriptors[0].hostAddress[0] != '\0' && enet_address_set_host_ip(&address, descriptors[0].hostAddress) != 0)
                return false;
        }
        m_Host = enet_host_create(&address, maxConnections, kChannelCount, 0, 0);
        if (m_Host == nullptr)
            return false;
        m_Host->maximumPacketSize = kMaxMessageBytes;
        // 16 times 256 KiB allows 4 MiB of received but undelivered data per ENet peer.
        m_Host->maximumWaitingData = 16 * kMaxMessageBytes;
        m_Host->intercept = &InterceptCallback;
        m_MaxPeers = maxConnections;
        // A fresh identity for each start, so the identifier from before a restart no longer names
        // this peer.
        m_Guid = RakNetGUID(kitcrypto::RandomU64());
        return true;
    }

    // Says goodbye to the peers, then services the host until ENet has closed them or
    // blockMilliseconds have passed. With 0 the loop is not entered: the goodbyes are sent once by
    // the flush and nobody waits for an answer.
    void Shutdown(unsigned blockMilliseconds, unsigned char = 0, PacketPriority = kPriorityLow) override
    {
        if (m_Host != nullptr)
        {
            bool anyLeft = false;
            for (auto& connection : m_Connections)
                if (connection->peer != nullptr)
                {
                    enet_peer_disconnect(connection->peer, kNotifiedDisconnect);
                    connection->state = Connection::State::kClosing;
                    anyLeft = true;
                }
            enet_host_flush(m_Host);
            const uint64_t end = GetKitTime() + blockMilliseconds;
            // Lets the intercept hook find this peer while the loop runs. Pongs taken meanwhile
            // land in m_Queue and are freed below.
            EnetPeer* previous = tServicing;
            tServicing = this;
            while (anyLeft && GetKitTime() < end)
            {
                ENetEvent event;
                const int result = enet_host_service(m_Host, &event, 1);
                if (result < 0)
                    break;
                // ENet hands over ownership of a received packet with the event, so it must be
                // destroyed even though its content no longer matters.
                if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
                anyLeft = false;
                for (auto& connection : m_Connections)
                    if (connection->peer != nullptr && connection->peer->state != ENET_PEER_STATE_DISCONNECTED)
                        anyLeft = true;
            }
            tServicing = previous;
            for (auto& connection : m_Connections)
                if (connection->peer != nullptr)
                {
                    // enet_peer_reset raises no event, so nothing else would clear the pointer
                    // before m_Connections is emptied.
                    connection->peer->data = nullptr;
                    enet_peer_reset(connection->peer);
                }
            enet_host_destroy(m_Host);
            m_Host = nullptr;
        }
        m_Connections.clear();
        for (Packet* packet : m_Queue)
            std::free(packet);
        m_Queue.clear();
        m_PendingPings.clear();
    }

    bool IsActive() const override { return m_Host != nullptr; }

    // True only means that the attempt has begun. The outcome comes through Receive, as an
    // accepted, refused or failed message.
    bool Connect(const char* host, uint16_t remotePort, const char* passwordData, int passwordLength, unsigned,
                 unsigned attempts, unsigned interval, uint64_t) override
    {
        if (m_Host == nullptr || host == nullptr || remotePort == 0)
            return false;
        const std::string resolved = ResolveHostName(host);
        SystemAddress target;
        if (resolved.empty() || !target.SetFromString(resolved.c_str(), remotePort))
            return false;
        // One connection per address, whatever its state: one that is still closing blocks a new
        // attempt until it is removed.
        if (FindConnection(target) != nullptr)
            return false;
        ENetAddress address;
        address.host = target.binaryAddress;
        address.port = target.port;
        ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
        if (peer == nullptr)
            return false;
        auto connection = std::make_unique<Connection>();
        connection->peer = peer;
        connection->address = target;
        connection->outgoing = true;
        connection->state = Connection::State::kAwaitingTransport;
        if (passwordData != nullptr && passwordLength > 0)
            connection->password.assign(passwordData, size_t(passwordLength));
        // 6 attempts at 500 ms give 3000 ms. Zeros count as 1 attempt and 500 ms, and the 1000 ms
        // floor below then raises that to a second. The window covers the whole handshake, not
        // just ENet's connect.
        const uint64_t window = uint64_t(attempts == 0 ? 1 : attempts) * (interval == 0 ? 500 : interval);
        connection->deadline = GetKitTime() + std::max<uint64_t>(window, 1000);
        // Taken before the move; moving the unique_ptr into the vector does not move the
        // Connection itself.
        peer->data = connection.get();
        m_Connections.push_back(std::move(connection));
        // Sends the connect request now instead of waiting for the next Service.
        enet_host_flush(m_Host);
        return true;
    }

    void SetMaximumIncomingConnections(unsigned count) override { m_MaxIncoming = count; }
    unsigned GetMaximumIncomingConnections() const override { return m_MaxIncoming; }
    unsigned GetMaximumNumberOfPeers() const override { return m_MaxPeers; }

    unsigned NumberOfConnections() const override
    {
        unsigned count = 0;
        for (const auto& connection : m_Connections)
            if (connection->state == Connection::State::kConnected)
                ++count;
        return count;
    }

    // An empty password means that none is asked for. A change affects handshakes whose proof has
    // yet to arrive, not peers already connected.
    void SetIncomingPassword(const char* passwordData, int passwordLength) override
    {
        m_Password.clear();
        if (passwordData != nullptr && passwordLength > 0)
            m_Password.assign(passwordData, std::min(size_t(passwordLength), kMaxPasswordBytes));
    }
    std::string GetIncomingPassword() const override { return m_Password; }

    // Takes effect only before Startup, so the setting cannot change between the challenge and the
    // proof of a handshake. The arguments are ignored.
    void InitializeSecurity(const char*, const char*) override
    {
        if (m_Host == nullptr)
            m_Security = true;
    }
    void DisableSecurity() override
    {
        if (m_Host == nullptr)
            m_Security = false;
    }
    bool IsSecurityEnabled() const override { return m_Security; }

    // Sends whole bytes: a stream of 13 bits goes out as 2 bytes, and the receiver's bitSize will
    // say 16.
    bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const SystemAddress& target, bool broadcast) override
    {
        if (stream == nullptr)
            return false;
        return Send(reinterpret_cast<const char*>(stream->GetData()), int(stream->GetNumberOfBytesUsed()), priority,
                    reliability, orderingChannel, target, broadcast);
    }

    // Without broadcast the message goes to target alone; with it, to each connected peer except
    // target. True when at least one peer took it. The priority is not used.
    bool Send(const char* data, int length, PacketPriority, PacketReliability reliability, char orderingChannel,
              const SystemAddress& target, bool broadcast) override
    {
        if (m_Host == nullptr || data == nullptr || length <= 0)
            return false;
        if (size_t(length) > kMaxMessageBytes)
        {
            KitLog("Refused to send a message of %d bytes; the limit is %zu.", length, kMaxMessageBytes);
            return false;
        }
        bool sent = false;
        for (auto& connection : m_Connections)
        {
            if (connection->state != Connection::State::kConnected)
                continue;
            const bool match = connection->address == target;
            if (broadcast ? match : !match)
                continue;
            // Each receiver gets its own ENet packet, because a sealed message differs from one
            // connection to the next.
            sent |= SendTo(*connection, reinterpret_cast<const unsigned char*>(data), size_t(length), reliability,
                           orderingChannel);
            if (!broadcast)
                break;
        }
        if (sent)
            enet_host_flush(m_Host);
        return sent;
    }

    // Hands out one packet, which the caller must give back through DeallocatePacket. ENet, the
    // plugins' Update and the deadlines run only when the queue is empty, so a caller should keep
    // calling until it gets null.
    Packet* Receive() override
    {
        if (m_Host == nullptr)
            return nullptr;
        if (m_Queue.empty())
            Service();
        if (m_Queue.empty())
            return nullptr;
        Packet* packet = m_Queue.front();
        m_Queue.pop_front();
        return packet;
    }

    void DeallocatePacket(Packet* packet) override { std::free(packet); }

    void CloseConnection(const SystemAddress& target, bool notify, unsigned char, PacketPriority) override
    {
        for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
        {
            Connection& connection = **it;
            if (connection.address != target || connection.peer == nullptr)
                continue;
            for (PluginInterface* plugin : m_Plugins)
                plugin->OnClosedConnection(target);
            if (notify)
            {
                // The connection stays listed while ENet delivers what is still queued and then
                // says goodbye; the disconnect event removes it. Being in kClosing keeps that
                // event from being reported as a lost connection.
                connection.state = Connection::State::kClosing;
                enet_peer_disconnect_later(connection.peer, kNotifiedDisconnect);
                enet_host_flush(m_Host);
            }
            else
            {
                // Without notice the other side hears nothing and finds out by its own timeout.
                connection.peer->data = nullptr;
                enet_peer_reset(connection.peer);
                m_Connections.erase(it);
            }
            return;
        }
    }

    // An address that was never connected and one already removed look the same: false. The flags
    // decide for handshakes under way and for goodbyes not yet finished.
    bool IsConnected(const SystemAddress& address, bool includeInProgress, bool includeDisconnecting) const override
    {
        const Connection* connection = FindConnection(address);
        if (connection == nullptr)
            return false;
        if (connection->state == Connection::State::kConnected)
            return true;
        if (connection->state == Connection::State::kClosing)
            return includeDisconnecting;
        return includeInProgress;
    }

    bool Ping(const char* host, uint16_t remotePort, bool, unsigned) override
    {
        if (m_Host == nullptr || host == nullptr)
            return false;
        const std::string resolved = ResolveHostName(host);
        SystemAddress target;
        if (resolved.empty() || !target.SetFromString(resolved.c_str(), remotePort))
            return false;
        const uint64_t now = GetKitTime();
        // Run before the count is checked, so that pings nobody answered do not use up the limit.
        ExpirePings(now);
        if (m_PendingPings.size() >= kMaxPendingPings)
            return false;
        unsigned char datagram[kPingBytes];
        std::memcpy(datagram, kPingMagic, 4);
        datagram[4] = kPingKind;
        PutU64(datagram + 5, now);
        if (!SendDatagram(target, datagram, sizeof datagram))
            return false;
        // Recorded only after the datagram went out. The map is keyed by address, so a second ping
        // to the same address renews the entry, and a single pong then settles both.
        m_PendingPings[target] = now;
        return true;
    }

    void SetOccasionalPing(bool doPing) override { m_OccasionalPing = doPing; }

    // An address without a connection has no known clock offset, and its time comes back
    // unchanged.
    uint64_t RemoteTimeToLocal(const SystemAddress& from, uint64_t remoteTime) const override
    {
        const Connection* connection = FindConnection(from);
        return connection != nullptr ? ToLocalTime(*connection, remoteTime) : remoteTime;
    }

    int GetLastPing(const SystemAddress& address) const override
    {
        const Connection* connection = FindConnection(address);
        if (connection == nullptr || connection->peer == nullptr || connection->state != Connection::State::kConnected)
            return -1;
        // The latest round trip ENet measured, in milliseconds; GetAveragePing gives ENet's
        // smoothed value instead.
        return int(connection->peer->lastRoundTripTime);
    }

    int GetAveragePing(const SystemAddress& address) const override
    {
        const Connection* connection = FindConnection(address);
        if (connection == nullptr || connection->peer == nullptr || connection->state != Connection::State::kConnected)
            return -1;
        return int(connection->peer->roundTripTime);
    }

    SystemAddress GetInternalID(const SystemAddress&) const override
    {
        if (m_Host == nullptr)
            return kUnassignedSystemAddress;
        SystemAddress own = FromEnet(m_Host->address);
        // A host bound to every interface has no single address of its own, so loopback stands in,
        // with the host's port.
        if (own.binaryAddress == ENET_HOST_ANY)
            own.SetFromString("127.0.0.1", m_Host->address.port);
        return own;
    }

    // Only outgoing connections learn how we look from outside. An unassigned target takes the
    // first such answer, or falls back to the internal address; an assigned target without an
    // answer gives the unassigned address.
    SystemAddress GetExternalID(const SystemAddress& target) const override
    {
        for (const auto& connection : m_Connections)
            if (connection->externalAddress.IsAssigned() && (!target.IsAssigned() || connection->address == target))
                return connection->externalAddress;
        return target.IsAssigned() ? kUnassignedSystemAddress : GetInternalID(target);
    }

    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const override
    {
        // An unassigned address asks for this peer's own identifier.
        if (!address.IsAssigned())
            return m_Guid;
        const Connection* connection = FindConnection(address);
        return connection != nullptr ? connection->guid : kUnassignedGuid;
    }

    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const override
    {
        // The identifier is stored before the handshake is finished, so the state is checked too.
        for (const auto& connection : m_Connections)
            if (connection->guid == guid && connection->state == Connection::State::kConnected)
                return connection->address;
        return kUnassignedSystemAddress;
    }

    RakNetGUID GetMyGUID() const override { return m_Guid; }

    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function) override
    {
        if (name != nullptr && function != nullptr)
            m_Functions[name] = function;
    }

    void UnregisterAsRemoteProcedureCall(const char* name) override
    {
        if (name != nullptr)
            m_Functions.erase(name);
    }

    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& target, bool broadcast, const uint64_t* includedTimestamp,
             uint8_t relayHeader, const SystemAddress& relayDestination) override
    {
        if (name == nullptr)
            return false;
        // The scratch stream keeps its storage between calls. It can be reused straight after
        // Send, because ENet or the sealer has copied the bytes into a packet by then.
        m_RPCScratch.Reset();
        WriteRPCMessage(m_RPCScratch, name, parameters, includedTimestamp, relayHeader, relayDestination);
        return Send(&m_RPCScratch, priority, reliability, orderingChannel, target, broadcast);
    }

    // Null when the function was called, else the reason in m_Refusal, which the next refusal
    // overwrites. The message must begin with a time stamp or the RPC identifier, so a relay
    // header from WriteRPCMessage has to be taken off before.
    const char* HandleRPCPacket(const unsigned char* data, unsigned length, const SystemAddress& sender) override
    {
        BitStream in(data, length, false);
        uint8_t identifier = 0;
        RPCParameters parameters;
        if (!in.Read(identifier))
            return Refuse("An empty RPC message from %s was refused.", sender.ToString().c_str());
        if (identifier == kMsgTimestamp)
        {
            if (!in.Read(parameters.timestamp) || !in.Read(identifier))
                return Refuse("A truncated RPC message from %s was refused.", sender.ToString().c_str());
            parameters.hasTimestamp = true;
        }
        if (identifier != kMsgRemoteProcedureCall)
            return Refuse("Message %d from %s is not an RPC.", int(identifier), sender.ToString().c_str());
        std::string name;
        uint32_t bits = 0;
        if (!StringCompressor::Instance()->DecodeString(&name, kMaxRPCNameBytes, &in) || !in.Read(bits))
            return Refuse("A truncated RPC message from %s was refused.", sender.ToString().c_str());
        // The count comes from the sender and sizes the buffer below, so it is held against what
        // really arrived first.
        if (bits > in.GetNumberOfUnreadBits())
            return Refuse("RPC %s from %s claims %u parameter bits but %zu are left.", name.c_str(),
                          sender.ToString().c_str(), bits, in.GetNumberOfUnreadBits());
        auto function = m_Functions.find(name);
        if (function == m_Functions.end())
            return Refuse("RPC %s from %s is not registered.", name.c_str(), sender.ToString().c_str());
        // 13 bits need (13 + 7) / 8 = 2 bytes, and one more is added. The spare zero byte ends the
        // data and keeps the pointer valid for a call without parameters.
        std::vector<unsigned char> input((bits + 7) / 8 + 1, 0);
        // Left-aligned, as WriteRPCMessage wrote them: the bits of a partial last byte stay at its
        // high end, where a BitStream over the input expects them.
        in.ReadBits(input.data(), bits, false);
        parameters.functionName = function->first.c_str();
        // Points into a local buffer, so the called function must copy whatever it wants to keep.
        parameters.input = input.data();
        parameters.numberOfBitsOfData = bits;
        parameters.sender = sender;
        parameters.senderGuid = GetGuidFromSystemAddress(sender);
        parameters.recipient = this;
        function->second(&parameters);
        return nullptr;
    }

    // Attaching twice does nothing. The order of attachment is the order in which Deliver offers
    // packets. The peer does not own its plugins.
    void AttachPlugin(PluginInterface* plugin) override
    {
        if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
            return;
        m_Plugins.push_back(plugin);
        plugin->OnAttach(this);
    }

    void DetachPlugin(PluginInterface* plugin) override
    {
        auto it = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
        if (it == m_Plugins.end())
            return;
        // Taken off the list before OnDetach, so the plugin gets no further callbacks from this
        // peer.
        m_Plugins.erase(it);
        plugin->OnDetach();
    }

private:
    // The printf attribute counts the hidden this as argument 1, hence 2 and 3. Text longer than
    // m_Refusal is cut and still terminated.
    const char* Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(m_Refusal, sizeof m_Refusal, format, args);
        va_end(args);
        return m_Refusal;
    }

    // With an offset of 1200, remote time 5000 is 3800 here. A result below zero, such as 5000
    // with an offset of 6000, becomes 0 instead of wrapping to a huge unsigned time.
    static uint64_t ToLocalTime(const Connection& connection, uint64_t remoteTime)
    {
        const int64_t local = int64_t(remoteTime) - connection.clockOffset;
        return uint64_t(local < 0 ? 0 : local);
    }

    // Finds a connection in any state, pending and closing ones included; callers that need an
    // established one check the state themselves.
    Connection* FindConnection(const SystemAddress& address) const
    {
        for (const auto& connection : m_Connections)
            if (connection->address == address && connection->peer != nullptr)
                return connection.get();
        return nullptr;
    }

    unsigned IncomingConnected() const
    {
        unsigned count = 0;
        for (const auto& connection : m_Connections)
            if (!connection->outgoing && connection->state == Connection::State::kConnected)
                ++count;
        return count;
    }

    // Uses the host's own socket, so the receiver sees the port this peer listens on and its
    // answer comes back through the intercept hook. An error and a datagram that was not sent both
    // compare unequal to the length and answer false.
    bool SendDatagram(const SystemAddress& target, const unsigned char* data, size_t length)
    {
        ENetAddress address;
        address.host = target.binaryAddress;
        address.port = target.port;
        ENetBuffer buffer;
        buffer.data = const_cast<unsigned char*>(data);
        buffer.dataLength = length;
        return enet_socket_send(m_Host->socket, &address, &buffer, 1) == int(length);
    }

    // ENet takes over the packet only when enet_peer_send succeeds; after a failure it is still
    // ours to destroy. Reliable delivery on the one channel keeps the handshake messages in order.
    bool SendControl(Connection& connection, const unsigned char* data, size_t length)
    {
        ENetPacket* packet = enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE);
        if (packet == nullptr)
            return false;
        if (enet_peer_send(connection.peer, 0, packet) != 0)
        {
            enet_packet_destroy(packet);
            return false;
        }
        enet_host_flush(m_Host);
        return true;
    }

    bool SendTo(Connection& connection, const unsigned char* data, size_t length, PacketReliability reliability,
                char orderingChannel)
    {
        // Reliable unless one of the two unreliable kinds is asked for. With no flags at all ENet
        // sends unreliably but drops packets that arrive behind a newer one; unsequenced packets
        // are delivered as they come.
        enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
        if (reliability == kUnreliable)
            flags = ENET_PACKET_FLAG_UNSEQUENCED;
        else if (reliability == kUnreliableSequenced)
            flags = 0;
        ENetPacket* packet;
        if (connection.secure)
        {
            // Sealed straight into the packet's own bytes.
            packet = enet_packet_create(nullptr, length + kitcrypto::kSealOverhead, flags);
            if (packet != nullptr && !connection.sendSealer.Seal(data, length, packet->data))
            {
                enet_packet_destroy(packet);
                return false;
            }
        }
        else
        {
            packet = enet_packet_create(data, length, flags);
        }
        if (packet == nullptr)
            return false;
        // Ordering channels 0 to 31 become ENet channels 1 to 32, leaving 0 to the handshake; 32
        // wraps round to 1. The cast comes first because char may be signed: -1 becomes 255, then
        // 31, then channel 32.
        const enet_uint8 channel = enet_uint8(1 + (static_cast<unsigned char>(orderingChannel) & 31));
        if (enet_peer_send(connection.peer, channel, packet) != 0)
        {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void Enqueue(uint8_t identifier, const Connection& connection)
    {
        Enqueue(&identifier, 1, connection.address, connection.guid);
    }

    // The Packet and its bytes share one malloc block, the bytes right behind the struct, so a
    // single free releases both. No destructor is run for it, so Packet must not gain members that
    // need one.
    Packet* AllocatePacket(size_t length, const SystemAddress& from, const RakNetGUID& guid)
    {
        Packet* packet = static_cast<Packet*>(std::malloc(sizeof(Packet) + length));
        if (packet == nullptr)
            return nullptr;
        new (packet) Packet();
        packet->data = reinterpret_cast<unsigned char*>(packet + 1);
        packet->length = uint32_t(length);
        packet->bitSize = uint32_t(length * 8);
        packet->systemAddress = from;
        packet->guid = guid;
        return packet;
    }

    // Takes ownership of the packet. The first plugin that answers true ends its journey and the
    // packet is freed at once, so a plugin must not keep the pointer.
    void Deliver(Packet* packet)
    {
        for (PluginInterface* plugin : m_Plugins)
            if (plugin->OnReceive(packet))
            {
                std::free(packet);
                return;
            }
        m_Queue.push_back(packet);
    }

    void Enqueue(const unsigned char* data, size_t length, const SystemAddress& from, const RakNetGUID& guid)
    {
        Packet* packet = AllocatePacket(length, from, guid);
        if (packet == nullptr)
            return;
        std::memcpy(packet->data, data, length);
        Deliver(packet);
    }

    void Service()
    {
        for (PluginInterface* plugin : m_Plugins)
            plugin->Update();
        // The former value is put back afterwards, so servicing one peer inside another's turn
        // leaves the outer one in place.
        EnetPeer* previous = tServicing;
        tServicing = this;
        ENetEvent event;
        // Handshake steps and packets consumed by plugins leave the queue empty, so the loop is
        // also bounded by a number of events; otherwise a steady flow of them could hold the
        // caller here.
        int guard = 0;
        // Up to the first packet: ENet keeps the rest for the next receive.
        while (m_Queue.empty() && m_Host != nullptr && guard++ < 4096 && enet_host_service(m_Host, &event, 0) > 0)
            HandleEvent(event);
        tServicing = previous;
        CheckDeadlines();
    }

    // An event's peer leads to its Connection through the data pointer: Connect sets it for
    // outgoing ones, while a newcomer arrives with null and gets its Connection here.
    void HandleEvent(ENetEvent& event)
    {
        Connection* connection = static_cast<Connection*>(event.peer->data);
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            if (connection != nullptr && connection->outgoing)
            {
                connection->address = FromEnet(event.peer->address);
                // An unacknowledged reliable packet ends the connection after 10 seconds at the
                // latest and not before 5; between the two, ENet goes by the number of resends.
                enet_peer_timeout(event.peer, 32, 5000, 10000);
                // Kind, version, our identifier and our time, at offsets 0, 1, 5 and 13: 21 bytes,
                // the exact length HandleControl asks for.
                unsigned char hello[1 + 4 + 8 + 8];
                hello[0] = kControlHello;
                hello[1] = 0;
                hello[2] = 0;
                hello[3] = 0;
                hello[4] = kKitProtocolVersion;
                PutU64(hello + 5, m_Guid.g);
                connection->helloTime = GetKitTime();
                PutU64(hello + 13, connection->helloTime);
                connection->state = Connection::State::kAwaitingChallenge;
                SendControl(*connection, hello, sizeof hello);
            }
            else
            {
                // Nothing is reported yet. The application hears of an incoming peer only once its
                // proof has been accepted.
                auto incoming = std::make_unique<Connection>();
                incoming->peer = event.peer;
                incoming->address = FromEnet(event.peer->address);
                incoming->state = Connection::State::kAwaitingHello;
                incoming->deadline = GetKitTime() + kHandshakeTimeoutMs;
                enet_peer_timeout(event.peer, 32, 5000, 10000);
                event.peer->data = incoming.get();
                m_Connections.push_back(std::move(incoming));
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (connection != nullptr)
            {
                if (event.channelID == 0)
                    HandleControl(*connection, event.packet->data, event.packet->dataLength);
                else
                    HandleMessage(*connection, event.packet->data, event.packet->dataLength);
            }
            // Ours to destroy whatever the handlers did. They may have aborted and deleted the
            // Connection, so it must not be touched after them.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (connection != nullptr)
            {
                // ENet passes on the number the other side gave with its disconnect, which tells a
                // goodbye from a timeout. A peer that leaves during an incoming handshake is not
                // reported, as the application never knew of it.
                if (connection->state == Connection::State::kConnected)
                    Enqueue(event.data == kNotifiedDisconnect ? kMsgDisconnectionNotification : kMsgConnectionLost,
                            *connection);
                else if (connection->outgoing && connection->state != Connection::State::kClosing)
                    Enqueue(kMsgConnectionAttemptFailed, *connection);
                for (PluginInterface* plugin : m_Plugins)
                    plugin->OnClosedConnection(connection->address);
                // Comes last, because the reports above still read the address and identifier from
                // the Connection.
                RemoveConnection(connection);
            }
            event.peer->data = nullptr;
            break;
        default:
            break;
        }
    }

    void RemoveConnection(Connection* connection)
    {
        for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
            if (it->get() == connection)
            {
                if (connection->peer != nullptr)
                    connection->peer->data = nullptr;
                m_Connections.erase(it);
                return;
            }
    }

    // Drops a connection whose handshake broke the protocol.
    void Abort(Connection& connection, const char* why)
    {
        KitLog("Dropped the connection with %s: %s", connection.address.ToString().c_str(), why);
        // Worked out before the Connection goes away. A refused attempt is already in kClosing and
        // was reported then, so it is not reported twice.
        const bool report = connection.outgoing && connection.state != Connection::State::kClosing;
        if (report)
            Enqueue(kMsgConnectionAttemptFailed, connection);
        connection.peer->data = nullptr;
        // The other side is not told. After RemoveConnection below the reference is dead, which is
        // why callers return straight after Abort.
        enet_peer_reset(connection.peer);
        RemoveConnection(&connection);
    }

    // Tells the connecting side why it is turned away. The delayed disconnect lets the reliable
    // result arrive first; an immediate one would discard it from the queue.
    void Refuse(Connection& connection, uint8_t code)
    {
        const unsigned char result[2] = {kControlResult, code};
        SendControl(connection, result, sizeof result);
        connection.state = Connection::State::kClosing;
        enet_peer_disconnect_later(connection.peer, 0);
        enet_host_flush(m_Host);
    }

    // The handshake, both roles in one function: hello, challenge, auth, result. Each branch needs
    // the right kind in the right state, and whatever matches none ends in the Abort at the
    // bottom. Connection may be deleted by Abort, so each branch returns at once after it.
    void HandleControl(Connection& connection, const unsigned char* data, size_t length)
    {
        using State = Connection::State;
        if (length == 0)
            return Abort(connection, "an empty handshake message");
        const uint8_t kind = data[0];
        if (kind == kControlHello && connection.state == State::kAwaitingHello)
        {
            if (length != 21)
                return Abort(connection, "a malformed hello");
            const uint32_t version = (uint32_t(data[1]) << 24) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 8) | data[4];
            // The other side is still waiting for a challenge, so this result reaches it out of
            // turn, and its Abort reports the failed attempt.
            if (version != kKitProtocolVersion)
                return Refuse(connection, kMsgConnectionAttemptFailed);
            connection.guid = RakNetGUID(GetU64(data + 5));
            const uint64_t clientTime = GetU64(data + 13);
            // New for each connection, so a proof made for one handshake does not fit another.
            kitcrypto::RandomBytes(connection.nonce, sizeof connection.nonce);
            connection.secure = m_Security;
            // The field order is a contract with the challenge branch below: kind, our identifier,
            // the client's time, our time, nonce, the flag for encryption, the public key if the
            // flag is set, and the client's address as seen here.
            BitStream challenge;
            challenge.Write(uint8_t(kControlChallenge));
            challenge.Write(m_Guid.g);
            challenge.Write(clientTime);
            challenge.Write(GetKitTime());
            challenge.WriteAlignedBytes(connection.nonce, sizeof connection.nonce);
            challenge.Write(uint8_t(connection.secure ? 1 : 0));
            if (connection.secure)
            {
                connection.exchange = std::make_unique<kitcrypto::KeyExchange>();
                if (!connection.exchange->Valid())
                    return Abort(connection, "no key could be made");
                challenge.WriteAlignedBytes(connection.exchange->PublicKey(), kitcrypto::kPublicKeyBytes);
            }
            WriteSystemAddress(challenge, connection.address);
            connection.state = State::kAwaitingAuth;
            SendControl(connection, challenge.GetData(), challenge.GetNumberOfBytesUsed());
            return;
        }
        if (kind == kControlChallenge && connection.state == State::kAwaitingChallenge)
        {
            BitStream in(data, length, false);
            uint8_t ignored = 0;
            uint64_t serverGuid = 0, echoedTime = 0, serverTime = 0;
            uint8_t secure = 0;
            unsigned char serverPublic[kitcrypto::kPublicKeyBytes] = {};
            SystemAddress seenAs;
            bool ok = in.Read(ignored) && in.Read(serverGuid) && in.Read(echoedTime) && in.Read(serverTime) &&
                      in.ReadAlignedBytes(connection.nonce, sizeof connection.nonce) && in.Read(secure) && secure <= 1;
            if (ok && secure == 1)
                ok = in.ReadAlignedBytes(serverPublic, sizeof serverPublic);
            // The fields are whole bytes, so fewer than 8 bits left means that no extra byte
            // follows.
            ok = ok && ReadSystemAddress(in, seenAs) && in.GetNumberOfUnreadBits() < 8;
            if (!ok)
                return Abort(connection, "a malformed challenge");
            const uint64_t now = GetKitTime();
            connection.guid = RakNetGUID(serverGuid);
            // Takes the server's time as read halfway through the round trip. A hello at 1000
            // answered at 1100 has its middle at 1050; a server time of 6050 then gives an offset
            // of 5000. Unequal travel times show up as an error of up to half the round trip.
            connection.clockOffset = int64_t(serverTime) - int64_t((connection.helloTime + now) / 2);
            connection.externalAddress = seenAs;
            connection.secure = secure == 1;

            // What the proof covers: the nonce, the client's identifier, the server's, and with
            // encryption the client's public key, then the server's. The auth branch must build
            // the same bytes in the same order, or no password would match.
            std::vector<unsigned char> proof(connection.nonce, connection.nonce + sizeof connection.nonce);
            unsigned char guids[16];
            PutU64(guids, m_Guid.g);
            PutU64(guids + 8, serverGuid);
            proof.insert(proof.end(), guids, guids + 16);
            BitStream auth;
            auth.Write(uint8_t(kControlAuth));
            auth.Write(secure);
            if (connection.secure)
            {
                connection.exchange = std::make_unique<kitcrypto::KeyExchange>();
                unsigned char sendKey[kitcrypto::kKeyBytes], receiveKey[kitcrypto::kKeyBytes];
                // False marks the connecting side; the accepting side derives its keys with true.
                if (!connection.exchange->Valid() ||
                    !connection.exchange->Derive(serverPublic, connection.nonce, false, sendKey, receiveKey))
                    return Abort(connection, "the key exchange failed");
                // The second arguments pair up across the connection: the value given to
                // sendSealer here goes to receiveSealer on the accepting side, and the other way
                // round. Changing one end alone would make messages fail to open.
                connection.sendSealer.SetKey(sendKey, 0x63327300u);
                connection.receiveSealer.SetKey(receiveKey, 0x73326300u);
                auth.WriteAlignedBytes(connection.exchange->PublicKey(), kitcrypto::kPublicKeyBytes);
                proof.insert(proof.end(), connection.exchange->PublicKey(),
                             connection.exchange->PublicKey() + kitcrypto::kPublicKeyBytes);
                proof.insert(proof.end(), serverPublic, serverPublic + sizeof serverPublic);
                // Dropped only now, after its public key has gone into both the message and the
                // proof.
                connection.exchange.reset();
            }
            unsigned char mac[kitcrypto::kMacBytes];
            // Computed even with an empty password, so the message has the same layout whether or
            // not the server asks for one.
            kitcrypto::Hmac(reinterpret_cast<const unsigned char*>(connection.password.data()), connection.password.size(),
                            proof.data(), proof.size(), mac);
            auth.WriteAlignedBytes(mac, sizeof mac);
            // A negative offset travels as its two's complement and is turned back by the cast on
            // the other side.
            auth.Write(uint64_t(connection.clockOffset));
            // The password is not needed any more.
            std::fill(connection.password.begin(), connection.password.end(), '\0');
            connection.password.clear();
            connection.state = State::kAwaitingResult;
            SendControl(connection, auth.GetData(), auth.GetNumberOfBytesUsed());
            return;
        }
        if (kind == kControlAuth && connection.state == State::kAwaitingAuth)
        {
            BitStream in(data, length, false);
            uint8_t ignored = 0, secure = 0;
            unsigned char clientPublic[kitcrypto::kPublicKeyBytes] = {};
            unsigned char mac[kitcrypto::kMacBytes];
            uint64_t offset = 0;
            bool ok = in.Read(ignored) && in.Read(secure) && secure <= 1;
            if (ok && secure == 1)
                ok = in.ReadAlignedBytes(clientPublic, sizeof clientPublic);
            ok = ok && in.ReadAlignedBytes(mac, sizeof mac) && in.Read(offset) && in.GetNumberOfUnreadBits() < 8;
            if (!ok)
                return Abort(connection, "a malformed proof");
            // The client must answer in the mode offered in the challenge, since the length of the
            // proof and the use of the sealers depend on it.
            if ((secure == 1) != connection.secure)
                return Refuse(connection, kMsgPublicKeyMismatch);
            std::vector<unsigned char> proof(connection.nonce, connection.nonce + sizeof connection.nonce);
            unsigned char guids[16];
            // Client first, then server, as the client wrote them; here the client's identifier is
            // the remote one.
            PutU64(guids, connection.guid.g);
            PutU64(guids + 8, m_Guid.g);
            proof.insert(proof.end(), guids, guids + 16);
            if (connection.secure)
            {
                proof.insert(proof.end(), clientPublic, clientPublic + sizeof clientPublic);
                proof.insert(proof.end(), connection.exchange->PublicKey(),
                             connection.exchange->PublicKey() + kitcrypto::kPublicKeyBytes);
            }
            // Without a password set here the code is not compared, and a client that sent one is
            // let in all the same.
            if (!m_Password.empty())
            {
                unsigned char expected[kitcrypto::kMacBytes];
                kitcrypto::Hmac(reinterpret_cast<const unsigned char*>(m_Password.data()), m_Password.size(), proof.data(),
                                proof.size(), expected);
                if (!kitcrypto::SameBytes(expected, mac, sizeof mac))
                    return Refuse(connection, kMsgInvalidPassword);
            }
            // Checked after the password, so a wrong password is reported even when the host is
            // full. m_MaxIncoming starts at 0, so nobody gets in before
            // SetMaximumIncomingConnections is called. Outgoing connections do not count.
            if (IncomingConnected() >= m_MaxIncoming)
                return Refuse(connection, kMsgNoFreeIncomingConnections);
            if (connection.secure)
            {
                unsigned char sendKey[kitcrypto::kKeyBytes], receiveKey[kitcrypto::kKeyBytes];
                if (!connection.exchange->Derive(clientPublic, connection.nonce, true, sendKey, receiveKey))
                    return Refuse(connection, kMsgPublicKeyMismatch);
                connection.sendSealer.SetKey(sendKey, 0x73326300u);
                connection.receiveSealer.SetKey(receiveKey, 0x63327300u);
                connection.exchange.reset();
            }
            // The client sent our clock minus its own, and this field holds the remote clock minus
            // ours, hence the sign. For 5000 it becomes -5000, and client time 1100 is read as
            // 6100 here.
            connection.clockOffset = -int64_t(offset);
            connection.state = State::kConnected;
            // 0 stands for success in the result, which is why refusals carry nonzero message
            // codes.
            const unsigned char result[2] = {kControlResult, 0};
            SendControl(connection, result, sizeof result);
            Enqueue(kMsgNewIncomingConnection, connection);
            return;
        }
        if (kind == kControlResult && connection.state == State::kAwaitingResult)
        {
            if (length != 2)
                return Abort(connection, "a malformed handshake result");
            if (data[1] == 0)
            {
                connection.state = State::kConnected;
                Enqueue(kMsgConnectionRequestAccepted, connection);
                return;
            }
            const uint8_t code = data[1];
            // The code is about to become a message identifier for the application, so only the
            // known refusals pass; otherwise the other side could make up any message kind.
            if (code != kMsgNoFreeIncomingConnections && code != kMsgInvalidPassword && code != kMsgPublicKeyMismatch &&
                code != kMsgConnectionBanned && code != kMsgConnectionAttemptFailed)
                return Abort(connection, "an unknown handshake result");
            Enqueue(code, connection);
            // The disconnect event that follows finds kClosing and does not report the failure a
            // second time.
            connection.state = State::kClosing;
            enet_peer_disconnect(connection.peer, 0);
            enet_host_flush(m_Host);
            return;
        }
        Abort(connection, "a handshake message out of turn");
    }

    // Turns a received ENet packet into a Packet of our own, opened if the connection is
    // encrypted, with its time stamp converted, and passes it to Deliver.
    void HandleMessage(Connection& connection, const unsigned char* data, size_t length)
    {
        // Messages that arrive after our goodbye are dropped quietly; before the end of the
        // handshake they break the protocol.
        if (connection.state != Connection::State::kConnected)
        {
            if (connection.state != Connection::State::kClosing)
                Abort(connection, "a message before the handshake finished");
            return;
        }
        Packet* packet;
        if (connection.secure)
        {
            // A sealed message must hold at least one byte beyond the overhead. Shorter ones would
            // wrap the subtraction below, and an empty one would leave no identifier to read.
            if (length <= kitcrypto::kSealOverhead)
                packet = nullptr;
            else if ((packet = AllocatePacket(length - kitcrypto::kSealOverhead, connection.address, connection.guid)) !=
                         nullptr &&
                     !connection.receiveSealer.Open(data, length, packet->data))
            {
                std::free(packet);
                packet = nullptr;
            }
            if (packet == nullptr)
            {
                KitLog("A message from %s failed authentication and was dropped.", connection.address.ToString().c_str());
                // The application gets a notice in place of the message; the connection itself
                // stays up.
                Enqueue(kMsgModifiedPacket, connection);
                return;
            }
        }
        else
        {
            // Empty messages are dropped because the identifier is read from data[0] below.
            if (length == 0 || (packet = AllocatePacket(length, connection.address, connection.guid)) == nullptr)
                return;
            std::memcpy(packet->data, data, length);
        }
        // The length is checked so that a short message that merely begins with the identifier is
        // not read past its end.
        if (packet->data[0] == kMsgTimestamp && packet->length >= kTimestampedIdentifierOffset)
        {
            // Time stamps arrive in the sender's clock; hand them out in ours.
            WriteMessageTime(packet->data, ToLocalTime(connection, ReadMessageTime(packet->data)));
        }
        Deliver(packet);
    }

    void CheckDeadlines()
    {
        const uint64_t now = GetKitTime();
        // The index moves on only when nothing was erased, since the next connection slides into
        // the freed place.
        for (size_t i = 0; i < m_Connections.size();)
        {
            Connection& connection = *m_Connections[i];
            const bool pending = connection.state != Connection::State::kConnected &&
                                 connection.state != Connection::State::kClosing;
            if (pending && now >= connection.deadline)
            {
                if (connection.outgoing)
                    Enqueue(kMsgConnectionAttemptFailed, connection);
                connection.peer->data = nullptr;
                enet_peer_reset(connection.peer);
                m_Connections.erase(m_Connections.begin() + i);
                continue;
            }
            ++i;
        }
        ExpirePings(now);
    }

    // An entry exactly kPingLifetimeMs old still stays. Erasing gives back the next iterator, so
    // the walk continues past dropped entries.
    void ExpirePings(uint64_t now)
    {
        for (auto it = m_PendingPings.begin(); it != m_PendingPings.end();)
            it = now - it->second > kPingLifetimeMs ? m_PendingPings.erase(it) : std::next(it);
    }

    // Sees each datagram before ENet does: 1 means that it was taken here, 0 leaves it to ENet.
    // The length is tested first because data[4] is read below.
    int Intercept(ENetHost* host)
    {
        const unsigned char* data = host->receivedData;
        const size_t length = host->receivedDataLength;
        if (length < 5 || std::memcmp(data, kPingMagic, 4) != 0)
            return 0;
        const SystemAddress from = FromEnet(host->receivedAddress);
        if (data[4] == kPingKind && length == kPingBytes)
        {
            unsigned char pong[kPongBytes];
            std::memcpy(pong, kPingMagic, 4);
            pong[4] = kPongKind;
            // The pinger's own time goes back untouched, so it can work out the round trip without
            // a shared clock, and this side has nothing to remember.
            std::memcpy(pong + 5, data + 5, 8);
            PutU64(pong + 13, m_Guid.g);
            SendDatagram(from, pong, sizeof pong);
            return 1;
        }
        if (data[4] == kPongKind && length == kPongBytes)
        {
            auto pinged = m_PendingPings.find(from);
            if (pinged == m_PendingPings.end())
            {
                KitLog("A pong from %s, which was not pinged, was dropped.", from.ToString().c_str());
                return 1;
            }
            // One pong per recorded ping: a repeat finds no entry and is dropped above.
            m_PendingPings.erase(pinged);
            // The application receives the identifier, then the eight bytes of its own send time
            // in the order PutU64 wrote them.
            unsigned char message[1 + 8];
            message[0] = kMsgPong;
            std::memcpy(message + 1, data + 5, 8);
            Enqueue(message, sizeof message, from, RakNetGUID(GetU64(data + 13)));
            return 1;
        }
        return 0;
    }

    static int InterceptCallback(ENetHost* host, ENetEvent*)
    {
        // The host is compared as well, so a peer is not handed datagrams that belong to another
        // host.
        return tServicing != nullptr && tServicing->m_Host == host ? tServicing->Intercept(host) : 0;
    }

    ENetHost* m_Host = nullptr;
    RakNetGUID m_Guid;
    unsigned m_MaxPeers = 0;
    unsigned m_MaxIncoming = 0;
    std::string m_Password;
    bool m_Security = false;
    bool m_OccasionalPing = false;
    std::vector<std::unique_ptr<Connection>> m_Connections;
    // Owns its packets: they leave through Receive, or are freed in Shutdown.
    std::deque<Packet*> m_Queue;
    std::map<SystemAddress, uint64_t> m_PendingPings;
    std::map<std::string, RPCFunction> m_Functions;
    std::vector<PluginInterface*> m_Plugins;
    BitStream m_RPCScratch;
    char m_Refusal[512] = {};
};
}

SocketDescriptor::SocketDescriptor(uint16_t p, const char* host) : port(p)
{
    if (host != nullptr)
    {
        // strncpy leaves a name that fills the space without a terminator, so the last byte is set
        // by hand; a longer name is cut.
        std::strncpy(hostAddress, host, sizeof hostAddress - 1);
        hostAddress[sizeof hostAddress - 1] = '\0';
    }
}

void WriteSystemAddress(BitStream& out, const SystemAddress& address)
{
    const uint32_t complement = ~address.binaryAddress;
    out.WriteBits(reinterpret_cast<const unsigned char*>(&complement), 32);
    out.Write(address.port);
}

bool ReadSystemAddress(BitStream& in, SystemAddress& address)
{
    // Checked once for both fields, so neither read can run short and address is untouched when
    // the answer is false.
    if (in.GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t complement = 0;
    in.ReadBits(reinterpret_cast<unsigned char*>(&complement), 32);
    uint16_t port = 0;
    in.Read(port);
    address = SystemAddress(~complement, port);
    return true;
}

// Order on the wire: optional relay byte and destination, optional time stamp, identifier, name,
// bit count, parameters. A relayHeader of 0 means no relay part.
void WriteRPCMessage(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp,
                     uint8_t relayHeader, const SystemAddress& relayDestination)
{
    if (relayHeader != 0)
    {
        out.Write(relayHeader);
        WriteSystemAddress(out, relayDestination);
    }
    if (timestamp != nullptr)
    {
        out.Write(uint8_t(kMsgTimestamp));
        out.Write(*timestamp);
    }
    out.Write(uint8_t(kMsgRemoteProcedureCall));
    StringCompressor::Instance()->EncodeString(name, kMaxRPCNameBytes, &out);
    const uint32_t bits = parameters != nullptr ? uint32_t(parameters->GetNumberOfBitsUsed()) : 0;
    out.Write(bits);
    // Left-aligned, because a stream fills its bytes from the high bit. Of 13 parameter bits the
    // last 5 are the high bits of the second byte; right alignment would take its low bits
    // instead.
    if (bits != 0)
        out.WriteBits(parameters->GetData(), bits, false);
}

RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    return new EnetPeer();
}

void RakNetworkFactory::DestroyRakPeerInterface(RakPeerInterface* peer)
{
    // The destructor runs Shutdown(0), so goodbyes are sent but not waited for. Call Shutdown with
    // a time first to give them a chance to be acknowledged.
    delete peer;
}

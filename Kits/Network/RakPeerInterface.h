#pragma once
#include "Kits/Network/BitStream.h"
#include "Kits/Network/MessageIdentifiers.h"
#include "Kits/Network/NetworkTypes.h"

#include <cstdint>
#include <string>

class RakPeerInterface;

// The local socket of a peer: its port (0: any free port) and the address to bind (empty:
// every interface).
struct SocketDescriptor
{
    uint16_t port = 0;
    char hostAddress[32] = {};

    SocketDescriptor() {}
    SocketDescriptor(uint16_t p, const char* host);
};

// What a kit RPC handler receives.
struct RPCParameters
{
    const char* functionName = nullptr;
    // The call's parameter bits (numberOfBitsOfData of them), valid during the call.
    const unsigned char* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    RakNetGUID senderGuid;
    RakPeerInterface* recipient = nullptr;
    // The call's time stamp in this peer's clock, when it carried one.
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
};

typedef void (*RPCFunction)(RPCParameters* parameters);

// A plug-in the peer runs beside itself: it sees every packet first and may keep it.
class PluginInterface
{
public:
    virtual ~PluginInterface() {}
    virtual void OnAttach(RakPeerInterface* peer) { m_Peer = peer; }
    virtual void OnDetach() { m_Peer = nullptr; }
    // Called at each receive of the peer, before packets are handed out.
    virtual void Update() {}
    // True: the plug-in consumed the packet (the peer releases it).
    virtual bool OnReceive(Packet* packet) { return false; }
    virtual void OnClosedConnection(const SystemAddress& address) {}

protected:
    RakPeerInterface* m_Peer = nullptr;
};

// One network endpoint: a socket, its connections (in and out), reliable and sequenced
// channels, the connection handshake with password and optional encryption, unconnected
// pings, and remote procedure calls by name. All of it runs on the calling thread: the
// peer does its network work when it is asked to receive, and sends go out at once.
class RakPeerInterface
{
public:
    virtual ~RakPeerInterface() {}

    // Opens the socket with room for maxConnections connections (in and out). False when
    // the socket cannot be opened or the peer is active already.
    virtual bool Startup(unsigned maxConnections, int threadSleepMilliseconds, const SocketDescriptor* descriptors,
                         unsigned descriptorCount, int threadPriority = -99999) = 0;
    // Says goodbye to every connection (waiting at most blockMilliseconds for it to go
    // out), then closes the socket. Queued packets are dropped.
    virtual void Shutdown(unsigned blockMilliseconds, unsigned char orderingChannel = 0,
                          PacketPriority priority = kPriorityLow) = 0;
    virtual bool IsActive() const = 0;

    // Starts connecting; the outcome arrives as a packet: 14 accepted, or 15, 18, 23.
    // False when the address cannot be used or the peer is not active.
    virtual bool Connect(const char* host, uint16_t remotePort, const char* passwordData, int passwordLength,
                         unsigned socketIndex = 0, unsigned sendConnectionAttemptCount = 12,
                         unsigned timeBetweenSendConnectionAttemptsMS = 500, uint64_t timeoutTime = 0) = 0;
    virtual void SetMaximumIncomingConnections(unsigned count) = 0;
    virtual unsigned GetMaximumIncomingConnections() const = 0;
    // Connections that completed their handshake, in and out.
    virtual unsigned NumberOfConnections() const = 0;
    virtual unsigned GetMaximumNumberOfPeers() const = 0;
    // At most 255 bytes are kept; an empty password sets none.
    virtual void SetIncomingPassword(const char* passwordData, int passwordLength) = 0;
    virtual std::string GetIncomingPassword() const = 0;
    // Connections made from now on exchange keys and encrypt every message. Only while
    // not active (the call is ignored otherwise).
    virtual void InitializeSecurity(const char* publicKey, const char* privateKey) = 0;
    virtual void DisableSecurity() = 0;
    virtual bool IsSecurityEnabled() const = 0;

    virtual bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                      char orderingChannel, const SystemAddress& target, bool broadcast) = 0;
    virtual bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                      char orderingChannel, const SystemAddress& target, bool broadcast) = 0;
    // The next packet, or null. Kit RPCs are handed out too (see HandleRPCPacket).
    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;

    virtual void CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0, PacketPriority priority = kPriorityLow) = 0;
    virtual bool IsConnected(const SystemAddress& address, bool includeInProgress = false,
                             bool includeDisconnecting = false) const = 0;
    // An unconnected ping; the answer arrives as a pong (28) from that host.
    virtual bool Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections,
                      unsigned socketIndex = 0) = 0;
    virtual void SetOccasionalPing(bool doPing) = 0;
    // The latest round-trip sample to a connected system in milliseconds, -1 when none.
    virtual int GetLastPing(const SystemAddress& address) const = 0;
    virtual int GetAveragePing(const SystemAddress& address) const = 0;

    // This peer's own address (the bound one; 127.0.0.1 when bound to every interface).
    virtual SystemAddress GetInternalID(const SystemAddress& systemAddress = kUnassignedSystemAddress) const = 0;
    // The address a connected system sees us at (as it told us in the handshake); for
    // the unassigned address, the first one any system told us, else the internal one.
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const = 0;
    virtual SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const = 0;
    virtual RakNetGUID GetMyGUID() const = 0;
    // A time stamp (milliseconds) in the clock of a connected system, in ours; as it is for a
    // system not connected. Messages starting with a time stamp are converted on arrival;
    // this is for time stamps inside relayed messages.
    virtual uint64_t RemoteTimeToLocal(const SystemAddress& from, uint64_t remoteTime) const { return remoteTime; }

    // Remote procedure calls by name. A call travels as message 11: the name, the
    // parameter bit count (32 bits) and the bits; with a time stamp it is preceded by
    // 27 and the time; with a relay header (133, or 134 followed by the relay destination's
    // address) the whole call is prefixed so that a relay can forward it.
    virtual void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function) = 0;
    virtual void UnregisterAsRemoteProcedureCall(const char* name) = 0;
    virtual bool RPC(const char* name, const BitStream* parameters, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel, const SystemAddress& target, bool broadcast,
                     const uint64_t* includedTimestamp, uint8_t relayHeader = 0,
                     const SystemAddress& relayDestination = kUnassignedSystemAddress) = 0;
    // Runs the handler of a received call (11, or 27 ... 11); null when it ran, else the
    // reason it was refused.
    virtual const char* HandleRPCPacket(const unsigned char* data, unsigned length, const SystemAddress& sender) = 0;

    virtual void AttachPlugin(PluginInterface* plugin) = 0;
    virtual void DetachPlugin(PluginInterface* plugin) = 0;
};

// Writes a call as RPC sends it, without sending (relays and tests).
void WriteRPCMessage(BitStream& out, const char* name, const BitStream* parameters, const uint64_t* timestamp,
                     uint8_t relayHeader, const SystemAddress& relayDestination);
// A SystemAddress on the wire: 32 bits of the complemented IPv4 address, the port as 16 bits.
void WriteSystemAddress(BitStream& out, const SystemAddress& address);
bool ReadSystemAddress(BitStream& in, SystemAddress& address);

class RakNetworkFactory
{
public:
    static RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakPeerInterface* peer);
};

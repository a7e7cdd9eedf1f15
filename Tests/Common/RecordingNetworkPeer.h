/*
 * Replaces the network with plain public fields: outgoing calls are noted in lists that a test
 * reads, and incoming traffic is what the test queued beforehand. Both Send overloads and RPC end
 * in one recording Send, so sent keeps the messages in call order whatever their route. Receive
 * hands packets over in the order they were queued, and their ownership goes with them until
 * DeallocatePacket. HandleRPCPacket takes a message apart and calls the function registered under
 * its name. The succeeds flags choose what the matching calls return and must be set before the
 * call.
 */
#pragma once
#include "Kits/Network/RakPeerInterface.h"
#include "Kits/Network/StringCompressor.h"

#include <new>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

// A network peer that sends nothing: it records what the engine sends and hands out the
// packets a test queued, as if they had arrived from the addresses given. Kit RPCs are
// run by name as the real peer runs them.
class RecordingNetworkPeer : public RakPeerInterface
{
public:
    struct Sent
    {
        std::vector<unsigned char> bytes;
        SystemAddress target;
        PacketReliability reliability;
        bool broadcast;
    };

    // A packet as it would arrive from the address.
    void Queue(const std::vector<unsigned char>& bytes, const SystemAddress& from, uint64_t guid = 42)
    {
        // One malloc block holds the Packet with its bytes right behind it, so a single free
        // releases both.
        Packet* packet = static_cast<Packet*>(std::malloc(sizeof(Packet) + bytes.size() + 1));
        // malloc gives raw memory, so the constructor runs in place before the fields are set.
        // Packets are released by std::free without a destructor call, so Packet must not come to
        // own resources.
        new (packet) Packet();
        packet->data = reinterpret_cast<unsigned char*>(packet + 1);
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(packet->data, bytes.data(), bytes.size());
        packet->length = uint32_t(bytes.size());
        packet->bitSize = packet->length * 8;
        packet->systemAddress = from;
        packet->guid = RakNetGUID(guid);
        queued.push_back(packet);
    }

    ~RecordingNetworkPeer() override
    {
        // Only packets that were never received are still here; those handed out by Receive belong
        // to the caller.
        for (Packet* packet : queued)
            std::free(packet);
    }

    bool Startup(unsigned maxConnections, int, const SocketDescriptor* descriptors, unsigned, int) override
    {
        active = true;
        maxPeers = maxConnections;
        // Only the first descriptor's port is kept, and GetInternalID reports it later; without
        // descriptors it is 0.
        localPort = descriptors != nullptr ? descriptors[0].port : 0;
        return startupSucceeds;
    }
    void Shutdown(unsigned, unsigned char, PacketPriority) override
    {
        // Queue, records and registrations are left alone, so a test can still read them after the
        // shutdown.
        active = false;
        ++shutdowns;
    }
    bool IsActive() const override { return active; }
    bool Connect(const char* host, uint16_t port, const char* password, int length, unsigned, unsigned, unsigned,
                 uint64_t) override
    {
        connects.push_back(std::string(host) + ":" + std::to_string(port));
        // A null password is stored as an empty string, so that connects and connectPasswords stay
        // the same length and one index describes one call.
        connectPasswords.push_back(password != nullptr ? std::string(password, size_t(length)) : std::string());
        return connectSucceeds;
    }
    void SetMaximumIncomingConnections(unsigned count) override { maxIncoming = count; }
    unsigned GetMaximumIncomingConnections() const override { return maxIncoming; }
    unsigned NumberOfConnections() const override { return connections; }
    unsigned GetMaximumNumberOfPeers() const override { return maxPeers; }
    void SetIncomingPassword(const char* data, int length) override
    {
        // A null pointer or a length of zero or less clears the password.
        password = data != nullptr && length > 0 ? std::string(data, size_t(length)) : std::string();
    }
    std::string GetIncomingPassword() const override { return password; }
    void InitializeSecurity(const char*, const char*) override { security = true; }
    void DisableSecurity() override { security = false; }
    bool IsSecurityEnabled() const override { return security; }
    bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability, char channel,
              const SystemAddress& target, bool broadcast) override
    {
        return Send(reinterpret_cast<const char*>(stream->GetData()), int(stream->GetNumberOfBytesUsed()), priority,
                    reliability, channel, target, broadcast);
    }
    bool Send(const char* data, int length, PacketPriority, PacketReliability reliability, char,
              const SystemAddress& target, bool broadcast) override
    {
        // The bytes are copied, so the caller may reuse its buffer. The message is recorded even
        // when sendSucceeds is false, while priority and channel are dropped.
        sent.push_back(Sent{std::vector<unsigned char>(data, data + length), target, reliability, broadcast});
        return sendSucceeds;
    }
    Packet* Receive() override
    {
        // Counts each poll, including those that find the queue empty.
        ++receives;
        if (queued.empty())
            return nullptr;
        Packet* packet = queued.front();
        // Taken off the queue before it is returned, or the destructor would free it a second
        // time.
        queued.pop_front();
        return packet;
    }
    // Pairs with the malloc in Queue, so it must only get packets made there, each once.
    void DeallocatePacket(Packet* packet) override { std::free(packet); }
    void CloseConnection(const SystemAddress& target, bool notify, unsigned char, PacketPriority) override
    {
        closed.push_back(target.ToString() + (notify ? " notified" : ""));
    }
    bool IsConnected(const SystemAddress&, bool, bool) const override { return false; }
    bool Ping(const char* host, uint16_t port, bool, unsigned) override
    {
        pings.push_back(std::string(host) + ":" + std::to_string(port));
        return true;
    }
    void SetOccasionalPing(bool) override {}
    int GetLastPing(const SystemAddress&) const override { return lastPing; }
    // The offset keeps the two readings apart: with the default lastPing of 17 this gives 1017, so
    // a test can tell which one was used.
    int GetAveragePing(const SystemAddress&) const override { return lastPing + 1000; }
    SystemAddress GetInternalID(const SystemAddress&) const override
    {
        SystemAddress own;
        own.SetFromString("127.0.0.1", localPort);
        return own;
    }
    SystemAddress GetExternalID(const SystemAddress& target) const override { return GetInternalID(target); }
    // The same 42 that Queue gives a packet by default, so a packet's guid and a lookup by address
    // agree unless the test passes another.
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress&) const override { return RakNetGUID(42); }
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID&) const override { return kUnassignedSystemAddress; }
    RakNetGUID GetMyGUID() const override { return RakNetGUID(7); }
    // A connected system's clock runs clockAhead milliseconds ahead of ours.
    uint64_t RemoteTimeToLocal(const SystemAddress& from, uint64_t remoteTime) const override
    {
        const auto found = clockAhead.find(from);
        // With clockAhead at 500, a remote time of 1500 becomes 1000. The subtraction is signed,
        // so an entry of -500 gives 2000; an address without an entry keeps its time unchanged.
        return found != clockAhead.end() ? uint64_t(int64_t(remoteTime) - found->second) : remoteTime;
    }
    // Registering a name again replaces its function.
    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function) override { functions[name] = function; }
    void UnregisterAsRemoteProcedureCall(const char* name) override { functions.erase(name); }
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char channel, const SystemAddress& target, bool broadcast, const uint64_t* timestamp, uint8_t relayHeader,
             const SystemAddress& relayDestination) override
    {
        // The call is written out as a complete message and passed to Send, so it appears in sent
        // like other traffic and returns sendSucceeds.
        BitStream out;
        WriteRPCMessage(out, name, parameters, timestamp, relayHeader, relayDestination);
        return Send(&out, priority, reliability, channel, target, broadcast);
    }
    // Returns null once the function has run, otherwise a word for the step that stopped it.
    const char* HandleRPCPacket(const unsigned char* data, unsigned length, const SystemAddress& sender) override
    {
        // Parsed as the real peer parses it, then run by name.
        BitStream in(data, length, false);
        uint8_t identifier = 0;
        RPCParameters parameters;
        if (!in.Read(identifier))
            return "empty";
        // A timestamped message starts with a marker and the time, and its real identifier
        // follows, hence the second read.
        if (identifier == kMsgTimestamp)
        {
            if (!in.Read(parameters.timestamp) || !in.Read(identifier))
                return "truncated";
            parameters.hasTimestamp = true;
        }
        std::string name;
        uint32_t bits = 0;
        // The announced bit count is compared with what is left in the stream before a buffer is
        // sized from it.
        if (identifier != kMsgRemoteProcedureCall || !StringCompressor::Instance()->DecodeString(&name, 256, &in) ||
            !in.Read(bits) || bits > in.GetNumberOfUnreadBits())
            return "malformed";
        auto function = functions.find(name);
        if (function == functions.end())
            return "unregistered";
        // Rounds up to whole bytes and adds a zero byte: 12 bits take 2 + 1 bytes. The extra one
        // also keeps data() usable when there are no bits.
        std::vector<unsigned char> input((bits + 7) / 8 + 1, 0);
        in.ReadBits(input.data(), bits, false);
        // Overwritten by each run, so it holds only the latest name.
        rpcNames = name;
        // The name points into the map's key and the input into a local buffer, so the function
        // must copy whatever it wants to keep after returning.
        parameters.functionName = function->first.c_str();
        parameters.input = input.data();
        parameters.numberOfBitsOfData = bits;
        parameters.sender = sender;
        parameters.recipient = this;
        function->second(&parameters);
        return nullptr;
    }
    void AttachPlugin(PluginInterface* plugin) override { plugin->OnAttach(this); }
    void DetachPlugin(PluginInterface* plugin) override { plugin->OnDetach(); }

    std::deque<Packet*> queued;
    std::vector<Sent> sent;
    std::vector<std::string> connects, connectPasswords, pings, closed;
    std::map<std::string, RPCFunction> functions;
    std::map<SystemAddress, int64_t> clockAhead;
    std::string password, rpcNames;
    bool active = false, security = false;
    bool startupSucceeds = true, connectSucceeds = true, sendSucceeds = true;
    // This class never changes connections; a test sets it to the number the engine should see.
    unsigned maxPeers = 0, maxIncoming = 0, connections = 0;
    uint16_t localPort = 0;
    int receives = 0, shutdowns = 0, lastPing = 17;
};

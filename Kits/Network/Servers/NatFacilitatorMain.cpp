// The NAT facilitator: knows its connected peers by GUID and lets one open a path to another
// (NatPunchthrough.h). With --fail-punch every punch-through fails (73 to both sides).
//   tolvu-nat-facilitator --listen 127.0.0.1:0 [--fail-punch] [--max-seconds N]
#include "Kits/Network/MessageIdentifiers.h"
#include "Kits/Network/Servers/ServerCommon.h"

#include <map>

namespace
{
constexpr const char* kUsage = "tolvu-nat-facilitator --listen HOST:PORT [--fail-punch] [--max-seconds N]";
constexpr unsigned kMaxConnections = 256;

// A punch-through under way, from the probe sent to the target until the target reports ready or
// either side disconnects. Both ends are stored as copies, so answering needs no second lookup in
// m_Peers.
struct Session
{
    SystemAddress requester;
    RakNetGUID requesterGuid;
    SystemAddress target;
    RakNetGUID targetGuid;
};

class Facilitator
{
public:
    explicit Facilitator(bool failPunch) : m_FailPunch(failPunch) {}

    // Dispatches on the first byte, so the packet must not be empty; RunServer drops empty ones
    // before calling this. The peer is stored first because the send helpers below use m_Peer.
    void Handle(RakPeerInterface& peer, Packet& packet)
    {
        m_Peer = &peer;
        const std::string from = packet.systemAddress.ToString();
        switch (packet.data[0])
        {
        case kMsgNewIncomingConnection:
            // Requests name their target by GUID, hence the key. A GUID that connects again
            // replaces its earlier address.
            m_Peers[packet.guid.g] = packet.systemAddress;
            Report("connection from %s guid %s", from.c_str(), packet.guid.ToString().c_str());
            return;
        case kMsgDisconnectionNotification:
        case kMsgConnectionLost:
            Lost(packet.systemAddress);
            return;
        case kMsgNatOpenRequest:
            OpenRequest(packet);
            return;
        case kMsgNatProbeReady:
            ProbeReady(packet);
            return;
        default:
            Report("refused message %d from %s", int(packet.data[0]), from.c_str());
            return;
        }
    }

private:
    void Send(const BitStream& out, const SystemAddress& target)
    {
        m_Peer->Send(&out, kPriorityHigh, kReliableOrdered, 0, target, false);
    }

    void SendGuidMessage(uint8_t identifier, const RakNetGUID& guid, const SystemAddress& target)
    {
        BitStream out;
        out.Write(identifier);
        out.Write(guid.g);
        Send(out, target);
    }

    void SendFailure(bool initiated, const RakNetGUID& other, const SystemAddress& target)
    {
        BitStream out;
        out.Write(uint8_t(kMsgNatPunchthroughFailed));
        out.Write(initiated);
        out.Write(other.g);
        Send(out, target);
    }

    void SendConnectTo(bool initiator, const SystemAddress& other, const RakNetGUID& otherGuid,
                       const SystemAddress& target)
    {
        BitStream out;
        out.Write(uint8_t(kMsgNatConnectTo));
        out.Write(uint8_t(initiator ? 1 : 0));
        WriteSystemAddress(out, other);
        out.Write(otherGuid.g);
        Send(out, target);
    }

    // Starts a punch-through: looks the target up by GUID, records a session and sends the target
    // a probe. The requester hears nothing yet unless the target is unknown or punching is set to
    // fail; its normal answer comes from ProbeReady.
    void OpenRequest(Packet& packet)
    {
        BitStream in(packet.data, packet.length, false);
        uint64_t target = 0;
        // The 8 skipped bits are the message identifier; the target's GUID follows it.
        if (!in.IgnoreBits(8) || !in.Read(target))
        {
            Report("refused a malformed request from %s", packet.systemAddress.ToString().c_str());
            return;
        }
        const RakNetGUID targetGuid(target);
        auto found = m_Peers.find(target);
        if (found == m_Peers.end())
        {
            Report("target %s not connected", targetGuid.ToString().c_str());
            SendGuidMessage(kMsgNatTargetNotConnected, targetGuid, packet.systemAddress);
            return;
        }
        // Both sides are told, each with the other's GUID, and the flag is true for the side that
        // asked. No session is created, so a later readiness from the target finds nothing to
        // match.
        if (m_FailPunch)
        {
            Report("failing punch from %s to %s", packet.guid.ToString().c_str(), targetGuid.ToString().c_str());
            SendFailure(true, targetGuid, packet.systemAddress);
            SendFailure(false, packet.guid, found->second);
            return;
        }
        // The number goes out in the probe and must come back in the readiness message, which is
        // how ProbeReady tells apart several requests for one target.
        const uint32_t session = m_NextSession++;
        m_Sessions[session] = Session{packet.systemAddress, packet.guid, found->second, targetGuid};
        BitStream out;
        out.Write(uint8_t(kMsgNatProbe));
        out.Write(session);
        out.Write(packet.guid.g);
        Send(out, found->second);
        Report("probing %s for %s", targetGuid.ToString().c_str(), packet.guid.ToString().c_str());
    }

    // Second half of the exchange: the target has answered its probe, so each side is given the
    // other's address and GUID.
    void ProbeReady(Packet& packet)
    {
        BitStream in(packet.data, packet.length, false);
        uint32_t session = 0;
        // The lookup runs only if the session number could be read; a message that is too short
        // gives end() and is refused just like an unknown number.
        auto found = in.IgnoreBits(8) && in.Read(session) ? m_Sessions.find(session) : m_Sessions.end();
        // The number alone is not enough: the answer must come from the address that was probed.
        if (found == m_Sessions.end() || found->second.target != packet.systemAddress)
        {
            Report("refused a readiness from %s", packet.systemAddress.ToString().c_str());
            return;
        }
        // Copied because the erase invalidates found. Erasing first also makes the session good
        // for one answer; a repeated readiness is refused.
        const Session s = found->second;
        m_Sessions.erase(found);
        // The requester gets the target's address with initiator 1, the target gets the
        // requester's with 0.
        SendConnectTo(true, s.target, s.targetGuid, s.requester);
        SendConnectTo(false, s.requester, s.requesterGuid, s.target);
        Report("punched %s to %s", s.requesterGuid.ToString().c_str(), s.targetGuid.ToString().c_str());
    }

    // Forgets a connection and every session it takes part in. The match is by address, so the
    // whole map is walked rather than looked up by GUID.
    void Lost(const SystemAddress& address)
    {
        Report("disconnection of %s", address.ToString().c_str());
        for (auto it = m_Peers.begin(); it != m_Peers.end();)
            it = it->second == address ? m_Peers.erase(it) : std::next(it);
        for (auto it = m_Sessions.begin(); it != m_Sessions.end();)
        {
            // A requester still waiting for the probe's answer would otherwise never hear of the
            // loss. When the requester is the one that left, the session just goes, without a
            // message to the target.
            if (it->second.target == address)
                SendGuidMessage(kMsgNatTargetConnectionLost, it->second.targetGuid, it->second.requester);
            if (it->second.target == address || it->second.requester == address)
                it = m_Sessions.erase(it);
            else
                ++it;
        }
    }

    bool m_FailPunch;
    RakPeerInterface* m_Peer = nullptr;
    // Address of each connected peer by GUID: filled on connection, cleared in Lost.
    std::map<uint64_t, SystemAddress> m_Peers;
    // Sessions awaiting the target's readiness, by the number sent in the probe.
    std::map<uint32_t, Session> m_Sessions;
    uint32_t m_NextSession = 1;
};
}

int main(int argc, char** argv)
{
    ServerOptions options;
    if (!ParseServerOptions(argc, argv, {{"--fail-punch", 0}}, kUsage, options))
        return 2;
    // --fail-punch is the single extra option the parser accepts here, so a non-empty list means
    // it was given.
    Facilitator facilitator(!options.extra.empty());
    RakPeerInterface* peer = nullptr;
    return RunServer(options, kMaxConnections, peer, [&](Packet& packet) { facilitator.Handle(*peer, packet); });
}

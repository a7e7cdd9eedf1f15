/*
 * Asks a facilitator for a path to a target GUID and handles the facilitator's messages as they
 * come in. OpenNAT records the facilitator in m_Facilitator before it sends, and OnReceive checks
 * later messages against that address. OnReceive either consumes a message (true), as with probes
 * and malformed results, or lets it go on to the engine (false), in one case after rewriting the
 * packet in place.
 */
#include "Kits/Network/NatPunchthrough.h"

bool NatPunchthroughClient::OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    m_Facilitator = facilitator;
    BitStream out;
    out.Write(uint8_t(kMsgNatOpenRequest));
    out.Write(target.g);
    return m_Peer->Send(&out, kPriorityHigh, kReliableOrdered, 0, facilitator, false);
}

bool NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (m_Peer == nullptr || packet->length == 0)
        return false;
    const uint8_t identifier = packet->data[0];
    // The check covers the whole range 69 to 74 before any case runs, so a probe is answered or a
    // result rewritten only for the known facilitator. With none assigned, the whole range is
    // dropped.
    if (identifier >= kMsgNatTargetNotConnected && identifier <= kMsgNatPunchthroughSucceeded &&
        (!m_Facilitator.IsAssigned() || packet->systemAddress != m_Facilitator))
    {
        KitLog("A NAT punch-through message %d from %s, which is not the facilitator, was dropped.", int(identifier),
               packet->systemAddress.ToString().c_str());
        return true;
    }
    switch (identifier)
    {
    case kMsgNatProbe:
    {
        // The facilitator asks whether this peer can be reached: it can, at once.
        BitStream in(packet->data, packet->length, false);
        uint32_t session = 0;
        if (!in.IgnoreBits(8) || !in.Read(session))
        {
            KitLog("A malformed NAT probe from %s was dropped.", packet->systemAddress.ToString().c_str());
            return true;
        }
        BitStream out;
        out.Write(uint8_t(kMsgNatProbeReady));
        out.Write(session);
        m_Peer->Send(&out, kPriorityHigh, kReliableOrdered, 0, packet->systemAddress, false);
        return true;
    }
    case kMsgNatConnectTo:
    {
        BitStream in(packet->data, packet->length, false);
        uint8_t initiator = 0;
        SystemAddress other;
        uint64_t guid = 0;
        // The fields are read into locals before the packet is overwritten below. The reads also
        // prove that it holds the two bytes written there.
        if (!in.IgnoreBits(8) || !in.Read(initiator) || !ReadSystemAddress(in, other) || !in.Read(guid) ||
            !other.IsAssigned())
        {
            KitLog("A malformed NAT punch-through result from %s was dropped.", packet->systemAddress.ToString().c_str());
            return true;
        }
        // The result as the engine reads it: from the other side, byte 1 set for the side that asked.
        packet->data[0] = kMsgNatPunchthroughSucceeded;
        packet->data[1] = initiator != 0 ? 1 : 0;
        packet->length = 2;
        packet->bitSize = 16;
        packet->systemAddress = other;
        packet->guid = RakNetGUID(guid);
        return false;
    }
    case kMsgNatPunchthroughFailed:
    {
        BitStream in(packet->data, packet->length, false);
        bool initiated = false;
        uint64_t guid = 0;
        // A message too short for both fields still goes to the engine, with the GUID it arrived
        // with.
        if (in.IgnoreBits(8) && in.Read(initiated) && in.Read(guid))
            packet->guid = RakNetGUID(guid);
        return false;
    }
    default:
        return false;
    }
}

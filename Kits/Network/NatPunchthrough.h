#pragma once
#include "Kits/Network/RakPeerInterface.h"

// NAT punch-through through a facilitator that knows its connected peers by GUID. The
// client asks to open the NAT to a target (67 with the target's GUID); the facilitator
// probes the target (72), whose client answers at once (68), and then tells both sides each
// other's address (70). The client turns that word into the kit's result 74: the packet
// comes from the other side's address and GUID, and byte 1 is set for the side that asked.
// Failures reach the engine as 69 (the target is not connected; its GUID follows), 71 (the
// target's connection went before it answered; its GUID follows) and 73 (the punch failed;
// a bit set for the side that asked, and the packet's GUID is the other side's).
// On loopback there is no translation to punch through: the word alone opens the path.
class NatPunchthroughClient : public PluginInterface
{
public:
    // The facilitator whose words (69 to 74) are taken; those from anybody else are dropped.
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    // False when not attached or the request could not be sent.
    bool OpenNAT(const RakNetGUID& target, const SystemAddress& facilitator);
    bool OnReceive(Packet* packet) override;

private:
    SystemAddress m_Facilitator;
};

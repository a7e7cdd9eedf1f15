#pragma once
#include "Kits/Network/RakPeerInterface.h"

// Asks a connection tester what kind of address translation lies between this peer and it:
// the request (107) goes to the tester, whose answer arrives as the kit's result 108 with the
// NAT type at byte 1 (1 full cone, 2 address-restricted cone, 3 port-restricted cone,
// 4 symmetric). Answers from anybody but the tester asked are dropped.
class NatTypeDetectionClient : public PluginInterface
{
public:
    // False when not attached or the request could not be sent.
    bool DetectNATType(const SystemAddress& tester);
    bool OnReceive(Packet* packet) override;

private:
    SystemAddress m_Tester;
};

/*
 * Sends a one-byte type request to a tester and lets a result through only from that address.
 * DetectNATType stores the tester in m_Tester, so after a second call with another tester, a late
 * answer from the first is dropped.
 */
#include "Kits/Network/NatTypeDetection.h"

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    m_Tester = tester;
    const char request = char(kMsgNatTypeDetectionRequest);
    return m_Peer->Send(&request, 1, kPriorityHigh, kReliableOrdered, 0, tester, false);
}

bool NatTypeDetectionClient::OnReceive(Packet* packet)
{
    if (m_Peer == nullptr || packet->length == 0 || packet->data[0] != kMsgNatTypeDetectionResult)
        return false;
    if (!m_Tester.IsAssigned() || packet->systemAddress != m_Tester)
    {
        KitLog("A NAT type result from %s, which is not the tester asked, was dropped.",
               packet->systemAddress.ToString().c_str());
        return true;
    }
    return false;
}

/*
 * Finds out how reachable this machine is by talking to a remote tester over a network peer of its
 * own. RunTest starts either a NAT type test or a public address test and returns at once; Update
 * must then be called repeatedly to receive packets, watch the time limit and return the outcome.
 * HandlePacket turns the tester's replies into a result, and m_Phase tells which test is running,
 * with kIdle for none. Ending a test through a packet shuts the peer down, and the next RunTest
 * starts it again.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Kits/Network/MessageIdentifiers.h"

namespace
{
constexpr long kTimeoutSeconds = 10;
// One second more than the time limit, counted from the same start time, so a retry begins only
// once the failed test's time has run out.
constexpr long kRetrySeconds = 11;
ConnectionTester::Clock gClock = nullptr;
}

void ConnectionTester::SetClock(Clock clock)
{
    gClock = clock;
}

long ConnectionTester::Now()
{
    // Whole seconds, as the start time is kept.
    return gClock != nullptr ? long(gClock()) : long(GetKitTime() / 1000);
}

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& tester)
    : m_Manager(manager), m_Peer(RakNetworkFactory::GetRakPeerInterface()), m_Tester(tester)
{
    m_Peer->AttachPlugin(&m_Detection);
}

ConnectionTester::~ConnectionTester()
{
    // m_Detection is a member and outlives this body, but the peer does not, so the plugin is
    // detached while both still exist.
    m_Peer->DetachPlugin(&m_Detection);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

void ConnectionTester::SetAddress(const SystemAddress& tester)
{
    // A running test belongs to the old address, so it is dropped with its connection. Clearing
    // the result also lifts the wait that RunTest imposes after an error.
    m_Tester = tester;
    m_Peer->Shutdown(0);
    m_Result = kTestUndetermined;
    m_Phase = kIdle;
}

void ConnectionTester::End()
{
    m_Phase = kIdle;
    m_Peer->Shutdown(0);
}

int ConnectionTester::RunTest(bool natTestOnly)
{
    // After a stored error, calls are refused until 11 seconds past the start time: with a start
    // at 100, a call at 110 still gets the error and one at 111 goes on.
    if (m_Result == kTestError)
    {
        if (Now() - m_StartTime < kRetrySeconds)
            return kTestError;
        m_Result = kTestUndetermined;
        m_StartTime = Now();
    }
    // A call during a running test changes nothing, so callers may repeat RunTest while they wait
    // for Update to give the outcome.
    if (m_Phase != kIdle)
        return kTestUndetermined;
    if (!m_Peer->IsActive())
    {
        SocketDescriptor socket(0, nullptr);
        if (!m_Peer->Startup(2, 1, &socket, 1))
        {
            NetworkError("Failed to initialize network connection before NAT test.");
            return kTestError;
        }
    }
    m_StartTime = Now();
    const std::string tester = m_Tester.ToString();
    // Without a public address the NAT test is the only one that applies; natTestOnly forces it on
    // a machine that has one.
    if (!HasPublicAddress() || natTestOnly)
    {
        if (m_Peer->IsConnected(m_Tester))
        {
            // Already connected (a test ended without shutting the peer down): ask at once.
            NetworkLog("Starting NAT connection test\n");
            m_Detection.DetectNATType(m_Tester);
        }
        else
        {
            NetworkLog("Connecting to connection tester at %s", tester.c_str());
            const std::string host = m_Tester.ToString(false);
            if (!m_Peer->Connect(host.c_str(), m_Tester.port, nullptr, 0, 0, 12, 500, 0))
            {
                NetworkError("Failed to connect to connection tester during NAT test.\n");
                return kTestError;
            }
        }
        m_Phase = kNatTest;
        return kTestUndetermined;
    }
    NetworkLog("Starting public address connection test\n");
    // The public test asks about the port of a running server, so without one there is nothing to
    // try. The result is stored here but returned by the next Update, as the phase is idle.
    if (!m_Manager.IsServer())
    {
        m_Result = kTestPublicIPNoServerStarted;
        m_Phase = kIdle;
        m_Peer->Shutdown(200);
        return kTestUndetermined;
    }
    const std::string host = m_Tester.ToString(false);
    if (!m_Peer->Connect(host.c_str(), m_Tester.port, nullptr, 0, 0, 12, 500, 0))
    {
        NetworkError("Failed to connect the connection tester.\n");
        return kTestError;
    }
    m_Phase = kPublicAddressTest;
    return kTestUndetermined;
}

// Supplies the successful outcome of the public address test. No reply in HandlePacket sets it, so
// it has to be reported from outside.
void ConnectionTester::ReportPublicConnectable()
{
    m_Result = kTestPublicIPIsConnectable;
    m_Phase = kIdle;
    m_Peer->Shutdown(200);
}

int ConnectionTester::Update()
{
    // The comparison is strict: a test started at 100 is still running at 110 and times out at
    // 111. The peer is left up, which is how a later RunTest can find it already connected.
    if (m_Phase != kIdle && Now() - m_StartTime > kTimeoutSeconds)
    {
        NetworkWarning("Timeout during connection test");
        m_Phase = kIdle;
        return kTestError;
    }
    if (!m_Peer->IsActive() || m_Phase == kIdle)
        return m_Result;
    while (Packet* packet = m_Peer->Receive())
    {
        // An empty packet has no type byte to read, so it skips HandlePacket and is just freed.
        const bool goOn = packet->length == 0 || HandlePacket(*packet);
        // An ended test has shut the peer down, which dropped the packet already.
        if (!goOn)
            break;
        m_Peer->DeallocatePacket(packet);
        if (!m_Peer->IsActive())
            break;
    }
    return m_Result;
}

// Returns true when the test goes on and Update must free the packet. False means that the packet
// has been freed and the peer shut down here, so the caller must touch neither.
bool ConnectionTester::HandlePacket(Packet& packet)
{
    const SystemAddress facilitator = m_Manager.GetFacilitatorAddress(false);
    // An unassigned facilitator address matches no sender, so packets then count as coming from
    // the tester.
    const bool fromFacilitator = facilitator.IsAssigned() && packet.systemAddress == facilitator;
    const std::string sender = packet.systemAddress.ToString();
    auto end = [&](int result) {
        m_Result = result;
        // The packet goes back to the peer before End shuts that peer down.
        m_Peer->DeallocatePacket(&packet);
        End();
        return false;
    };
    switch (packet.data[0])
    {
    case kMsgConnectionRequestAccepted:
        if (fromFacilitator)
            return true;
        if (m_Phase == kNatTest)
        {
            NetworkLog("Starting NAT connection test\n");
            m_Detection.DetectNATType(m_Tester);
        }
        else if (m_Phase == kPublicAddressTest)
        {
            // The tester reads the message type first and then the port as 32 bits, so the order
            // and width of these writes are part of the protocol.
            BitStream out;
            out.Write(kMsgTestPublicPort);
            out.Write(int32_t(m_Manager.GetLocalPort()));
            m_Peer->Send(&out, kPriorityHigh, kReliable, 0, packet.systemAddress, false);
            NetworkLog("Connection Tester requesting test on external IP and port %d", m_Manager.GetLocalPort());
        }
        return true;
    case kMsgConnectionAttemptFailed:
        if (fromFacilitator)
            NetworkError("ConnectionTester is unable to connect to the facilitator, test finished.");
        else
            NetworkLog("Connection tester failed to connect to %s", sender.c_str());
        return end(kTestError);
    case kMsgNoFreeIncomingConnections:
        NetworkError("The facilitator is not accepting new connections, test finished.");
        return end(kTestError);
    case kMsgDisconnectionNotification:
    case kMsgConnectionBanned:
        return end(kTestError);
    case kMsgConnectionLost:
        NetworkError("Connection Tester lost connection with facilitator.");
        return end(kTestError);
    case kMsgNatTypeDetectionResult:
    {
        // A result without its type byte does not end the test; it waits for another reply or the
        // timeout.
        if (packet.length < 2)
        {
            NetworkError("A NAT type result from %s without its type was dropped.", sender.c_str());
            return true;
        }
        // Indexed by the type byte: 1 gives kTestNATFullCone and 3 gives kTestLimitedNATCone.
        // Entry 0 only fills the unused slot, as the check below rejects 0 and anything above 4
        // before the lookup.
        static const int kResults[] = {kTestError, kTestNATFullCone, kTestNATAddressRestrictedCone, kTestLimitedNATCone,
                                       kTestLimitedNATSymmetric};
        const uint8_t type = packet.data[1];
        if (type == 0 || type > 4)
        {
            NetworkError("Connection Tester returned invalid NAT type.");
            return end(kTestError);
        }
        return end(kResults[type]);
    }
    // Follows the same ownership rule as the end helper, but shuts down with 200 where End passes
    // 0.
    case kMsgPublicPortBlocked:
        m_Result = kTestPublicIPPortBlocked;
        m_Phase = kIdle;
        m_Peer->DeallocatePacket(&packet);
        m_Peer->Shutdown(200);
        return false;
    default:
        NetworkLog("ConnectionTester received invalid message type %d from %s", int(packet.data[0]), sender.c_str());
        return true;
    }
}

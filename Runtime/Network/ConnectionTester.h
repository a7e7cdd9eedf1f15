#pragma once
#include "Kits/Network/NatTypeDetection.h"
#include "Kits/Network/RakPeerInterface.h"

class NetworkManager;

// What a connection test tells a script.
enum TestResult
{
    kTestError = -2,
    kTestUndetermined = -1,
    kTestPublicIPIsConnectable = 2,
    kTestPublicIPPortBlocked = 3,
    kTestPublicIPNoServerStarted = 4,
    kTestLimitedNATCone = 5,
    kTestLimitedNATSymmetric = 6,
    kTestNATFullCone = 7,
    kTestNATAddressRestrictedCone = 8
};

// The connection tester's messages on its own peer: the tester peer asks for a test of the
// network peer's public port (int32 port after the byte); the tester answers that it is blocked.
constexpr uint8_t kMsgTestPublicPort = 253;
constexpr uint8_t kMsgPublicPortBlocked = 254;

// Runs one connection test at a time on a peer of its own: the NAT type the tester sees, or
// whether the network peer's public address takes connections. Main thread only.
class ConnectionTester
{
public:
    ConnectionTester(NetworkManager& manager, const SystemAddress& tester);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts a test unless one is running; -1 while it runs, -2 when it cannot start (or a
    // failed test began less than 11 s ago).
    int RunTest(bool natTestOnly);
    // Takes the tester peer's packets; the result so far (-2 for the frame a test times out).
    int Update();
    // The tester reached the network peer's public address.
    void ReportPublicConnectable();
    // A new tester address: the own peer is shut down and the result forgotten.
    void SetAddress(const SystemAddress& tester);
    const SystemAddress& GetAddress() const { return m_Tester; }
    int GetResult() const { return m_Result; }
    int GetPhase() const { return m_Phase; }

    // The clock in seconds the 10 s and 11 s rules read; null restores the kit's clock.
    typedef double (*Clock)();
    static void SetClock(Clock clock);

private:
    enum Phase
    {
        kIdle = 0,
        kNatTest = 1,
        kPublicAddressTest = 2
    };
    // Phase 0 and the own peer shut down at once.
    void End();
    // False when the packet loop must stop.
    bool HandlePacket(Packet& packet);
    static long Now();

    NetworkManager& m_Manager;
    int m_Result = kTestUndetermined;
    int m_Phase = kIdle;
    RakPeerInterface* m_Peer;
    NatTypeDetectionClient m_Detection;
    SystemAddress m_Tester;
    long m_StartTime = 0;
};

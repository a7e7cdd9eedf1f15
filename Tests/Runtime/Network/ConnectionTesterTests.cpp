#include "Common/LogCapture.h"
#include "Common/ServerProcess.h"
#include "NetworkTestSupport.h"
#include "Runtime/Network/ConnectionTester.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

// Connection tests through the tester program over loopback: the NAT types it reports, the
// public address test with and without a server here, a tester that never answers, and the
// rules for starting again after a failure (on a clock the test moves).
namespace
{
double gNow = 1000.0;
double FakeNow()
{
    return gNow;
}

// One up interface with the address given (network order).
uint32_t gInterfaceAddress = 0;
bool OneInterface(std::vector<InterfaceAddress>& addresses, std::string&)
{
    InterfaceAddress address;
    address.name = "eth0";
    address.up = true;
    address.ipv4 = true;
    address.hasAddress = true;
    address.address = gInterfaceAddress;
    addresses = {address};
    return true;
}

class ConnectionTesterTest : public ::testing::Test
{
protected:
    ConnectionTesterTest()
    {
        gNow = 1000.0;
        ConnectionTester::SetClock(&FakeNow);
        UseInterface("192.168.1.20");
    }
    ~ConnectionTesterTest() override
    {
        ConnectionTester::SetClock(nullptr);
        SetInterfaceListSource(nullptr);
    }
    NetworkManager& Manager() { return *m_Environment.manager; }
    static void UseInterface(const char* address)
    {
        inet_pton(AF_INET, address, &gInterfaceAddress);
        SetInterfaceListSource(&OneInterface);
    }
    void UseTester(const ServerProcess& tester)
    {
        ASSERT_TRUE(tester.Started());
        SystemAddress address;
        ASSERT_TRUE(address.SetFromString(tester.Address().c_str()));
        Manager().SetConnectionTesterAddress(address);
    }
    // A frame as a script polling the test sees it: the manager's update, then the request.
    int Frame(bool forceNAT = false, bool force = false)
    {
        Manager().NetworkUpdate();
        usleep(1000);
        return Manager().TestConnection(forceNAT, force);
    }
    // Polls every frame until the answer is no longer -1; the answers seen on the way.
    std::vector<int> PollUntilDetermined(int milliseconds)
    {
        std::vector<int> answers;
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        do
        {
            const int answer = Frame();
            if (answers.empty() || answers.back() != answer)
                answers.push_back(answer);
        } while (answers.back() == kTestUndetermined && GetKitTime() < end);
        return answers;
    }

    NetworkTestEnvironment m_Environment;
    LogCapture m_Log;
};
}

TEST_F(ConnectionTesterTest, EveryFrameStartsOneNatTestAndEachNatTypeGivesItsResult)
{
    struct Case
    {
        const char* type;
        int result;
    };
    const Case cases[] = {{"1", kTestNATFullCone},
                          {"2", kTestNATAddressRestrictedCone},
                          {"3", kTestLimitedNATCone},
                          {"4", kTestLimitedNATSymmetric},
                          {"9", kTestError}};
    for (const Case& c : cases)
    {
        m_Log.Clear();
        ServerProcess tester("tolvu-connection-tester", {"--nat-type", c.type});
        UseTester(tester);
        EXPECT_EQ(Manager().TestConnection(false, false), kTestUndetermined);
        EXPECT_EQ(PollUntilDetermined(5000), (std::vector<int>{kTestUndetermined, c.result})) << c.type;
        // The stored result from then on, and only one test was asked for.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Frame(), c.result);
        EXPECT_EQ(tester.Count("NAT type"), 1u) << tester.Transcript();
        EXPECT_EQ(m_Log.Contains("Connection Tester returned invalid NAT type."), c.result == kTestError) << c.type;
    }
}

TEST_F(ConnectionTesterTest, APublicAddressWithoutAServerAnswersFourWithoutAskingTheTester)
{
    UseInterface("203.0.113.9");
    ServerProcess tester("tolvu-connection-tester");
    UseTester(tester);
    EXPECT_EQ(PollUntilDetermined(3000), (std::vector<int>{kTestUndetermined, kTestPublicIPNoServerStarted}));
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(tester.Count("connection from"), 0u) << tester.Transcript();
}

TEST_F(ConnectionTesterTest, AServerReachedBackIsConnectableAndARefusedOneIsBlocked)
{
    UseInterface("203.0.113.9");
    struct Case
    {
        std::vector<std::string> options;
        int result;
    };
    const Case cases[] = {{{}, kTestPublicIPIsConnectable}, {{"--refuse-connect-back"}, kTestPublicIPPortBlocked}};
    for (const Case& c : cases)
    {
        ServerProcess tester("tolvu-connection-tester", c.options);
        UseTester(tester);
        ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
        EXPECT_EQ(PollUntilDetermined(5000), (std::vector<int>{kTestUndetermined, c.result})) << tester.Transcript();
        EXPECT_EQ(Manager().GetConnectionTester()->GetResult(), c.result);
        // The tester writes its lines after it has answered, and "connected back" only once
        // this peer has taken the connection: wait for them before counting.
        const std::string port = std::to_string(Manager().GetLocalPort());
        const bool connectable = c.result == kTestPublicIPIsConnectable;
        EXPECT_TRUE(connectable ? tester.WaitFor("back to 127.0.0.1:" + port, 3000, [&] { Frame(); }, 2)
                                : tester.WaitFor("port " + port, 3000, [&] { Frame(); }))
            << tester.Transcript();
        EXPECT_EQ(tester.Count("port " + port) + tester.Count("back to 127.0.0.1:" + port), connectable ? 2u : 1u)
            << tester.Transcript();
        Manager().Disconnect(0, true);
    }
}

TEST_F(ConnectionTesterTest, ASilentTesterGivesMinusTwoForOneFrameAfterTenSecondsAndANewTestStartsAtOnce)
{
    ServerProcess tester("tolvu-connection-tester", {"--silent"});
    UseTester(tester);
    EXPECT_EQ(Manager().TestConnection(false, false), kTestUndetermined);
    ASSERT_TRUE(tester.WaitFor("connection from", 3000, [&] { Frame(); }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Frame(), kTestUndetermined);
    gNow += 10.0;
    EXPECT_EQ(Frame(), kTestUndetermined);
    gNow += 1.0;
    // The frame of the timeout answers -2; the tester's own result stays -1 ...
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().TestConnection(false, false), kTestError);
    EXPECT_TRUE(m_Log.Contains("Timeout during connection test"));
    EXPECT_EQ(Manager().GetConnectionTester()->GetResult(), kTestUndetermined);
    // ... so the next frame's request starts a new test.
    EXPECT_EQ(Frame(), kTestUndetermined);
    EXPECT_EQ(Manager().GetConnectionTester()->GetPhase(), 1);
}

TEST_F(ConnectionTesterTest, AfterAFailureUnforcedRequestsAnswerMinusTwoAndAForcedOneWaitsElevenSeconds)
{
    ServerProcess tester("tolvu-connection-tester", {"--nat-type", "0"});
    UseTester(tester);
    EXPECT_EQ(PollUntilDetermined(5000), (std::vector<int>{kTestUndetermined, kTestError}));
    gNow += 5.0;
    EXPECT_EQ(Frame(), kTestError);
    EXPECT_EQ(Frame(false, true), kTestError);
    gNow += 5.9;
    EXPECT_EQ(Frame(false, true), kTestError);
    EXPECT_EQ(tester.Count("NAT type"), 1u);
    gNow += 0.2;
    EXPECT_EQ(Frame(false, true), kTestUndetermined);
    EXPECT_EQ(Manager().GetConnectionTester()->GetPhase(), 1);
    ASSERT_TRUE(tester.WaitFor("NAT type", 3000, [&] { Frame(); }, 2)) << tester.Transcript();
}

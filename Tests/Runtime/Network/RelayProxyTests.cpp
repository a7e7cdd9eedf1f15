/*
 * Runs a server inside the test process through a shared fixture that points it at a proxy, pumps
 * its network update until a condition holds, and then inspects recorded messages, players, calls
 * and log text. Three tests start the proxy as a process of its own; the last puts a bare kit peer
 * in its place and writes message bytes by hand. The server runs on the test's own thread, so
 * waits pass through NetworkUpdate, including waits on a client process. Recorded messages sit
 * behind a static accessor, so the test that compares the whole list clears it first.
 */
#include "ClientProcess.h"
#include "Common/LogCapture.h"
#include "Common/ServerProcess.h"
#include "NetworkTestSupport.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Network/NetworkView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// The relay proxy program between a server in this process and clients in processes of
// their own, over loopback: the server's registration and relay port, a proxied client's
// hello, calls and state arriving under its own address, the server's answers going back
// through the proxy, and what a server takes only from its proxy.
namespace
{
// The text after "key " in a reported line ("... relay port 41000 proxy guid 123").
std::string Field(const std::string& line, const std::string& key)
{
    // The value runs to the next space. For the last field there is none, and the huge count that
    // npos gives is cut by substr to the end of the line: from "relay port 41000 proxy guid 123",
    // "relay port" gives "41000" and "proxy guid" gives "123". A missing key gives an empty
    // string.
    const size_t at = line.find(key + " ");
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size() + 1;
    return line.substr(start, line.find(' ', start) - start);
}

class RelayProxyTest : public ::testing::Test
{
protected:
    NetworkManager& Manager() { return *m_Environment.manager; }
    std::function<void()> Pump()
    {
        // Handed to ClientProcess waits so that the server goes on answering while the test blocks
        // on a client's output. It captures the fixture, so it must not outlive the test.
        return [this] { Manager().NetworkUpdate(); };
    }
    bool Heard(const std::string& message) const
    {
        const auto& messages = NetworkMessageRecorder::Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    // The condition is tested before the first update, so one that already holds costs no update.
    // It is evaluated once more after the loop, so it must bear being called repeatedly, and
    // success on the very last update still counts.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds)
    {
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        while (!done() && GetKitTime() < end)
        {
            Manager().NetworkUpdate();
            usleep(1000);
        }
        return done();
    }
    // Returns void because ASSERT_TRUE leaves the enclosing function with a plain return. Host and
    // port are set even when use is false, which lets a test look up the proxy's address while
    // proxy support is off.
    void UseProxy(const ServerProcess& proxy, bool use)
    {
        ASSERT_TRUE(proxy.Started());
        Manager().SetUseProxy(use);
        Manager().SetProxyHost("127.0.0.1");
        Manager().SetProxyPort(proxy.Port());
    }
    std::string LogText() const
    {
        std::string all;
        for (const auto& entry : m_Log.Entries())
            all += entry.message + "\n";
        return all;
    }

    NetworkTestEnvironment m_Environment;
    LogCapture m_Log;
};
}

TEST_F(RelayProxyTest, AServerThroughTheProxyHearsMinusTwoWithARelayPortOrMinusOneWithoutOne)
{
    struct Case
    {
        std::vector<std::string> options;
        const char* heard;
        int relayPort;
    };
    // A proxy given a port range hands out its first port, 41000, and the server hears -2. Without
    // a range the server still registers, but with relay port 0, and hears -1.
    const Case cases[] = {{{"--relay-ports", "41000-41001"}, "OnServerInitialized -2", 41000},
                          {{}, "OnServerInitialized -1", 0}};
    for (const Case& c : cases)
    {
        // The list outlives a pass of the loop, and the comparison below wants exactly one
        // message, so the previous case's must go first.
        NetworkMessageRecorder::Messages().clear();
        ServerProcess proxy("tolvu-relay-proxy", c.options);
        UseProxy(proxy, true);
        Manager().SetProxyPassword("not kept");
        ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
        // Nothing yet: the server waits for the proxy's answer.
        EXPECT_TRUE(NetworkMessageRecorder::Messages().empty());
        ASSERT_TRUE(PumpUntil([&] { return Heard(c.heard); }, 5000)) << c.heard << "\n" << proxy.Transcript();
        EXPECT_EQ(NetworkMessageRecorder::Messages(), std::vector<std::string>{c.heard});
        EXPECT_EQ(Manager().GetRelayPort(), c.relayPort);
        // The pseudo player -2 is the proxy's public endpoint.
        const std::string registered = proxy.Last("relay port");
        EXPECT_EQ(Field(registered, "relay port"), std::to_string(c.relayPort));
        EXPECT_EQ(Manager().GetPlayerIP(kProxyPseudoPlayer), "127.0.0.1");
        EXPECT_EQ(Manager().GetPlayerPort(kProxyPseudoPlayer), c.relayPort);
        EXPECT_EQ(Manager().GetPlayerGUID(kProxyPseudoPlayer), Field(registered, "proxy guid"));
        // The password set above must not turn up anywhere in what the proxy prints.
        EXPECT_EQ(proxy.Count("not kept"), 0u);
        Manager().Disconnect(100, true);
        EXPECT_EQ(Manager().GetRelayPort(), 0);
    }
}

TEST_F(RelayProxyTest, AProxiedClientIsAPlayerUnderItsOwnAddressAndTheServerAnswersThroughTheProxy)
{
    NetworkView::RegisterRPCName("Hit");
    SetRPCInvoker(&RecordServerCall);
    ServerCalls().clear();
    GameObject* calls = CreateGameObject("calls", "Transform", nullptr);
    std::string error;
    auto* callView = static_cast<NetworkView*>(AddComponent(*calls, ClassID(NetworkView), nullptr, &error));
    // With synchronization off this view serves calls alone, so the position the client reports
    // later comes from the box.
    callView->SetStateSynchronization(kStateSynchronizationOff);
    callView->SetEnabled(false);
    callView->SetEnabled(true);
    callView->SetViewID(NetworkViewID::Scene(2, 0));
    GameObject* box = CreateGameObject("box", "Transform", nullptr);
    auto* boxView = static_cast<NetworkView*>(AddComponent(*box, ClassID(NetworkView), nullptr, &error));
    boxView->SetViewID(NetworkViewID::Scene(1, 0));
    box->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, -2.0f, 4.0f));

    ServerProcess proxy("tolvu-relay-proxy", {"--relay-ports", "41000-41003"});
    UseProxy(proxy, true);
    Manager().SetIncomingPassword("secret");
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnServerInitialized -2"); }, 5000)) << proxy.Transcript();
    const std::string relayPort = std::to_string(Manager().GetRelayPort());

    // The proxy tries the client's password on the server itself.
    {
        // The client is given the proxy's port and host in its first argument and the server's
        // relay port as the port to connect to. The block ends this process before the next client
        // starts, and that one expecting "player 1" shows that the refused attempt used up no
        // number.
        ClientProcess wrong("proxy:" + std::to_string(proxy.Port()) + ":127.0.0.1", Manager().GetRelayPort(), "guess");
        ASSERT_TRUE(wrong.WaitFor("message OnFailedToConnect 23", 8000, Pump())) << wrong.Transcript()
                                                                                 << proxy.Transcript();
        EXPECT_TRUE(Manager().GetPlayers().empty());
        wrong.Quit(Pump());
    }

    ClientProcess client("proxy:" + std::to_string(proxy.Port()) + ":127.0.0.1", Manager().GetRelayPort(), "secret");
    client.Send("view");
    ASSERT_TRUE(client.WaitFor("player 1", 8000, Pump())) << client.Transcript() << proxy.Transcript();
    EXPECT_TRUE(client.WaitFor("message OnConnectedToServer", 3000, Pump()));
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnPlayerConnected 1"); }, 3000));
    client.Send("port");
    ASSERT_TRUE(client.WaitFor("port ", 3000, Pump()));
    // Skips the five characters of "port ". The assertion above guarantees that such a line
    // exists, without which the offset would pass the end of the string.
    const int clientPort = std::atoi(client.Last("port ").c_str() + 5);
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    const NetworkPlayerEntry& player = Manager().GetPlayers()[0];
    EXPECT_TRUE(player.proxied);
    // The port is the one the client reported for itself, so the player is known by the client's
    // endpoint although its packets come by way of the proxy.
    EXPECT_EQ(player.address.ToString(), "127.0.0.1:" + std::to_string(clientPort));
    EXPECT_NE(player.address, Manager().GetProxyAddress(false));
    EXPECT_EQ(Manager().GetPlayerPort(1), clientPort);

    // Its calls arrive as its own, and its groups are its own.
    client.Send("rpc 0 7");
    ASSERT_TRUE(PumpUntil([&] { return !ServerCalls().empty(); }, 3000)) << client.Transcript();
    EXPECT_EQ(ServerCalls(), std::vector<std::string>{"rpc Hit 7 from 1"});
    Manager().SetReceivingEnabled(1, 0, false);
    client.Send("rpc 0 8");
    ASSERT_TRUE(client.WaitFor("called 1", 3000, Pump(), 2));
    // At least 100 ms of pumping lets call 8 arrive while group 0 is still closed for player 1.
    // Opening the group sooner could let it through.
    for (int i = 0; i < 50; ++i)
        Manager().NetworkUpdate(), usleep(2000);
    Manager().SetReceivingEnabled(1, 0, true);
    client.Send("rpc 0 9");
    ASSERT_TRUE(PumpUntil([&] { return ServerCalls().size() == 2; }, 3000));
    // The two calls are 7 and 9. Had 8 been taken, it would stand second here.
    EXPECT_EQ(ServerCalls().back(), "rpc Hit 9 from 1");

    // The server's calls and state reach it through the proxy.
    ServerIntArgument argument(11);
    ASSERT_TRUE(callView->RPC("Hit", kRPCModeOthers, argument));
    ASSERT_TRUE(client.WaitFor("rpc Hit 11 from 0", 3000, Pump())) << client.Transcript();
    // The client answers "where" with its position at that moment, so the box's state gets at
    // least 200 ms to reach it first.
    for (int i = 0; i < 100; ++i)
        Manager().NetworkUpdate(), usleep(2000);
    client.Send("where");
    ASSERT_TRUE(client.WaitFor("at ", 3000, Pump())) << client.Transcript();
    EXPECT_EQ(client.Last("at "), "at 0.500000 -2.000000 4.000000");

    // The state of a view it owns reaches the server from its own address.
    client.Send("own 1.25 2.5 -3");
    ASSERT_TRUE(client.WaitFor("own ", 3000, Pump()));
    const int id = std::atoi(client.Last("own ").c_str() + 4);
    GameObject* copy = CreateGameObject("copy", "Transform", nullptr);
    auto* copyView = static_cast<NetworkView*>(AddComponent(*copy, ClassID(NetworkView), nullptr, &error));
    // The id comes from the client's "own" line, and the owner follows from the id: the copy was
    // made here, yet its owner is the client's address.
    copyView->SetViewID(NetworkViewID::Allocated(id));
    EXPECT_EQ(copyView->GetOwnerAddress(), player.address);
    Transform& copyTransform = *copy->QueryComponent<Transform>();
    // 1.25, 2.5 and -3 are exact in binary floating point, so the comparison needs no tolerance.
    EXPECT_TRUE(PumpUntil([&] { return copyTransform.GetLocalPosition() == Vector3f(1.25f, 2.5f, -3.0f); }, 3000))
        << LogText();

    client.Quit(Pump());
    EXPECT_TRUE(PumpUntil([&] { return Heard("OnPlayerDisconnected 1"); }, 3000)) << proxy.Transcript();
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_EQ(proxy.Count("secret"), 0u);
    EXPECT_EQ(proxy.Count("guess"), 0u);
    // The invoker was installed globally for this test and is taken out again so that later tests
    // do not record into ServerCalls.
    SetRPCInvoker(nullptr);
    for (GameObject* object : {calls, box, copy})
        DestroyObjectImmediateChecked(object);
}

TEST_F(RelayProxyTest, AServerWithoutUseProxyThatTheProxyAcceptsLogsItAndEndsTheFramesPackets)
{
    ServerProcess proxy("tolvu-relay-proxy");
    UseProxy(proxy, false);
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    const SystemAddress address = Manager().GetProxyAddress(true);
    // The server did not register by itself, so the test opens the connection to the proxy by hand
    // to bring about the acceptance.
    ASSERT_TRUE(Manager().GetPeer().Connect("127.0.0.1", address.port, nullptr, 0));
    EXPECT_TRUE(PumpUntil([&] { return m_Log.Contains("Connected to proxy server but proxy support not enabled."); },
                          5000));
    // No line about a server in the proxy's output means that the connection did not lead to a
    // registration.
    EXPECT_EQ(proxy.Count("server "), 0u);
}

namespace
{
// A kit peer standing in for the proxy (or a stranger) so that a test can send the server
// what no real proxy sends.
class FakePeer
{
public:
    FakePeer() : m_Peer(RakNetworkFactory::GetRakPeerInterface())
    {
        // Port 0 lets the system pick a free port, which Port() then reads back from the peer.
        SocketDescriptor socket(0, "127.0.0.1");
        m_Peer->Startup(4, 1, &socket, 1);
        // The kit accepts no incoming connections until a maximum is set.
        m_Peer->SetMaximumIncomingConnections(4);
    }
    ~FakePeer() { RakNetworkFactory::DestroyRakPeerInterface(m_Peer); }
    RakPeerInterface& Peer() { return *m_Peer; }
    uint16_t Port() const { return m_Peer->GetInternalID().port; }
    // The address of the first peer that connected here.
    const SystemAddress& Connected()
    {
        // Empties the queue on each call and frees every packet. A later connection replaces the
        // stored address, so this peer is meant for one partner at a time.
        while (Packet* packet = m_Peer->Receive())
        {
            if (packet->data[0] == kMsgNewIncomingConnection || packet->data[0] == kMsgConnectionRequestAccepted)
                m_Connected = packet->systemAddress;
            m_Peer->DeallocatePacket(packet);
        }
        return m_Connected;
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        m_Peer->Send(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), kPriorityHigh, kReliableOrdered, 0,
                     m_Connected, false);
    }

private:
    RakPeerInterface* m_Peer;
    SystemAddress m_Connected;
};
}

TEST_F(RelayProxyTest, RelayAndInitialisationMessagesAreTakenOnlyWholeAndOnlyFromTheProxy)
{
    FakePeer proxy;
    Manager().SetUseProxy(true);
    Manager().SetProxyHost("127.0.0.1");
    Manager().SetProxyPort(proxy.Port());
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return proxy.Connected().IsAssigned(); }, 3000));

    // A client at 127.0.0.1:5000 in the kit's address form (the address complemented).
    const std::vector<uint8_t> client = {0x80, 0xFF, 0xFF, 0xFE, 0x13, 0x88};
    // Builds 135, the six address bytes, then the inner message, whose own number is therefore the
    // eighth byte.
    auto relayed = [&](std::vector<uint8_t> inner) {
        std::vector<uint8_t> bytes{135};
        bytes.insert(bytes.end(), client.begin(), client.end());
        bytes.insert(bytes.end(), inner.begin(), inner.end());
        return bytes;
    };
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    // Each entry is cut short or names a client that is no player. After 27 come eight bytes and
    // then the real message number, so the long entry is logged as 127, while 27 with two bytes
    // behind it is malformed.
    const Case cases[] = {
        {{136, 0, 0, 0}, "A malformed proxy initialisation"},
        {{135, 0x80, 0xFF}, "A malformed relayed message"},
        {relayed({27, 0, 0}), "A malformed relayed message"},
        {relayed({131, 0, 0}), "A relayed client hello from 127.0.0.1:5000 was too short"},
        // Calls and state of somebody who is not a proxied player.
        {relayed({11, 0, 1, 'x'}), "A relayed message 11 for 127.0.0.1:5000, which is no proxied player"},
        {relayed({27, 0, 0, 0, 0, 0, 0, 0, 5, 127, 1}), "A relayed message 127 for 127.0.0.1:5000"},
        {relayed({19}), "A relayed message 19 for 127.0.0.1:5000"},
    };
    for (const Case& c : cases)
    {
        // Two cases expect the same text, so without clearing, the second would pass on the first
        // one's entry.
        m_Log.Clear();
        proxy.Send(c.bytes);
        EXPECT_TRUE(PumpUntil([&] { return m_Log.Contains(c.logged); }, 3000)) << c.logged << "\n" << LogText();
    }
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_EQ(Manager().GetRelayPort(), 0);

    // A stranger's 135 and 136 are dropped, whole or not.
    FakePeer stranger;
    // Here the server does the connecting, which gives it a live peer that is not its configured
    // proxy.
    ASSERT_TRUE(Manager().GetPeer().Connect("127.0.0.1", stranger.Port(), nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return stranger.Connected().IsAssigned(); }, 3000));
    m_Log.Clear();
    stranger.Send({136, 0, 0, 0, 1, 0xA0, 0x28});
    stranger.Send(relayed({131, 0, 0, 0, 1, 0, 0, 0, 1}));
    // Waiting for both drops ensures that the checks below run after both messages were handled.
    // The 136 ends in 0xA028, which is 41000, yet the relay port stays 0.
    EXPECT_TRUE(PumpUntil([&] { return m_Log.CountContaining("which is not this server's proxy, was dropped") == 2; },
                          3000))
        << LogText();
    EXPECT_TRUE(Manager().GetPlayers().empty());
    EXPECT_EQ(Manager().GetRelayPort(), 0);
    EXPECT_TRUE(std::none_of(NetworkMessageRecorder::Messages().begin(), NetworkMessageRecorder::Messages().end(),
                             [](const std::string& m) { return m.rfind("OnServerInitialized", 0) == 0; }));

    // The proxy's own whole hello makes a proxied player.
    proxy.Send(relayed({131, 0, 0, 0, 1, 0, 0, 0, 1}));
    ASSERT_TRUE(PumpUntil([&] { return Heard("OnPlayerConnected 1"); }, 3000)) << LogText();
    EXPECT_TRUE(Manager().GetPlayers()[0].proxied);
    EXPECT_EQ(Manager().GetPlayerIP(1), "127.0.0.1");
    EXPECT_EQ(Manager().GetPlayerPort(1), 5000);
}

/*
 * Steers the client processes with text commands and reads the lines they print, while the test
 * itself advances the server by calling NetworkUpdate. Since the server handles packets in that
 * call, waits on a client are given Pump(), which keeps server frames running until the expected
 * line appears or the time is up. Checks look at both sides: the state and messages of the
 * server's manager, and the client's transcript. What one process reports says nothing yet about
 * the other, so the server's messages are often waited for separately.
 */
#include "ClientProcess.h"
#include "Common/LogCapture.h"
#include "NetworkTestSupport.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Network/NetworkView.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

// A server in this process, clients in processes of their own, over loopback: slots and
// limits, player indices and scope slots, the handshake's batches, passwords, failures and
// the networking messages with their codes.
namespace
{
// Binds a UDP socket to port 0, which lets the system choose a free port, asks getsockname for the
// choice and closes the socket. Nothing reserves the port after that. The result is in host byte
// order.
uint16_t ClosedPort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

class NetworkLoopbackTest : public ::testing::Test
{
protected:
    NetworkManager& Manager() { return *m_Environment.manager; }
    // Handed to the waits on a client. It captures the fixture, so it must not be kept beyond the
    // test.
    std::function<void()> Pump()
    {
        return [this] { Manager().NetworkUpdate(); };
    }
    const std::vector<std::string>& Heard() { return NetworkMessageRecorder::Messages(); }
    // Searches all messages heard so far, so an earlier one counts too. Wait for a text that
    // cannot have come before, such as one with a new player's index.
    bool Heard(const std::string& message) const
    {
        const auto& messages = NetworkMessageRecorder::Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    // Pumps the server until it has heard the message, within the time given.
    bool PumpUntilHeard(const std::string& message, int milliseconds)
    {
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        // Looks before it pumps, so a message already heard costs no frame. The second look after
        // the loop covers one that came in the last round.
        while (!Heard(message) && GetKitTime() < end)
        {
            Manager().NetworkUpdate();
            usleep(2000);
        }
        return Heard(message);
    }
    // Passes port 0 and returns the port that was really opened, so clients can be pointed at it
    // and no fixed number is needed.
    int StartServer(int connections)
    {
        EXPECT_EQ(Manager().InitializeServer(connections, 0, false), 0);
        return Manager().GetLocalPort();
    }

    NetworkTestEnvironment m_Environment;
    LogCapture m_Log;
};
}

TEST_F(NetworkLoopbackTest, AServerOfFourOpensSixSlotsAcceptsFourAndAfterSettingFourAcceptsSix)
{
    const int port = StartServer(4);
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnServerInitialized 0"});
    EXPECT_EQ(Manager().GetPeerType(), kNetworkServer);
    EXPECT_EQ(Manager().GetPlayerIndex(), 0);
    EXPECT_EQ(Manager().GetPeer().GetMaximumNumberOfPeers(), 6u);
    EXPECT_EQ(Manager().GetPeer().GetMaximumIncomingConnections(), 4u);
    EXPECT_TRUE(m_Log.Count() == 0) << m_Log.Entries()[0].message;

    std::vector<std::unique_ptr<ClientProcess>> clients;
    for (int i = 0; i < 4; ++i)
    {
        clients.push_back(std::make_unique<ClientProcess>("127.0.0.1", port, ""));
        // Each client is connected before the next one starts, so the fourth is known to fill the
        // limit.
        ASSERT_TRUE(clients.back()->WaitFor("message OnConnectedToServer", 10000, Pump())) << clients.back()->Transcript();
    }
    ClientProcess fifth("127.0.0.1", port, "");
    EXPECT_TRUE(fifth.WaitFor("message OnFailedToConnect 18", 10000, Pump())) << fifth.Transcript();
    EXPECT_NE(fifth.Last("log The system we attempted to connect to is not accepting new connections."), "");
    EXPECT_EQ(Manager().GetPlayers().size(), 4u);

    // Set on a running server, the limit comes out two higher than the number, 4 + 2 = 6, where
    // InitializeServer(4) gave 4. GetMaxConnections still reports the 4, and two more clients get
    // in.
    Manager().SetMaxConnections(4);
    EXPECT_EQ(Manager().GetMaxConnections(), 4);
    EXPECT_EQ(Manager().GetPeer().GetMaximumIncomingConnections(), 6u);
    for (int i = 0; i < 2; ++i)
    {
        clients.push_back(std::make_unique<ClientProcess>("127.0.0.1", port, ""));
        ASSERT_TRUE(clients.back()->WaitFor("message OnConnectedToServer", 10000, Pump())) << clients.back()->Transcript();
    }
    EXPECT_EQ(Manager().GetPlayers().size(), 6u);
    // The refused fifth client used up no index, so the two late ones are 5 and 6.
    EXPECT_EQ(Manager().GetConnectedPlayers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    for (auto& client : clients)
        client->Quit(Pump());
}

TEST_F(NetworkLoopbackTest, PlayersGetRisingIndicesAndTheLowestFreeSlotAndHearEachArrivalAndDeparture)
{
    const int port = StartServer(4);
    ClientProcess first("127.0.0.1", port, "");
    ASSERT_TRUE(first.WaitFor("player 1", 10000, Pump())) << first.Transcript();
    EXPECT_EQ(first.Count("message OnConnectedToServer"), 1u);
    ClientProcess second("127.0.0.1", port, "");
    ASSERT_TRUE(second.WaitFor("player 2", 10000, Pump())) << second.Transcript();
    // The client's line and the server's message arise in different processes, so having seen the
    // one does not prove the other.
    ASSERT_TRUE(PumpUntilHeard("OnPlayerConnected 2", 2000));
    ASSERT_EQ(Manager().GetPlayers().size(), 2u);
    EXPECT_EQ(Manager().GetPlayers()[0].playerIndex, 1);
    EXPECT_EQ(Manager().GetPlayers()[0].slotIndex, 0);
    EXPECT_EQ(Manager().GetPlayers()[1].playerIndex, 2);
    EXPECT_EQ(Manager().GetPlayers()[1].slotIndex, 1);
    EXPECT_EQ(Manager().GetPlayerGUID(1).empty(), false);
    EXPECT_EQ(Manager().GetPlayerIP(2), "127.0.0.1");
    EXPECT_GT(Manager().GetPlayerPort(2), 0);
    EXPECT_GE(Manager().GetLastPing(2), 0);
    EXPECT_EQ(Manager().GetAveragePing(2), Manager().GetLastPing(2));
    // An index that no player has gives an empty text.
    EXPECT_EQ(Manager().GetPlayerIP(9), "");

    // Player 1 leaves so that slot 0 becomes free below the slot 1 that player 2 keeps.
    first.Send("quit");
    ASSERT_TRUE(PumpUntilHeard("OnPlayerDisconnected 1", 5000));
    EXPECT_TRUE(first.WaitFor("bye", 3000, Pump()));
    EXPECT_EQ(first.Count("message OnDisconnectedFromServer 19"), 1u) << first.Transcript();
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);

    ClientProcess third("127.0.0.1", port, "");
    ASSERT_TRUE(third.WaitFor("player 3", 10000, Pump())) << third.Transcript();
    ASSERT_TRUE(PumpUntilHeard("OnPlayerConnected 3", 2000));
    ASSERT_EQ(Manager().GetPlayers().size(), 2u);
    EXPECT_EQ(Manager().GetPlayers()[1].playerIndex, 3);
    // The newcomer takes the freed slot 0 but a fresh index, 3, and stands last in the list.
    // Position, index and slot are three separate numbers.
    EXPECT_EQ(Manager().GetPlayers()[1].slotIndex, 0);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnServerInitialized 0", "OnPlayerConnected 1", "OnPlayerConnected 2",
                                                 "OnPlayerDisconnected 1", "OnPlayerConnected 3"}));

    // The server leaving: it hears 19 itself, and its clients hear that the server went.
    Manager().Disconnect(200, false);
    EXPECT_EQ(Heard().back(), "OnDisconnectedFromServer 19");
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    // The server is down by now, so there are no frames to run and the waits get no callback.
    EXPECT_TRUE(second.WaitFor("message OnDisconnectedFromServer 19", 5000, nullptr)) << second.Transcript();
    EXPECT_NE(second.Last("log The server has disconnected from the client. Most likely the server has shut down."), "");
    second.Send("status");
    EXPECT_TRUE(second.WaitFor("status type 0", 3000, nullptr)) << second.Transcript();
}

// IDs are dealt out in batches of 50, batch n covering n * 50 to n * 50 + 49. Batch 0 is the
// server's, so the first client gets 1 and 2.
TEST_F(NetworkLoopbackTest, TheHandshakeGivesTwoBatchesAndAClientAllocatingAheadOfItsRequestsGetsTheZeroID)
{
    const int port = StartServer(4);
    ClientProcess client("127.0.0.1", port, "");
    ASSERT_TRUE(client.WaitFor("player 1", 10000, Pump())) << client.Transcript();
    client.Send("status");
    ASSERT_TRUE(client.WaitFor("status", 3000, Pump()));
    // Batches 1 and 2 (IDs 50 to 149) are the client's; 150 is somebody else's, so the server's.
    EXPECT_EQ(client.Last("status"), "status type 2 player 1 available 100 batch 50 owner50 1 owner150 0 owner250 0");
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(49)), 0);
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(50)), 1);
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(149)), 1);
    // For an ID nobody holds, the server answers -1, while the client above reported the same ID
    // as the server's, 0.
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(150)), -1);
    EXPECT_TRUE(Manager().IsViewIDMine(NetworkViewID::Allocated(1)));
    // The server keeps 100 in hand too: its first allocation takes batches 3 and 4 for itself.
    EXPECT_EQ(Manager().AllocateViewID(), NetworkViewID::Allocated(1));
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(150)), 0);
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(249)), 0);

    // 101 at once: the requests of the second and the 52nd allocation are still on their way.
    client.Send("allocate 101");
    ASSERT_TRUE(client.WaitFor("allocated", 3000, Pump())) << client.Transcript();
    // The client held IDs 50 to 149, so the 101st allocation finds none left. Requests go out when
    // the IDs in hand and on order fall below 100: at the second allocation 99 are left, and at
    // the 52nd 49 in hand and 50 on order make 99 again.
    EXPECT_EQ(client.Last("allocated"), "allocated first 50 zero at 101 pending 2");
    EXPECT_NE(client.Last("log Failed to allocate view id because no NetworkView's were available to allocate from. You "
                          "should increase the minimum client NetworkViewID count."),
              "");
    // The server answers both with batches 5 and 6.
    for (int i = 0; i < 100; ++i)
        Manager().NetworkUpdate(), usleep(1000);
    client.Send("status");
    // The 2 asks for the second status line, as the first, printed before the allocation, would
    // satisfy the wait at once.
    ASSERT_TRUE(client.WaitFor("status", 3000, Pump(), 2));
    EXPECT_EQ(client.Last("status"), "status type 2 player 1 available 100 batch 50 owner50 1 owner150 0 owner250 1");
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(250)), 1);
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(349)), 1);
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(350)), -1);
    client.Quit(Pump());
}

TEST_F(NetworkLoopbackTest, AWrongPasswordIsRefusedWith23AndDisconnectClearsThePasswordOnlyWhenAsked)
{
    Manager().SetIncomingPassword("secret");
    const int port = StartServer(4);
    EXPECT_EQ(Manager().GetIncomingPassword(), "secret") << "starting a server keeps the password";
    ClientProcess wrong("127.0.0.1", port, "guess");
    EXPECT_TRUE(wrong.WaitFor("message OnFailedToConnect 23", 10000, Pump())) << wrong.Transcript();
    EXPECT_NE(wrong.Last("log The remote system is using a password and has refused our connection because we did not "
                         "set the correct password."),
              "");
    ClientProcess right("127.0.0.1", port, "secret");
    EXPECT_TRUE(right.WaitFor("message OnConnectedToServer", 10000, Pump())) << right.Transcript();
    // The client with the wrong password left no entry in the player list.
    EXPECT_EQ(Manager().GetPlayers().size(), 1u);
    right.Quit(Pump());

    // The second argument decides about the password: false keeps it for a later start, true
    // clears it.
    Manager().Disconnect(0, false);
    EXPECT_EQ(Manager().GetIncomingPassword(), "secret");
    Manager().Disconnect(0, true);
    EXPECT_EQ(Manager().GetIncomingPassword(), "");
}

TEST_F(NetworkLoopbackTest, ConnectingWhereNobodyListensFailsWith15AfterTheAttempts)
{
    const uint16_t port = ClosedPort();
    ASSERT_EQ(Manager().Connect("127.0.0.1", port, 0, ""), 0);
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected) << "a connecting client is neither";
    // The time allowed has to cover the repeated attempts, since message 15 comes after the last
    // of them.
    EXPECT_TRUE(PumpUntilHeard("OnFailedToConnect 15", 9000));
    EXPECT_TRUE(m_Log.Contains(Format("The connection request to 127.0.0.1:%u failed. Are you sure the server can be "
                                      "connected to?",
                                      unsigned(port))));
}

TEST_F(NetworkLoopbackTest, ConnectToHostsNeedsAHostConnectsToTheFirstPongAndGivesUpAfterFiveSeconds)
{
    EXPECT_EQ(Manager().ConnectToHosts({}, 1234, 0, ""), kConnectionEmptyTarget);
    EXPECT_TRUE(m_Log.Contains("Empty host IP list given in Connect\n"));

    const uint16_t closed = ClosedPort();
    const uint64_t start = GetKitTime();
    // An empty entry and a duplicate in the list do not make the call fail. With no host
    // answering, scripts hear -5 and not the 15 of a direct connection.
    ASSERT_EQ(Manager().ConnectToHosts({"127.0.0.1", "", "127.0.0.1"}, closed, 0, "pw"), 0);
    EXPECT_EQ(Manager().GetConnectPassword(), "pw");
    EXPECT_TRUE(PumpUntilHeard("OnFailedToConnect -5", 8000));
    EXPECT_GE(GetKitTime() - start, 5000u);
    EXPECT_TRUE(m_Log.Contains("Unable to connect internally to NAT target(s), no response."));

    // Ends the failed attempt before the same manager becomes a server.
    Manager().Disconnect(0, true);
    const int port = StartServer(4);
    // Names the server twice, yet one player must result, however many pongs come back.
    ClientProcess client("127.0.0.1,127.0.0.1", port, "");
    EXPECT_TRUE(client.WaitFor("message OnConnectedToServer", 10000, Pump())) << client.Transcript();
    EXPECT_NE(client.Last(Format("log Received pong from 127.0.0.1:%d", port)), "") << client.Transcript();
    EXPECT_EQ(Manager().GetPlayers().size(), 1u);
    client.Quit(Pump());
}

TEST_F(NetworkLoopbackTest, AClientsCopyFollowsTheServersMovingTransformAndEndsWhereItStops)
{
    const int port = StartServer(4);
    GameObject* object = CreateGameObject("box", "Transform", nullptr);
    std::string error;
    auto* view = static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, &error));
    view->SetViewID(NetworkViewID::Scene(1, 0));
    Transform& transform = *object->QueryComponent<Transform>();

    ClientProcess client("127.0.0.1", port, "");
    client.Send("view");
    ASSERT_TRUE(client.WaitFor("view ready", 10000, Pump())) << client.Transcript();
    ASSERT_TRUE(client.WaitFor("message OnConnectedToServer", 10000, Pump())) << client.Transcript();
    // Half a second of movement at 15 sends a second, then rest.
    const uint64_t start = GetKitTime();
    // Time and not the number of frames drives the movement, so the position nears (0.5, 1, -0.5)
    // at the end however fast the frames run.
    while (GetKitTime() - start < 500)
    {
        const float t = float(GetKitTime() - start) / 1000.0f;
        transform.SetLocalPosition(Vector3f(t, 2.0f * t, -t));
        Manager().NetworkUpdate();
        usleep(2000);
    }
    // Lies off the path of the movement, so an old position cannot pass for it. The three numbers
    // are exact as floats and print without rounding, which allows the comparison as text below.
    transform.SetLocalPosition(Vector3f(0.75f, -1.5f, 2.25f));
    // At least 300 ms in all, more than four send intervals at 15 a second, so the resting
    // position has time to go out.
    for (int i = 0; i < 150; ++i)
        Manager().NetworkUpdate(), usleep(2000);
    client.Send("where");
    ASSERT_TRUE(client.WaitFor("at ", 3000, Pump())) << client.Transcript();
    EXPECT_EQ(client.Last("at "), "at 0.750000 -1.500000 2.250000");
    client.Quit(Pump());
    DestroyObjectImmediateChecked(object);
}

namespace
{
// With the start position 0, rfind can match at the beginning of the line alone, so lines that
// merely contain "rpc " are left out. The order of the lines is kept, which the check of the
// buffered calls needs.
std::vector<std::string> CallLines(ClientProcess& client)
{
    std::vector<std::string> lines;
    for (const std::string& line : client.Lines())
        if (line.rfind("rpc ", 0) == 0)
            lines.push_back(line);
    return lines;
}
}

TEST_F(NetworkLoopbackTest, CallsAreRelayedBufferedForLateJoinersAndSentToOnePlayerThroughTheServer)
{
    NetworkView::RegisterRPCName("Hit");
    // The invoker is set for the whole process and collects the server's calls in ServerCalls().
    // That list is emptied next, so the exact comparisons below start from nothing.
    SetRPCInvoker(&RecordServerCall);
    ServerCalls().clear();
    GameObject* object = CreateGameObject("calls", "Transform", nullptr);
    std::string error;
    auto* view = static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, &error));
    // With state updates off, the view's own traffic is its calls.
    view->SetStateSynchronization(kStateSynchronizationOff);
    view->SetEnabled(false);
    view->SetEnabled(true);
    view->SetViewID(NetworkViewID::Scene(2, 0));
    const int port = StartServer(4);

    ClientProcess a("127.0.0.1", port, "");
    ASSERT_TRUE(a.WaitFor("player 1", 10000, Pump())) << a.Transcript();
    ClientProcess b("127.0.0.1", port, "");
    ASSERT_TRUE(b.WaitFor("player 2", 10000, Pump())) << b.Transcript();

    // Mode 1 from A: the server and B, not A.
    a.Send("rpc 1 10");
    // A relayed call reaches B as coming from 0, the server, although A made it. The server's own
    // list names A as 1.
    ASSERT_TRUE(b.WaitFor("rpc Hit 10 from 0", 5000, Pump())) << b.Transcript();
    // Needs no wait: the server had to receive the call before relaying it, and B has already
    // printed it.
    EXPECT_EQ(ServerCalls(), std::vector<std::string>{"rpc Hit 10 from 1"});
    // Mode 2 from A: A at once as well.
    a.Send("rpc 2 20");
    ASSERT_TRUE(b.WaitFor("rpc Hit 20 from 0", 5000, Pump())) << b.Transcript();
    ASSERT_TRUE(a.WaitFor("rpc Hit 20 from 1", 5000, Pump())) << a.Transcript();
    // The list holds the second call alone, so the first did not come back to A.
    EXPECT_EQ(CallLines(a), std::vector<std::string>{"rpc Hit 20 from 1"});
    EXPECT_EQ(ServerCalls().back(), "rpc Hit 20 from 1");

    // From A to B only, through the server.
    a.Send("rpcto 2 50");
    ASSERT_TRUE(b.WaitFor("rpc Hit 50 from 0", 5000, Pump())) << b.Transcript();
    // Still the two calls from before: the server passed this one on without running it.
    EXPECT_EQ(ServerCalls().size(), 2u);

    // Three buffered calls of the server; a fourth client call buffered under player 1.
    for (int32_t value : {31, 32, 33})
    {
        ServerIntArgument argument(value);
        ASSERT_TRUE(view->RPC("Hit", kRPCModeOthers | kRPCModeBuffered, argument));
    }
    a.Send("rpc 5 60");
    const uint64_t end = GetKitTime() + 5000;
    // The call comes from another process, so its arrival is polled for, for five seconds at most.
    while (Manager().GetBufferedRPCs().size() < 4 && GetKitTime() < end)
        Manager().NetworkUpdate(), usleep(2000);
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), 4u);
    // The server's three calls were buffered before the client was told to make its own, so that
    // one stands last.
    EXPECT_EQ(Manager().GetBufferedRPCs()[3].sender, 1);
    // Selects by sender here: the default view ID and the full group mask narrow nothing down. The
    // server's three calls have another sender and stay.
    Manager().RemoveRPCs(1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_EQ(Manager().GetBufferedRPCs().size(), 3u);

    // A late joiner gets the three in order, then the next call.
    ClientProcess c("127.0.0.1", port, "");
    ASSERT_TRUE(c.WaitFor("player 3", 10000, Pump())) << c.Transcript();
    ServerIntArgument next(34);
    // An unbuffered call as an end mark. Once C has printed 34, the buffered calls before it have
    // arrived, and the whole list can be compared.
    ASSERT_TRUE(view->RPC("Hit", kRPCModeOthers, next));
    ASSERT_TRUE(c.WaitFor("rpc Hit 34 from 0", 5000, Pump())) << c.Transcript();
    EXPECT_EQ(CallLines(c), (std::vector<std::string>{"rpc Hit 31 from 0", "rpc Hit 32 from 0", "rpc Hit 33 from 0",
                                                      "rpc Hit 34 from 0"}));
    EXPECT_EQ(c.Count("rpc Hit 50"), 0u);

    // With -1 as the sender, the remaining calls go whoever made them.
    Manager().RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(Manager().GetBufferedRPCs().empty());
    for (ClientProcess* client : {&a, &b, &c})
        client->Quit(Pump());
    // Takes the recorder out again, so calls in later tests do not end up in it.
    SetRPCInvoker(nullptr);
    DestroyObjectImmediateChecked(object);
}

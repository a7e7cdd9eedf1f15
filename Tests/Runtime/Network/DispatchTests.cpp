/*
 * Feeds raw packets with a sender's address to a NetworkManager and runs it one frame at a time
 * with NetworkUpdate. Afterwards the tests look at what the peer was asked to send or close, what
 * scripts heard and what was logged. InitializeServer or Connect has to come first, because the
 * manager's role and the sender decide what becomes of a packet, whose first byte names its
 * message. State carries over from frame to frame within a test, so later steps build on the
 * earlier ones.
 */
#include "Common/LogCapture.h"
#include "Common/RecordingNetworkPeer.h"
#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

// The per-frame dispatch over a recording peer: which packets are taken, which rows
// handle them, the handshake's bytes, and what is refused from whom.
namespace
{
using Bytes = std::vector<unsigned char>;

SystemAddress Address(const char* text)
{
    SystemAddress address;
    address.SetFromString(text);
    return address;
}

class NetworkDispatchTest : public ::testing::Test
{
protected:
    // The manager gets the peer before a test starts it. The fixture keeps the plain pointer to
    // queue packets and read the records, and does not delete it.
    NetworkDispatchTest()
    {
        m_Peer = new RecordingNetworkPeer();
        Manager().SetPeerForTests(m_Peer);
    }
    NetworkManager& Manager() { return *m_Environment.manager; }
    const std::vector<std::string>& Heard() { return NetworkMessageRecorder::Messages(); }

    // Members are built in this order, so whatever the environment logs while it is set up comes
    // before m_Log exists and does not enter the counts.
    NetworkTestEnvironment m_Environment;
    RecordingNetworkPeer* m_Peer;
    LogCapture m_Log;
    const SystemAddress m_Client = Address("10.0.0.1:5");
    const SystemAddress m_Server = Address("10.0.0.9:2500");
};
}

TEST_F(NetworkDispatchTest, WithTheQueueStoppedNoPacketIsTakenUntilItRunsAgain)
{
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    Manager().SetMessageQueueRunning(false);
    m_Peer->Queue({99}, m_Client);
    // Read after the server has started, so a difference can only come from the two updates below.
    const int receives = m_Peer->receives;
    Manager().NetworkUpdate();
    Manager().NetworkUpdate();
    EXPECT_EQ(m_Peer->receives, receives);
    EXPECT_EQ(m_Peer->queued.size(), 1u);
    EXPECT_EQ(m_Log.Count(), 0u);
    Manager().SetMessageQueueRunning(true);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Peer->queued.empty());
    EXPECT_TRUE(m_Log.Contains("Unhandled message 99 from 10.0.0.1:5"));
}

TEST_F(NetworkDispatchTest, ShortTimestampsUnknownIdentifiersAndRowsNotBuiltYetAreUnhandled)
{
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    const std::vector<int> unhandled = {99, 132, 133, 134, 200, 201, 202, 69, 71, 73, 74, 78, 79, 80, 253, 254};
    // Nine bytes in all, one too few to have a byte 9 that could name the message behind the time
    // stamp.
    m_Peer->Queue({27, 1, 2, 3, 4, 5, 6, 7, 8}, m_Client);
    for (int identifier : unhandled)
        m_Peer->Queue({uint8_t(identifier), 0, 0}, m_Client);
    // The proxy's words from a server's client, which is no proxy.
    m_Peer->Queue({135, 0, 0}, m_Client);
    m_Peer->Queue({136, 0, 0}, m_Client);
    // A long enough time stamp is dispatched by its byte 9.
    m_Peer->Queue({27, 0, 0, 0, 0, 0, 0, 0, 1, 26}, m_Client);
    // Taken without any log entry, as the total at the end shows.
    m_Peer->Queue({1}, m_Client);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Peer->queued.empty()) << "every packet of the frame is taken";
    EXPECT_EQ(m_Log.CountContaining("Unhandled message 27 from 10.0.0.1:5"), 1u);
    for (int identifier : unhandled)
        EXPECT_EQ(m_Log.CountContaining(Format("Unhandled message %d from 10.0.0.1:5", identifier)), 1u) << identifier;
    EXPECT_TRUE(m_Log.Contains("A packet has been tampered with in transit."));
    EXPECT_EQ(m_Log.CountContaining("from 10.0.0.1:5, which is not this server's proxy, was dropped."), 2u);
    // The four beyond the table are the short time stamp, the tampering message named by byte 9
    // and the two dropped proxy messages.
    EXPECT_EQ(m_Log.Count(), unhandled.size() + 4);
}

TEST_F(NetworkDispatchTest, TheServerAnswersAHelloWithTheClientInitialisationOncePerConnection)
{
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    // The hello is 131 and a four-byte number with its highest byte first, here 1.
    m_Peer->Queue({131, 0, 0, 0, 1}, m_Client);
    Manager().NetworkUpdate();
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    // 129, version 1, server 0, player 1, batch size 50, 2 batches: 1 and 2 (0 is the server's).
    EXPECT_EQ(m_Peer->sent[0].bytes, (Bytes{129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                                             0, 0, 2}));
    EXPECT_EQ(m_Peer->sent[0].target, m_Client);
    EXPECT_EQ(m_Peer->sent[0].reliability, kReliableOrdered);
    EXPECT_EQ(Heard().back(), "OnPlayerConnected 1");

    m_Peer->Queue({131, 0, 0, 0, 1}, m_Client);
    // Ends right after its identifier. Neither this hello nor the repeated one gets a reply or a
    // player entry, so both counts below stay at one.
    m_Peer->Queue({131}, Address("10.0.0.2:5"));
    Manager().NetworkUpdate();
    EXPECT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(Manager().GetPlayers().size(), 1u);
    EXPECT_TRUE(m_Log.Contains("A second client hello from 10.0.0.1:5 was dropped."));
    EXPECT_TRUE(m_Log.Contains("A client hello from 10.0.0.2:5 was too short and was dropped."));

    // Only a server takes a hello; a client leaves it to the row for the unknown.
    Manager().Disconnect(0, true);
    // The same bytes from the same sender as at the start. The manager's role alone has changed,
    // and that moves the packet to the unhandled ones.
    m_Peer->Queue({131, 0, 0, 0, 1}, m_Client);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Log.Contains("Unhandled message 131 from 10.0.0.1:5"));
}

// The steps depend on each other: Connect sets the server's address, message 14 from there makes
// the client say hello, and a well-formed 129 from there turns the manager into a client. Until
// then its peer type stays disconnected.
TEST_F(NetworkDispatchTest, AConnectingClientSaysHelloAndTakesItsInitialisationOnlyFromItsServer)
{
    ASSERT_EQ(Manager().Connect("10.0.0.9", 2500, 0, "pw"), 0);
    EXPECT_EQ(m_Peer->connects, std::vector<std::string>{"10.0.0.9:2500"});
    EXPECT_EQ(m_Peer->connectPasswords, std::vector<std::string>{"pw"});
    EXPECT_EQ(m_Peer->maxPeers, 2u);
    m_Peer->Queue({14}, m_Server);
    Manager().NetworkUpdate();
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].bytes, (Bytes{131, 0, 0, 0, 1}));
    EXPECT_EQ(m_Peer->sent[0].target, m_Server);

    // Four-byte numbers after the identifier: version 1, server 0, player 3, batch size 50, then 2
    // batches with the numbers 5 and 6.
    const Bytes init = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6};
    m_Peer->Queue(init, Address("10.0.0.66:2500"));
    // A batch count past the packet's end.
    Bytes huge = init;
    // Byte 17 is the highest byte of the batch count, after the identifier and four numbers of
    // four bytes. The count becomes 0x7F000002 while two batch numbers follow.
    huge[17] = 0x7F;
    m_Peer->Queue(huge, m_Server);
    // Twelve bytes end inside the player's index, which takes bytes 9 to 12.
    m_Peer->Queue(Bytes(init.begin(), init.begin() + 12), m_Server);
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    EXPECT_TRUE(m_Log.Contains("A client initialisation from 10.0.0.66:2500 was not expected and was dropped."));
    EXPECT_EQ(m_Log.CountContaining("A malformed client initialisation from 10.0.0.9:2500 was dropped."), 2u);

    m_Peer->Queue(init, m_Server);
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().GetPeerType(), kNetworkClient);
    EXPECT_EQ(Manager().GetPlayerIndex(), 3);
    EXPECT_EQ(Heard().back(), "OnConnectedToServer");
    // At 50 IDs a batch, 250 is the first of batch 5, which the message gave to player 3. ID 50
    // lies in batch 1, which it did not name, so a client counts it as the server's.
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(250)), 3);
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(50)), 0);
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    EXPECT_EQ(Manager().GetPlayers()[0].address, m_Server);
    EXPECT_EQ(Manager().GetGlobalSendingGroups(), 0xFFFFFFFFu);

    // A second initialisation changes nothing.
    m_Peer->Queue(init, m_Server);
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().GetPlayers().size(), 1u);
}

TEST_F(NetworkDispatchTest, BatchRequestsComeOnlyFromPlayersAndBatchesOnlyFromTheServer)
{
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    BitStream none;
    BitStream call;
    WriteRPCMessage(call, "__RPCRequestViewIDBatch", &none, nullptr, 0, kUnassignedSystemAddress);
    m_Peer->Queue(Bytes(call.GetData(), call.GetData() + call.GetNumberOfBytesUsed()), m_Client);
    Manager().NetworkUpdate();
    // The sender has said no hello yet and so is no player; its request is logged and gets no
    // batch.
    EXPECT_TRUE(m_Log.Contains("Failed to send RPC batch to because he is not in the player list!"));
    EXPECT_TRUE(m_Peer->sent.empty());

    m_Peer->Queue({131, 0, 0, 0, 1}, m_Client);
    m_Peer->Queue(Bytes(call.GetData(), call.GetData() + call.GetNumberOfBytesUsed()), m_Client);
    // Both packets are handled in this one frame and in order, so the sender is a player by the
    // time its request is read. The first packet sent answers the hello, the second the request.
    Manager().NetworkUpdate();
    ASSERT_EQ(m_Peer->sent.size(), 2u);
    // The reply: "__RPCReceiveViewIDBatch" with batch 3 (0 the server's, 1 and 2 the hello's).
    BitStream batch;
    batch.Write(uint32_t(3));
    BitStream reply;
    WriteRPCMessage(reply, "__RPCReceiveViewIDBatch", &batch, nullptr, 0, kUnassignedSystemAddress);
    EXPECT_EQ(m_Peer->sent[1].bytes, Bytes(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed()));
    // Batch 3 starts at 3 * 50 = 150.
    EXPECT_EQ(Manager().GetViewIDOwner(NetworkViewID::Allocated(150)), 1);

    // A server never takes a batch, and a call without its index is refused.
    m_Peer->Queue(Bytes(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed()), m_Client);
    BitStream empty;
    WriteRPCMessage(empty, "__RPCReceiveViewIDBatch", &none, nullptr, 0, kUnassignedSystemAddress);
    m_Peer->Queue(Bytes(empty.GetData(), empty.GetData() + empty.GetNumberOfBytesUsed()), m_Client);
    Manager().NetworkUpdate();
    EXPECT_EQ(m_Log.CountContaining("Failed receiving RPC batch index"), 2u);
}

TEST_F(NetworkDispatchTest, ANewIncomingConnectionOnAClientIsClosedAndEndsTheFramesPackets)
{
    ASSERT_EQ(Manager().Connect("10.0.0.9", 2500, 0, ""), 0);
    m_Peer->Queue({17}, m_Client);
    m_Peer->Queue({99}, m_Client);
    Manager().NetworkUpdate();
    EXPECT_EQ(m_Peer->closed, std::vector<std::string>{"10.0.0.1:5 notified"});
    EXPECT_TRUE(m_Log.Contains("New incoming connection but not a server."));
    EXPECT_EQ(m_Peer->queued.size(), 1u) << "the rest waits for the next frame";
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Log.Contains("Unhandled message 99 from 10.0.0.1:5"));
}

TEST_F(NetworkDispatchTest, ConnectionFailuresReachScriptsWithTheKitsNumbers)
{
    ASSERT_EQ(Manager().Connect("10.0.0.9", 2500, 0, ""), 0);
    const struct
    {
        uint8_t identifier;
        const char* log;
    } cases[] = {
        {15, "The connection request to 10.0.0.9:2500 failed. Are you sure the server can be connected to?"},
        {18, "The system we attempted to connect to is not accepting new connections."},
        {21, "We preset an RSA public key which does not match what the system we connected to is using."},
        {22, "We are banned from the system we attempted to connect to."},
        {23, "The remote system is using a password and has refused our connection because we did not set the "
             "correct password."},
    };
    // One Connect serves all five rounds. The number scripts hear is the packet's identifier
    // itself.
    for (const auto& c : cases)
    {
        m_Peer->Queue({c.identifier}, m_Server);
        Manager().NetworkUpdate();
        EXPECT_EQ(Heard().back(), Format("OnFailedToConnect %d", c.identifier));
        EXPECT_TRUE(m_Log.Contains(c.log)) << c.log;
    }
}

TEST_F(NetworkDispatchTest, ServerSettingsGroupsAndTheResetAtQuit)
{
    EXPECT_EQ(Manager().InitializeServer(-1, 0, false), kConnectionIncorrectParameters);
    // Makes the next start fail in the peer with parameters that are valid, which separates this
    // error from the one above.
    m_Peer->startupSucceeds = false;
    EXPECT_EQ(Manager().InitializeServer(4, 0, false), kConnectionSocketOrThreadFailure);
    EXPECT_TRUE(m_Log.Contains("Failed to initialize network interface. Is the listen port already in use?"));
    m_Peer->startupSucceeds = true;
    ASSERT_EQ(Manager().InitializeServer(4, 0, false), 0);
    // Two peers more than the four connections asked for, while the incoming limit is the four
    // themselves.
    EXPECT_EQ(m_Peer->maxPeers, 6u);
    EXPECT_EQ(m_Peer->maxIncoming, 4u);
    EXPECT_EQ(Manager().GetGlobalSendingGroups(), 0xFFFFFFFFu);
    Manager().SetSendingGlobal(3, false);
    // The mask has bits for groups 0 to 31, so group 32 changes nothing. Clearing bit 3 alone
    // gives 0xFFFFFFF7.
    Manager().SetSendingGlobal(32, false);
    EXPECT_EQ(Manager().GetGlobalSendingGroups(), 0xFFFFFFF7u);

    m_Peer->Queue({131, 0, 0, 0, 1}, m_Client);
    Manager().NetworkUpdate();
    Manager().SetDebugLevel(1);
    Manager().SetSendingEnabled(1, 4, false);
    Manager().SetReceivingEnabled(1, 5, false);
    // Group 40 has no bit either. Bit 4 cleared gives 0xFFFFFFEF for sending and bit 5 gives
    // 0xFFFFFFDF for receiving, so the two masks are separate.
    Manager().SetSendingEnabled(1, 40, false);
    EXPECT_EQ(Manager().GetPlayers()[0].sendingGroups, 0xFFFFFFEFu);
    EXPECT_EQ(Manager().GetPlayers()[0].receivingGroups, 0xFFFFFFDFu);
    EXPECT_TRUE(m_Log.Contains("Disabling sending group 4 for player 1"));
    // There is no player 7, and each of these three calls reports that with a text of its own.
    Manager().SetSendingEnabled(7, 4, false);
    Manager().SetReceivingEnabled(7, 4, false);
    Manager().CloseConnection(7, true);
    EXPECT_TRUE(m_Log.Contains("SetSendingEnabled failed because the player is not connected."));
    EXPECT_TRUE(m_Log.Contains("SetReceivingEnabled failed because the player is not connected."));
    EXPECT_TRUE(m_Log.Contains("Couldn't close connection because the player is not connected."));

    // Security may only be switched on while the peer is down.
    Manager().InitializeSecurity();
    EXPECT_TRUE(m_Log.Contains("You may not be connected when initializing security layer."));
    EXPECT_FALSE(m_Peer->security);

    // Differs from the 100 expected below, so the check proves that the reset put the value back.
    Manager().SetMinimumAllocatableViewIDs(300);
    Manager().ResetNetworkState();
    EXPECT_EQ(Heard().back(), "OnDisconnectedFromServer 19");
    EXPECT_EQ(Manager().GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(Manager().GetPlayerIndex(), -1);
    EXPECT_EQ(Manager().GetMinimumAllocatableViewIDs(), 100);
    EXPECT_EQ(Manager().GetMaxConnections(), 0);
    EXPECT_TRUE(Manager().GetPlayers().empty());
    // The same call that was refused above takes effect now that the reset has ended the
    // connection.
    Manager().InitializeSecurity();
    EXPECT_TRUE(m_Peer->security);
}

/*
 * Runs peers against each other over UDP on the loopback address and checks what each side
 * receives, then tests key exchange and message sealing on their own, with no socket. In the peer
 * tests a helper starts the peers, a call such as Connect or RPC sets something going, and Pump
 * polls Receive until the awaited packet turns up or the time is over. Connect returning true does
 * not mean connected: the outcome comes later as a packet, so tests wait for it before they send.
 * Log lines and remote calls collect in global vectors, so the peer tests cannot run concurrently
 * within one process.
 */
#include "Kits/Network/KitCrypto.h"
#include "Kits/Network/RakPeerInterface.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Two kit peers on loopback: the handshake with its password, limit and keys, messages on
// the channels, goodbyes and timeouts, unconnected pings and remote procedure calls.
namespace
{
// Peers come from the factory and have to go back to it, so a plain delete by unique_ptr would be
// wrong.
struct PeerDeleter
{
    void operator()(RakPeerInterface* peer) const { RakNetworkFactory::DestroyRakPeerInterface(peer); }
};
using PeerPtr = std::unique_ptr<RakPeerInterface, PeerDeleter>;

std::vector<std::string> gKitLog;
void RecordKitLog(const char* message)
{
    // Stored as a std::string, so the text stays readable after the handler returns, whatever
    // becomes of the pointer.
    gKitLog.push_back(message);
}

// The two numbers are separate limits: slots goes to Startup, incoming caps the connections others
// may open. Tests keep slots larger, so that a refusal comes from the incoming limit.
PeerPtr MakeServer(unsigned slots, unsigned incoming)
{
    PeerPtr peer(RakNetworkFactory::GetRakPeerInterface());
    // Port 0 lets the system choose a free port, so tests do not collide with each other or with
    // other programs. PortOf reads the chosen one back after Startup.
    SocketDescriptor socket(0, "127.0.0.1");
    EXPECT_TRUE(peer->Startup(slots, 1, &socket, 1));
    peer->SetMaximumIncomingConnections(incoming);
    return peer;
}

// Sets no incoming limit, unlike MakeServer, as these peers only open connections themselves.
PeerPtr MakeClient()
{
    PeerPtr peer(RakNetworkFactory::GetRakPeerInterface());
    SocketDescriptor socket(0, nullptr);
    EXPECT_TRUE(peer->Startup(2, 1, &socket, 1));
    return peer;
}

uint16_t PortOf(RakPeerInterface& peer)
{
    return peer.GetInternalID().port;
}

// Pumps every peer until one of them receives a packet the predicate accepts (kept in
// *found), within the time given. Other packets are kept in the log.
using Bytes = std::vector<unsigned char>;

// Holds plain pointers and owns no peer, so every peer listed must outlive the last call to Until.
// A test that destroys one needs a new Pump to go on.
struct Pump
{
    std::vector<RakPeerInterface*> peers;
    // Every packet taken from a peer, accepted or not, in order of arrival; tests count in it
    // afterwards.
    std::vector<std::pair<RakPeerInterface*, std::vector<unsigned char>>> seen;
    // Only the packets no wait has accepted yet. They are offered again to each later wait, which
    // lets a test await two packets in either order.
    std::vector<std::pair<RakPeerInterface*, std::vector<unsigned char>>> early;

    // Goes through the leftover packets first, then polls the peers until the deadline. The
    // predicate may see a packet an earlier wait has already rejected, so one with side effects,
    // such as collecting values, must allow for leftovers. A false result means the time ran out,
    // and *found is then untouched.
    bool Until(const std::function<bool(RakPeerInterface*, const Bytes&)>& accept, int milliseconds,
               std::vector<unsigned char>* found = nullptr)
    {
        // A packet that arrived while waiting for another counts too.
        for (size_t i = 0; i < early.size(); ++i)
            if (accept(early[i].first, early[i].second))
            {
                if (found != nullptr)
                    *found = early[i].second;
                // Taken out once matched, so one packet cannot satisfy two waits. Its entry in
                // seen stays.
                early.erase(early.begin() + long(i));
                return true;
            }
        const uint64_t end = GetKitTime() + uint64_t(milliseconds);
        while (GetKitTime() < end)
        {
            for (RakPeerInterface* peer : peers)
                while (Packet* packet = peer->Receive())
                {
                    // The bytes are copied because the packet goes back to its peer two lines
                    // below, before they are stored or handed to the caller.
                    Bytes bytes(packet->data, packet->data + packet->length);
                    const bool hit = accept(peer, bytes);
                    peer->DeallocatePacket(packet);
                    seen.emplace_back(peer, bytes);
                    if (hit)
                    {
                        if (found != nullptr)
                            *found = bytes;
                        // Returns at the first match without draining the rest; what is still
                        // queued in the peers is read by the next call.
                        return true;
                    }
                    early.emplace_back(peer, bytes);
                }
            // Gives up the processor between rounds, so that the wait does not spin at full load.
            KitSleep(1);
        }
        return false;
    }

    // Compares the first byte, the message identifier, and so relies on packets never being empty.
    // The peer is compared too, since both ends of a connection are pumped together.
    bool UntilMessage(RakPeerInterface* peer, uint8_t identifier, int milliseconds,
                      std::vector<unsigned char>* found = nullptr)
    {
        return Until([&](RakPeerInterface* p, const Bytes& packet) { return p == peer && packet[0] == identifier; },
                     milliseconds, found);
    }
};

SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.SetFromString("127.0.0.1", port);
    return address;
}

class KitPeerTest : public ::testing::Test
{
protected:
    // The log is cleared for each test, because a test may check the exact number of lines. Peers
    // are locals of the test body and are destroyed before TearDown removes the handler, so lines
    // logged during their shutdown still reach it.
    void SetUp() override
    {
        gKitLog.clear();
        SetKitLogHandler(&RecordKitLog);
    }
    void TearDown() override { SetKitLogHandler(nullptr); }
};
}

TEST_F(KitPeerTest, AClientConnectsAndBothSidesHearOfItWithEachOthersIdentity)
{
    PeerPtr server = MakeServer(4, 2);
    PeerPtr client = MakeClient();
    Pump pump{{server.get(), client.get()}};
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(pump.UntilMessage(client.get(), kMsgConnectionRequestAccepted, 3000));
    // The server may have reported this while the line above was waiting for the client; Until
    // then finds it among the leftovers.
    ASSERT_TRUE(pump.UntilMessage(server.get(), kMsgNewIncomingConnection, 3000));
    EXPECT_EQ(server->NumberOfConnections(), 1u);
    EXPECT_EQ(client->NumberOfConnections(), 1u);
    EXPECT_TRUE(client->IsConnected(Loopback(PortOf(*server))));
    EXPECT_EQ(client->GetGuidFromSystemAddress(Loopback(PortOf(*server))), server->GetMyGUID());
    EXPECT_EQ(server->GetGuidFromSystemAddress(Loopback(PortOf(*client))), client->GetMyGUID());
    EXPECT_NE(client->GetMyGUID(), server->GetMyGUID());
    // What the server saw of the client is what the client learns as its external address.
    EXPECT_EQ(client->GetExternalID(kUnassignedSystemAddress), Loopback(PortOf(*client)));
    EXPECT_GE(client->GetLastPing(Loopback(PortOf(*server))), 0);
    // No connection exists to port 1, and -1 tells that apart from a measured ping of 0 ms.
    EXPECT_EQ(client->GetLastPing(Loopback(1)), -1);
}

TEST_F(KitPeerTest, MessagesArriveInOrderOnReliableChannelsAndTimestampsComeInTheReceiversClock)
{
    for (const bool secure : {false, true})
    {
        // Built by hand because security is set up before Startup, and MakeServer returns a peer
        // already started. The client is made the same way in both rounds.
        PeerPtr server(RakNetworkFactory::GetRakPeerInterface());
        if (secure)
            server->InitializeSecurity(nullptr, nullptr);
        SocketDescriptor socket(0, "127.0.0.1");
        ASSERT_TRUE(server->Startup(4, 1, &socket, 1));
        server->SetMaximumIncomingConnections(2);
        PeerPtr client = MakeClient();
        Pump pump{{server.get(), client.get()}};
        ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
        ASSERT_TRUE(pump.UntilMessage(server.get(), kMsgNewIncomingConnection, 3000));
        ASSERT_TRUE(pump.UntilMessage(client.get(), kMsgConnectionRequestAccepted, 3000));
        const SystemAddress serverAddress = Loopback(PortOf(*server));
        for (uint8_t i = 0; i < 20; ++i)
        {
            BitStream message;
            message.Write(uint8_t(kMsgFirstUserMessage));
            message.Write(i);
            ASSERT_TRUE(client->Send(&message, kPriorityHigh, kReliableOrdered, 0, serverAddress, false));
        }
        // Layout: one identifier byte, eight bytes of time, then the identifier of the actual
        // message, 10 bytes in all. The receiver's copy is checked against this below.
        BitStream stamped;
        stamped.Write(uint8_t(kMsgTimestamp));
        const uint64_t sentAt = GetKitTime();
        stamped.Write(sentAt);
        stamped.Write(uint8_t(kMsgFirstUserMessage + 1));
        ASSERT_TRUE(client->Send(&stamped, kPriorityHigh, kReliableOrdered, 0, serverAddress, false));
        std::vector<int> order;
        std::vector<unsigned char> timestamped;
        // The stamped message goes last on the same ordered channel, so when it arrives all twenty
        // numbered ones must have come before it. The predicate collects those as they pass and
        // accepts only the stamped one.
        ASSERT_TRUE(pump.Until(
            [&](RakPeerInterface* peer, const Bytes& packet) {
                if (peer == server.get() && packet[0] == kMsgFirstUserMessage && packet.size() == 2)
                    order.push_back(packet[1]);
                return peer == server.get() && packet[0] == kMsgTimestamp;
            },
            3000, &timestamped));
        std::vector<int> expected;
        for (int i = 0; i < 20; ++i)
            expected.push_back(i);
        EXPECT_EQ(order, expected) << "secure " << secure;
        ASSERT_EQ(timestamped.size(), 10u);
        // Bytes 1 to 8 hold the time, most significant first. The difference is then taken larger
        // minus smaller, because an unsigned subtraction the other way would wrap to a huge
        // number.
        uint64_t received = 0;
        for (int i = 1; i <= 8; ++i)
            received = (received << 8) | timestamped[size_t(i)];
        // One machine's clock on both sides: the measured offset is within the round trip.
        EXPECT_LE(received > sentAt ? received - sentAt : sentAt - received, 50u);
        EXPECT_EQ(timestamped[9], kMsgFirstUserMessage + 1);
    }
}

TEST_F(KitPeerTest, TheRightPasswordIsAcceptedAndAWrongOneRefusedWith23)
{
    PeerPtr server = MakeServer(4, 3);
    server->SetIncomingPassword("secret", 6);
    EXPECT_EQ(server->GetIncomingPassword(), "secret");
    PeerPtr wrong = MakeClient();
    PeerPtr none = MakeClient();
    PeerPtr right = MakeClient();
    Pump pump{{server.get(), wrong.get(), none.get(), right.get()}};
    // Differs from the right password only in the case of its last letter, so both length and
    // first five characters match.
    ASSERT_TRUE(wrong->Connect("127.0.0.1", PortOf(*server), "secreT", 6));
    ASSERT_TRUE(none->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(right->Connect("127.0.0.1", PortOf(*server), "secret", 6));
    EXPECT_TRUE(pump.UntilMessage(wrong.get(), kMsgInvalidPassword, 3000));
    EXPECT_TRUE(pump.UntilMessage(none.get(), kMsgInvalidPassword, 3000));
    EXPECT_TRUE(pump.UntilMessage(right.get(), kMsgConnectionRequestAccepted, 3000));
    // A predicate that accepts nothing simply pumps for 200 ms, so that a late and unwanted
    // connection would still show up in the counts below.
    pump.Until([](RakPeerInterface*, const Bytes&) { return false; }, 200);
    EXPECT_EQ(server->NumberOfConnections(), 1u);
    int accepted = 0;
    // Adds 0 or 1 for each packet. It reads seen rather than early, because seen also holds
    // packets that a wait has accepted.
    for (const auto& [peer, bytes] : pump.seen)
        accepted += peer == server.get() && bytes[0] == kMsgNewIncomingConnection;
    EXPECT_EQ(accepted, 1);
    // An empty password sets none.
    server->SetIncomingPassword("", 0);
    EXPECT_EQ(server->GetIncomingPassword(), "");
}

TEST_F(KitPeerTest, PastTheIncomingLimitAClientHears18AndNobodyListeningGives15)
{
    // Four slots but one incoming connection: the second client is turned away by the incoming
    // limit while slots are still free.
    PeerPtr server = MakeServer(4, 1);
    PeerPtr first = MakeClient();
    PeerPtr second = MakeClient();
    Pump pump{{server.get(), first.get(), second.get()}};
    ASSERT_TRUE(first->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(pump.UntilMessage(first.get(), kMsgConnectionRequestAccepted, 3000));
    ASSERT_TRUE(second->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    EXPECT_TRUE(pump.UntilMessage(second.get(), kMsgNoFreeIncomingConnections, 3000));

    // A port nobody listens on: the attempts run out (here 3 x 200 ms, at least 1 s).
    const uint16_t closedPort = PortOf(*first);
    first.reset();
    PeerPtr lonely = MakeClient();
    // A new Pump, because the earlier one still lists the destroyed peer and would call Receive on
    // it.
    Pump alone{{lonely.get()}};
    const uint64_t start = GetKitTime();
    ASSERT_TRUE(lonely->Connect("127.0.0.1", closedPort, nullptr, 0, 0, 3, 200));
    EXPECT_TRUE(alone.UntilMessage(lonely.get(), kMsgConnectionAttemptFailed, 4000));
    // The bound of 900 ms sits a little under the expected second, to leave room for clock
    // granularity.
    EXPECT_GE(GetKitTime() - start, 900u);
}

TEST_F(KitPeerTest, AGoodbyeIs19AndASilentDropBecomes20OnTheOtherSide)
{
    PeerPtr server = MakeServer(4, 2);
    PeerPtr polite = MakeClient();
    PeerPtr rude = MakeClient();
    Pump pump{{server.get(), polite.get(), rude.get()}};
    ASSERT_TRUE(polite->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(rude->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(pump.UntilMessage(polite.get(), kMsgConnectionRequestAccepted, 3000));
    ASSERT_TRUE(pump.UntilMessage(rude.get(), kMsgConnectionRequestAccepted, 3000));
    const SystemAddress politeAddress = Loopback(PortOf(*polite));
    // The second argument asks for a notice to the other side; the silent close further down
    // passes false.
    server->CloseConnection(politeAddress, true);
    EXPECT_TRUE(pump.UntilMessage(polite.get(), kMsgDisconnectionNotification, 3000));
    // A close without notice: the other side only finds out by its timeout.
    rude->CloseConnection(Loopback(PortOf(*server)), false);
    EXPECT_FALSE(rude->IsConnected(Loopback(PortOf(*server)), true, true));
    std::vector<unsigned char> lost;
    // Nothing tells the server that this client has gone, so the wait is 15 seconds instead of the
    // usual 3, long enough for its timeout to pass.
    EXPECT_TRUE(pump.Until(
        [&](RakPeerInterface* peer, const Bytes& packet) {
            return peer == server.get() && packet[0] == kMsgConnectionLost;
        },
        15000, &lost));
}

TEST_F(KitPeerTest, AnUnconnectedPingIsAnsweredByAPongAndAPongNobodyAskedForIsDropped)
{
    // No incoming connections are allowed at all, yet the ping is answered: an unconnected ping
    // needs no free place.
    PeerPtr server = MakeServer(4, 0);
    PeerPtr client = MakeClient();
    Pump pump{{server.get(), client.get()}};
    ASSERT_TRUE(client->Ping("127.0.0.1", PortOf(*server), false));
    std::vector<unsigned char> pong;
    ASSERT_TRUE(pump.UntilMessage(client.get(), kMsgPong, 3000, &pong));
    EXPECT_EQ(pong.size(), 9u);

    // A pong from a host the client never pinged: a plain UDP socket forges one.
    const int forger = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(forger, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(PortOf(*client));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const unsigned char forged[21] = {'T', 'l', 'v', 'N', 'o', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
    ASSERT_EQ(sendto(forger, forged, sizeof forged, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 21);
    // The genuine pong was consumed by the wait above, so only the forged one could match here.
    // The 300 ms also give the client time to take in the datagram before the log is checked.
    EXPECT_FALSE(pump.UntilMessage(client.get(), kMsgPong, 300));
    close(forger);
    // Exactly one line: the genuine ping and pong must have logged nothing.
    ASSERT_EQ(gKitLog.size(), 1u);
    EXPECT_NE(gKitLog[0].find("which was not pinged, was dropped"), std::string::npos) << gKitLog[0];
}

namespace
{
std::vector<std::string> gCalls;
// Turns a call into one line of text, so a single comparison checks name, value, bit count and
// timestamp flag. If the read fails, the value stays 0.
void RecordCall(RPCParameters* parameters)
{
    // The length comes in bits and is rounded up to whole bytes: 32 bits give 4 bytes, 33 would
    // give 5. The write offset then marks the exact end of the data in bits.
    BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    in.SetWriteOffset(parameters->numberOfBitsOfData);
    uint32_t value = 0;
    in.Read(value);
    gCalls.push_back(std::string(parameters->functionName) + " " + std::to_string(value) + " bits " +
                     std::to_string(parameters->numberOfBitsOfData) + (parameters->hasTimestamp ? " stamped" : ""));
}
}

TEST_F(KitPeerTest, RemoteProcedureCallsRunByNameAndMalformedOnesAreRefusedWithTheReason)
{
    PeerPtr server = MakeServer(4, 2);
    PeerPtr client = MakeClient();
    server->RegisterAsRemoteProcedureCall("Echo", &RecordCall);
    Pump pump{{server.get(), client.get()}};
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(pump.UntilMessage(server.get(), kMsgNewIncomingConnection, 3000));
    ASSERT_TRUE(pump.UntilMessage(client.get(), kMsgConnectionRequestAccepted, 3000));
    BitStream parameters;
    parameters.Write(uint32_t(77));
    const uint64_t now = GetKitTime();
    ASSERT_TRUE(client->RPC("Echo", &parameters, kPriorityHigh, kReliableOrdered, 0, Loopback(PortOf(*server)), false,
                            &now));
    std::vector<unsigned char> call;
    // The call was sent with a time, so it arrives with the timestamp identifier in front, and the
    // whole packet is passed on.
    ASSERT_TRUE(pump.UntilMessage(server.get(), kMsgTimestamp, 3000, &call));
    // Receive only delivers the packet; the procedure runs inside HandleRPCPacket. Clearing just
    // before it shows that the one recorded call comes from there. A null result means success,
    // otherwise it is the reason as text.
    gCalls.clear();
    EXPECT_EQ(server->HandleRPCPacket(call.data(), unsigned(call.size()), Loopback(PortOf(*client))), nullptr);
    EXPECT_EQ(gCalls, std::vector<std::string>{"Echo 77 bits 32 stamped"});

    // Each entry breaks one thing. In the third, the length field says 40 bits but only two bytes
    // follow, which leaves 16. The fourth is well formed with no parameters, so that only its
    // unregistered name can be refused.
    const struct
    {
        std::vector<unsigned char> bytes;
        const char* reason;
    } refused[] = {
        {{}, "empty"},
        {{27, 0, 0}, "truncated"},
        {{11, 0, 4, 'E', 'c', 'h', 'o', 0, 0, 0, 40, 1, 2}, "claims 40 parameter bits but 16 are left"},
        {{11, 0, 4, 'N', 'o', 'n', 'e', 0, 0, 0, 0}, "is not registered"},
        {{12}, "is not an RPC"},
    };
    for (const auto& c : refused)
    {
        const char* error = server->HandleRPCPacket(c.bytes.data(), unsigned(c.bytes.size()), Loopback(1));
        ASSERT_NE(error, nullptr) << c.reason;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << error;
    }
    // Still the single call from above: no refused packet reached the procedure.
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST(KitCrypto, ASealedMessageOpensOnceAndAnyChangedByteFailsAuthentication)
{
    kitcrypto::KeyExchange client, server;
    ASSERT_TRUE(client.Valid() && server.Valid());
    unsigned char nonce[kitcrypto::kNonceBytes] = {1, 2, 3};
    unsigned char clientSend[32], clientReceive[32], serverSend[32], serverReceive[32];
    // Each side passes the other's public key, the same nonce and its own role. The role flag
    // decides which derived key is for sending, so one side's send key equals the other's receive
    // key, while the two directions differ.
    ASSERT_TRUE(client.Derive(server.PublicKey(), nonce, false, clientSend, clientReceive));
    ASSERT_TRUE(server.Derive(client.PublicKey(), nonce, true, serverSend, serverReceive));
    EXPECT_TRUE(kitcrypto::SameBytes(clientSend, serverReceive, 32));
    EXPECT_TRUE(kitcrypto::SameBytes(clientReceive, serverSend, 32));
    EXPECT_FALSE(kitcrypto::SameBytes(clientSend, clientReceive, 32));

    kitcrypto::Sealer sealer, opener;
    sealer.SetKey(clientSend, 1);
    opener.SetKey(serverReceive, 1);
    // The array has 33 bytes with its terminating zero; only the 32 characters are sealed.
    const unsigned char plain[] = "thirty-two bytes of engine data!";
    std::vector<unsigned char> sealed, opened;
    ASSERT_TRUE(sealer.Seal(plain, 32, sealed));
    EXPECT_EQ(sealed.size(), 32 + kitcrypto::kSealOverhead);
    EXPECT_TRUE(opener.Open(sealed.data(), sealed.size(), opened));
    EXPECT_EQ(std::string(opened.begin(), opened.end()), std::string(reinterpret_cast<const char*>(plain), 32));
    for (size_t i = 0; i < sealed.size(); ++i)
    {
        std::vector<unsigned char> changed = sealed;
        changed[i] ^= 0x01;
        EXPECT_FALSE(opener.Open(changed.data(), changed.size(), opened)) << "byte " << i;
    }
    // Ten bytes cannot even hold the 8-byte counter and the 16-byte tag, so this must be refused
    // by length before anything is read as a tag.
    EXPECT_FALSE(opener.Open(sealed.data(), 10, opened));
    // The low-order point: a public key of all zeros gives no usable secret.
    unsigned char zero[32] = {};
    EXPECT_FALSE(client.Derive(zero, nonce, false, clientSend, clientReceive));
}

TEST(KitCrypto, EachSealedMessageOpensOnceInAnyOrderWithinTheWindowBelowTheHighest)
{
    unsigned char key[32] = {7};
    kitcrypto::Sealer sealer, opener;
    sealer.SetKey(key, 2);
    opener.SetKey(key, 2);
    const unsigned char plain[] = "x";
    // Each call uses up the sealer's next counter, even if the result is never opened, so the
    // order of the calls fixes the counters named below.
    auto seal = [&] {
        std::vector<unsigned char> sealed;
        EXPECT_TRUE(sealer.Seal(plain, 1, sealed));
        return sealed;
    };
    // Returns whether opening succeeded and changes the opener's state when it does: the same
    // bytes give true once and false afterwards.
    auto opens = [&](const std::vector<unsigned char>& sealed) {
        unsigned char opened[1];
        return opener.Open(sealed.data(), sealed.size(), opened);
    };
    std::vector<std::vector<unsigned char>> first;  // counters 1 to 5
    for (int i = 0; i < 5; ++i)
        first.push_back(seal());
    // Out of order, as channels deliver them: each opens once.
    for (int i : {2, 0, 4, 1})
        EXPECT_TRUE(opens(first[size_t(i)])) << "counter " << i + 1;
    // Counters 1, 2, 3 and 5 have been opened and 5 is the highest. Being below the highest is no
    // reason to refuse, as 4 shows next, so the opener must remember each counter in the window.
    for (int i : {0, 1, 2, 4})
        EXPECT_FALSE(opens(first[size_t(i)])) << "counter " << i + 1 << " again";
    // Counter 4 is still open to its first delivery.
    EXPECT_TRUE(opens(first[3]));
    EXPECT_FALSE(opens(first[3]));

    // Counters 6 and 7 stay unopened while 8 .. 5 + window are sealed and the last one opens:
    // 7 lies within the window below it and opens; counter 5 is too far below to tell.
    const std::vector<unsigned char> six = seal(), seven = seal();
    std::vector<unsigned char> last;
    // The loop variable only mirrors the sealer's own counter and must stay in step with it. With
    // a window of W, last gets W + 5: counter 7 is then W - 2 below it and passes, while counter 5
    // is a full W below.
    for (uint64_t counter = 8; counter <= 5 + kitcrypto::Sealer::kReplayWindow; ++counter)
        last = seal();
    EXPECT_TRUE(opens(last));
    EXPECT_FALSE(opens(first[4]));
    EXPECT_TRUE(opens(seven));
    // One more: 6, never opened, is now a whole window below the highest and is refused.
    EXPECT_TRUE(opens(seal()));
    // The highest is now W + 6, which puts 6 exactly W below. Counters 7 and W + 5 are still
    // inside the window and are refused because they were opened before.
    EXPECT_FALSE(opens(six));
    EXPECT_FALSE(opens(last));
    EXPECT_FALSE(opens(seven));
}

TEST(KitCrypto, SealedMessagesAreStandardChaCha20Poly1305UnderTheDirectionAndCounterNonce)
{
    // Expected bytes from an independent implementation of the cipher: key 00..1f, nonce
    // the direction (4 bytes) and the message counter (8), both most significant first,
    // no associated data; the counter leads the ciphertext and its tag.
    const char* expected[] = {
        "0000000000000001a9fe90af9f67409135b609c7d2df3e9cb00e984379e7e8dfb0b6a82cf7be7a367ff0c3f1c955a76827879428d2006914",
        "0000000000000002b1a4d65004a59f10211da7b3ac6a3d4306d0601f3c9597c11ef9f895ddd2a9f72c9758278279c8af651a214a1fd5aba2"};
    unsigned char key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(i);
    kitcrypto::Sealer sealer, opener;
    // A new sealer starts at counter 1, which is why the first expected text begins with
    // 0000000000000001. Another seal call before the loop would shift both results.
    sealer.SetKey(key, 0x63327300u);
    opener.SetKey(key, 0x63327300u);
    const unsigned char plain[] = "thirty-two bytes of engine data!";
    // The same plaintext is sealed twice under one key; only the counter in the nonce changes, and
    // with it the whole ciphertext and tag.
    for (const char* hex : expected)
    {
        std::vector<unsigned char> sealed;
        ASSERT_TRUE(sealer.Seal(plain, 32, sealed));
        std::string text;
        // High half of the byte first, so 0xa9 becomes "a9". The result has 112 digits: 8 bytes of
        // counter, 32 of ciphertext and 16 of tag make 56 bytes.
        for (unsigned char byte : sealed)
            text += "0123456789abcdef"[byte >> 4], text += "0123456789abcdef"[byte & 15];
        EXPECT_EQ(text, hex);
        unsigned char opened[32];
        ASSERT_TRUE(opener.Open(sealed.data(), sealed.size(), opened));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened), 32), std::string(reinterpret_cast<const char*>(plain), 32));
    }
}

/*
 * Runs a NetworkManager in one process against a recording peer. Each test queues raw incoming
 * messages on the peer, calls NetworkUpdate to have them handled, and then checks three outputs:
 * the messages the peer was told to send, the calls handed to the invoker, and the log. The
 * helpers mirror each other, since CallMessage writes the layout that ParseCall reads, so a change
 * to the message format must be made in both. The same manager plays server in one part of a test
 * and client in another, with a Disconnect and an emptied sent list between the two roles.
 */
#include "Common/LogCapture.h"
#include "Common/RecordingNetworkPeer.h"
#include "NetworkTestSupport.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Kits/Network/StringCompressor.h"

#include <gtest/gtest.h>

#include <random>

// Remote procedure calls over a recording peer: who a call of each mode goes to, the
// server's relaying and buffer, relayed calls to one player, groups, the removal command,
// network destruction, the proxy's relay headers and refused input.
namespace
{
using Bytes = std::vector<unsigned char>;

SystemAddress RPCAddress(const char* text)
{
    SystemAddress address;
    address.SetFromString(text);
    return address;
}

// One int argument.
class IntArgument : public RPCArguments
{
public:
    explicit IntArgument(int32_t value) : m_Value(value) {}
    // Writes 32 bits straight after whatever header the view has put on the stream, which is why
    // ParseCall can read the value last.
    bool Pack(NetworkView&, const char*, BitStream& stream) override
    {
        stream.Write(m_Value);
        return true;
    }
    int32_t m_Value;
};

// What the invoker was asked to run, as "name value from sender".
std::vector<std::string>& Invoked()
{
    static std::vector<std::string> lines;
    return lines;
}
// These two hold the details of the last successful invocation only. They are not reset between
// tests, so read them only after a call that is known to have run.
double g_LastTimestamp = 0;
NetworkViewID g_LastViewID;

// Installed through SetRPCInvoker in place of real script dispatch. The stream arrives already
// past the view ID and mode, so the first read is the argument itself. If the int cannot be read
// it returns false and leaves the line list and both globals untouched.
bool RecordInvocation(NetworkView&, const char* name, BitStream& arguments, const NetworkMessageInfo& info)
{
    int32_t value = 0;
    if (!arguments.Read(value))
        return false;
    Invoked().push_back(Format("%s %d from %d", name, value, info.sender));
    g_LastTimestamp = info.timestamp;
    g_LastViewID = info.viewID;
    return true;
}

// A kit RPC message as the peer sent it.
struct Call
{
    std::string name;
    SystemAddress target;
    uint8_t relayHeader = 0;
    SystemAddress relayDestination;
    bool timestamped = false;
    NetworkViewID viewID;
    int mode = -1;
    int relayBit = -1;
    int32_t relayTarget = -1;
    int32_t value = 0;
    Bytes parameters;
    // The exact length of the parameters in bits, which need not be a multiple of eight.
    uint32_t bits = 0;
};

// Takes a sent message apart in wire order: an optional relay header with its destination, an
// optional time stamp, identifier 11, the compressed name, the bit count and the parameters. It
// returns false for other kinds of message, which Calls uses to tell them apart. Pass withHeader
// as false for the built-in calls whose parameters do not start with view ID and mode.
bool ParseCall(const RecordingNetworkPeer::Sent& sent, Call& call, bool withHeader = true)
{
    BitStream in(sent.bytes.data(), sent.bytes.size(), false);
    call.target = sent.target;
    uint8_t identifier = 0;
    if (!in.Read(identifier))
        return false;
    // Both relay identifiers are followed by an address and then by the real message, so the
    // identifier is read a second time before the checks below.
    if (identifier == 133 || identifier == 134)
    {
        call.relayHeader = identifier;
        if (!ReadSystemAddress(in, call.relayDestination) || !in.Read(identifier))
            return false;
    }
    // A message cut inside the time leaves identifier at 27, so the test against 11 below rejects
    // it without a separate check.
    if (identifier == 27)
    {
        uint64_t time = 0;
        call.timestamped = in.Read(time) && in.Read(identifier);
    }
    if (identifier != 11 || !StringCompressor::Instance()->DecodeString(&call.name, 256, &in) || !in.Read(call.bits))
        return false;
    // Rounds up to whole bytes: 51 bits need (51 + 7) / 8 = 7 bytes, the last of them only partly
    // used.
    call.parameters.assign((call.bits + 7) / 8, 0);
    if (!in.ReadBits(call.parameters.data(), call.bits, false))
        return false;
    if (!withHeader)
        return true;
    BitStream p(call.parameters.data(), call.parameters.size(), false);
    // Sets the end of the data to the real bit count. With 51 bits in 7 bytes, 5 padding bits
    // would otherwise count as readable and a parameter that is too short could seem to parse.
    p.SetWriteOffset(call.bits);
    uint64_t mode = 0;
    if (!call.viewID.Read(p) || !p.ReadValueBits(mode, 3))
        return false;
    call.mode = int(mode);
    // Only mode 3 has the extra relay bit, and the 32-bit target follows only when that bit is
    // set. With a one-int call that makes 16 + 3 + 1 + 32 + 32 = 84 bits to be relayed and 52 bits
    // once the bit is cleared.
    if (call.mode == 3)
    {
        bool relay = false;
        p.Read(relay);
        call.relayBit = relay ? 1 : 0;
        if (relay)
            p.Read(call.relayTarget);
    }
    return p.Read(call.value);
}

// An RPC message as a peer writes it: the view ID, the mode and one int.
Bytes CallMessage(const char* name, const NetworkViewID& id, int mode, int32_t value, int relayTarget = -1,
                  uint64_t time = 5000)
{
    BitStream parameters;
    id.Write(parameters);
    parameters.WriteValueBits(uint64_t(mode), 3);
    if (mode == 3)
    {
        parameters.Write(relayTarget >= 0);
        if (relayTarget >= 0)
            parameters.Write(int32_t(relayTarget));
    }
    parameters.Write(value);
    BitStream out;
    // A zero relay identifier with the unassigned address asks for no relay header; the message
    // then starts with its time stamp.
    WriteRPCMessage(out, name, &parameters, &time, 0, kUnassignedSystemAddress);
    return Bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

// Owns the global managers the network code looks up, the recording peer and the objects a test
// makes. m_Environment is a member, so its NetworkManager exists before the constructor body uses
// Manager().
class NetworkRPCTest : public ::testing::Test
{
protected:
    NetworkRPCTest()
    {
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        m_Calls = static_cast<DelayedCallManager*>(Object::CreateByClassID(ClassID(DelayedCallManager)));
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        m_Peer = new RecordingNetworkPeer();
        Manager().SetPeerForTests(m_Peer);
        Manager().SetSendRate(0);
        NetworkView::RegisterRPCName("Hit");
        Invoked().clear();
        SetRPCInvoker(&RecordInvocation);
    }
    // Order matters here. The invoker and the pending delayed calls go first, while the objects
    // they might touch still exist; then the objects; then the table entries are nulled before the
    // managers behind them are destroyed, so the table is not left pointing at freed managers.
    ~NetworkRPCTest() override
    {
        SetRPCInvoker(nullptr);
        m_Calls->ClearAll();
        // Some tests destroy their objects themselves, so each PPtr is resolved again here and
        // skipped when nothing is left behind it.
        for (const PPtr<GameObject>& object : m_Objects)
            if (GameObject* live = object)
                DestroyObjectImmediateChecked(live);
        for (int index : {int(kTimeManagerIndex), int(kDelayedCallManagerIndex)})
            GetGlobalManagerTable().m_Managers[index] = nullptr;
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
    }
    NetworkManager& Manager() { return *m_Environment.manager; }

    // The object is registered in m_Objects for clean-up, so callers hold only a reference. State
    // synchronization is switched off, which leaves the calls under test as the traffic of the
    // view.
    NetworkView& MakeView(const char* name, const NetworkViewID& id)
    {
        GameObject* object = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(PPtr<GameObject>(object));
        std::string error;
        NetworkView& view = *static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, &error));
        view.SetStateSynchronization(kStateSynchronizationOff);
        view.SetEnabled(false);
        view.SetEnabled(true);
        view.SetViewID(id);
        return view;
    }

    // A server with players 1 (A) and 2 (B).
    void StartServerWithTwoPlayers()
    {
        ASSERT_EQ(Manager().InitializeServer(4, 2500, false), 0);
        m_Peer->Queue({131, 0, 0, 0, 1}, m_A);
        m_Peer->Queue({131, 0, 0, 0, 1}, m_B);
        Manager().NetworkUpdate();
        ASSERT_EQ(Manager().GetPlayers().size(), 2u);
        m_Peer->sent.clear();
    }

    // A client of the server at m_Server, player 3.
    void ConnectClient()
    {
        ASSERT_EQ(Manager().Connect("10.0.0.9", 2500, 0, ""), 0);
        m_Peer->Queue({14}, m_Server);
        // After the identifier come four-byte groups with the high byte first; the third of them,
        // 0, 0, 0, 3, gives this client its player number 3.
        m_Peer->Queue({129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6},
                      m_Server);
        Manager().NetworkUpdate();
        ASSERT_EQ(Manager().GetPeerType(), kNetworkClient);
        m_Peer->sent.clear();
    }

    // The calls sent since the last look, as "name mode value to address" lines.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> lines;
        for (const auto& sent : m_Peer->sent)
        {
            Call call;
            if (!ParseCall(sent, call))
            {
                lines.push_back(Format("message %d to %s", int(sent.bytes[0]), sent.target.ToString().c_str()));
                continue;
            }
            lines.push_back(Format("%s %d %d to %s", call.name.c_str(), call.mode, call.value,
                                   call.target.ToString().c_str()));
        }
        m_Peer->sent.clear();
        return lines;
    }

    NetworkTestEnvironment m_Environment;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    RecordingNetworkPeer* m_Peer;
    LogCapture m_Log;
    std::vector<PPtr<GameObject>> m_Objects;
    // The address and ID members are const and have initialisers, so they are ready before the
    // constructor body runs; m_ID goes on the wire in the 16-bit short form that the bit and byte
    // counts below rely on.
    const NetworkViewID m_ID = NetworkViewID::Scene(1, 0);
    const SystemAddress m_A = RPCAddress("10.0.0.1:5");
    const SystemAddress m_B = RPCAddress("10.0.0.2:5");
    const SystemAddress m_C = RPCAddress("10.0.0.3:5");
    const SystemAddress m_Server = RPCAddress("10.0.0.9:2500");
};
}

// Both refusals return false and send nothing. In the second case the local run that mode 2 would
// give is skipped as well, because the group is checked before the call is carried out anywhere.
TEST_F(NetworkRPCTest, WithoutAConnectionOrWithItsGroupDisabledACallIsNotSent)
{
    NetworkView& view = MakeView("idle", m_ID);
    IntArgument argument(1);
    EXPECT_FALSE(view.RPC("Hit", kRPCModeOthers, argument));
    EXPECT_TRUE(m_Log.Contains("Can't send RPC function since no connection was started."));

    StartServerWithTwoPlayers();
    Manager().SetDebugLevel(1);
    view.SetGroup(4);
    Manager().SetSendingGlobal(4, false);
    EXPECT_FALSE(view.RPC("Hit", kRPCModeAll, argument));
    EXPECT_TRUE(m_Log.Contains("RPC Hit is ignored since the group of its network view is disabled."));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Invoked().empty()) << "mode 2 does not run locally either";
}

TEST_F(NetworkRPCTest, AProxiedClientsCallComesWithItsTimeStampInThisPeersClock)
{
    // The proxy hands time stamps over in its clock, which runs 2 s ahead of ours.
    const SystemAddress proxy = RPCAddress("10.0.0.7:4000");
    // The offset is keyed by the proxy's address and not by the client's, since the proxy is the
    // peer these messages arrive from.
    m_Peer->clockAhead[proxy] = 2000;
    // The proxy is set up before InitializeServer, so the server starts with it already in place.
    Manager().SetUseProxy(true);
    Manager().SetProxyHost("10.0.0.7");
    Manager().SetProxyPort(4000);
    ASSERT_EQ(Manager().InitializeServer(4, 2500, false), 0);
    MakeView("box", m_ID);
    // Wraps a message the way the proxy delivers it: 135, the address of the client it stands for,
    // then the client's own bytes unchanged.
    auto relayed = [&](const Bytes& inner) {
        BitStream out;
        out.Write(uint8_t(135));
        WriteSystemAddress(out, m_C);
        Bytes bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
        bytes.insert(bytes.end(), inner.begin(), inner.end());
        return bytes;
    };
    // The join comes from the proxy's address, yet the player made from it is marked proxied,
    // takes number 1 and is named as the sender below.
    m_Peer->Queue(relayed({131, 0, 0, 0, 1, 0, 0, 0, 1}), proxy);
    Manager().NetworkUpdate();
    ASSERT_EQ(Manager().GetPlayers().size(), 1u);
    ASSERT_TRUE(Manager().GetPlayers()[0].proxied);

    m_Peer->Queue(relayed(CallMessage("Hit", m_ID, kRPCModeServer, 21, -1, 9000)), proxy);
    Manager().NetworkUpdate();
    EXPECT_EQ(Invoked(), std::vector<std::string>{"Hit 21 from 1"});
    // Sent as 9000 ms in the proxy's clock, less the 2000 ms it runs ahead, gives 7000 ms, and
    // NetworkMessageInfo carries seconds.
    EXPECT_DOUBLE_EQ(g_LastTimestamp, 7.0);
}

// The server acts on its own calls as sender 0. Mode 1 is not run locally, while mode 2 has
// already run by the time RPC returns, with no update needed.
TEST_F(NetworkRPCTest, TheServerSendsEveryModeToAllPlayersAndRunsModeTwoAtOnce)
{
    StartServerWithTwoPlayers();
    NetworkView& view = MakeView("box", m_ID);
    IntArgument argument(7);
    ASSERT_TRUE(view.RPC("Hit", kRPCModeOthers, argument));
    EXPECT_TRUE(Invoked().empty());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Hit 1 7 to 10.0.0.1:5", "Hit 1 7 to 10.0.0.2:5"}));

    ASSERT_TRUE(view.RPC("Hit", kRPCModeAll, argument));
    EXPECT_EQ(Invoked(), std::vector<std::string>{"Hit 7 from 0"});
    EXPECT_EQ(g_LastViewID, m_ID);
    // The local run is stamped with the current kit time, converted from milliseconds to seconds;
    // the tolerance of one second allows for the time between the call and this line.
    EXPECT_NEAR(g_LastTimestamp, double(GetKitTime()) / 1000.0, 1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Hit 2 7 to 10.0.0.1:5", "Hit 2 7 to 10.0.0.2:5"}));

    // Mode 0 from the server still reaches every player; every call carries a time stamp.
    ASSERT_TRUE(view.RPC("Hit", kRPCModeServer, argument));
    ASSERT_EQ(m_Peer->sent.size(), 2u);
    Call call;
    ASSERT_TRUE(ParseCall(m_Peer->sent[0], call));
    EXPECT_TRUE(call.timestamped);
    EXPECT_EQ(call.bits, 16u + 3 + 32) << "the view ID's short form, the mode and the int";
    EXPECT_TRUE(Manager().GetBufferedRPCs().empty());
}

// Checks that a late joiner first gets its 129 reply, then the buffered calls in the order they
// were made, and only then the new call. Players 1 and 2 do not get the buffered calls a second
// time.
TEST_F(NetworkRPCTest, BufferedCallsReachALaterPlayerInOrderBeforeAnyNewCall)
{
    StartServerWithTwoPlayers();
    NetworkView& view = MakeView("box", m_ID);
    for (int32_t value : {1, 2, 3})
    {
        IntArgument argument(value);
        // The buffered flag adds 4 to the mode, so values 1 and 3 go out as mode 5 and value 2 as
        // mode 6. The replayed calls keep those mode numbers.
        ASSERT_TRUE(view.RPC("Hit", value == 2 ? kRPCModeAll | kRPCModeBuffered : kRPCModeOthers | kRPCModeBuffered,
                             argument));
    }
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), 3u);
    EXPECT_EQ(Manager().GetBufferedRPCs()[0].sender, 0);
    // Drops the calls already sent to A and B, so the list compared below starts with the arrival
    // of C.
    Calls();

    m_Peer->Queue({131, 0, 0, 0, 1}, m_C);
    Manager().NetworkUpdate();
    IntArgument later(4);
    ASSERT_TRUE(view.RPC("Hit", kRPCModeOthers, later));
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(calls, (std::vector<std::string>{"message 129 to 10.0.0.3:5", "Hit 5 1 to 10.0.0.3:5", "Hit 6 2 to 10.0.0.3:5",
                                               "Hit 5 3 to 10.0.0.3:5", "Hit 1 4 to 10.0.0.1:5",
                                               "Hit 1 4 to 10.0.0.2:5", "Hit 1 4 to 10.0.0.3:5"}));

    // Disconnecting frees the buffer.
    Manager().Disconnect(0, true);
    EXPECT_TRUE(Manager().GetBufferedRPCs().empty());
}

// A client's call arrives once at the server, which runs it, passes it to the players other than
// its sender, and keeps it if the buffered flag is set. The buffer entry names the calling player,
// not the server, which is what lets one player's calls be removed later.
TEST_F(NetworkRPCTest, AClientsCallRunsOnTheServerIsRelayedToTheOthersAndBufferedUnderItsPlayer)
{
    StartServerWithTwoPlayers();
    MakeView("box", m_ID);
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeOthers, 11), m_A);
    Manager().NetworkUpdate();
    EXPECT_EQ(Invoked(), std::vector<std::string>{"Hit 11 from 1"});
    EXPECT_EQ(Calls(), std::vector<std::string>{"Hit 1 11 to 10.0.0.2:5"}) << "not back to its sender";

    // Mode 0 runs on the server only; mode 6 is relayed and buffered with player 1.
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeServer, 12), m_A);
    // Mode 6 runs on the server and is relayed to B with its mode unchanged. The call of value 12
    // is missing from the list below because mode 0 ends at the server.
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeAll | kRPCModeBuffered, 13), m_A);
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeOthers | kRPCModeBuffered, 14), m_B);
    Manager().NetworkUpdate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Hit 6 13 to 10.0.0.2:5", "Hit 5 14 to 10.0.0.1:5"}));
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), 2u);
    EXPECT_EQ(Manager().GetBufferedRPCs()[0].sender, 1);
    EXPECT_EQ(Manager().GetBufferedRPCs()[1].sender, 2);

    // The relayed call keeps the sender's time stamp in this peer's clock.
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeOthers, 15, -1, 777), m_A);
    Manager().NetworkUpdate();
    // No clock offset is set for A, so 777 ms is only converted to 0.777 seconds.
    EXPECT_DOUBLE_EQ(g_LastTimestamp, 0.777);
    Calls();

    // Removing player 1's calls keeps player 2's.
    Manager().SetDebugLevel(1);
    // The zero view ID and the full mask leave those two filters open, so the player number alone
    // decides: A's value 13 goes and B's value 14 stays.
    Manager().RemoveRPCs(1, NetworkViewID(), 0xFFFFFFFFu);
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), 1u);
    EXPECT_EQ(Manager().GetBufferedRPCs()[0].sender, 2);
    EXPECT_TRUE(m_Log.Contains("RPC Hit with SceneID: 1 Level Prefix: 0, player ID 1 and group 0, removed from RPC "
                               "buffer."));
    EXPECT_TRUE(m_Log.Contains("1 RPC function were removed with RemoveRPC"));
}

// An entry is removed only when player, view and group mask all match. Player -1 and the zero view
// ID match everything, while the mask has one bit for each group.
TEST_F(NetworkRPCTest, RemovalMatchesPlayerViewAndGroupMaskAndClientsAskTheServer)
{
    StartServerWithTwoPlayers();
    NetworkView& first = MakeView("first", m_ID);
    NetworkView& second = MakeView("second", NetworkViewID::Scene(2, 0));
    second.SetGroup(3);
    IntArgument argument(1);
    first.RPC("Hit", kRPCModeOthers | kRPCModeBuffered, argument);
    second.RPC("Hit", kRPCModeOthers | kRPCModeBuffered, argument);
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), 2u);

    // A mask without group 3 keeps the second; another view keeps the first.
    Manager().RemoveRPCs(-1, NetworkViewID(), ~(1u << 3) & ~1u);
    Manager().RemoveRPCs(-1, NetworkViewID::Scene(9, 0), 0xFFFFFFFFu);
    // Both calls were made by the server and are stored under sender 0, so player 5 matches
    // nothing.
    Manager().RemoveRPCs(5, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_EQ(Manager().GetBufferedRPCs().size(), 2u);
    Manager().RemoveRPCs(-1, NetworkViewID::Scene(2, 0), 1u << 3);
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), 1u);
    EXPECT_EQ(Manager().GetBufferedRPCs()[0].viewID, m_ID);

    // Message 130 from a player: player -1, the zero view ID, every group empties it.
    BitStream command;
    command.Write(uint8_t(130));
    command.Write(int32_t(-1));
    NetworkViewID().Write(command);
    command.Write(uint32_t(0xFFFFFFFFu));
    const Bytes bytes(command.GetData(), command.GetData() + command.GetNumberOfBytesUsed());
    // One byte short, the group mask cannot be read in full, and the command must be refused
    // without removing anything. The complete command from C is refused for a different reason: C
    // never joined.
    m_Peer->Queue(Bytes(bytes.begin(), bytes.end() - 1), m_A);
    m_Peer->Queue(bytes, m_C);
    Manager().NetworkUpdate();
    EXPECT_EQ(Manager().GetBufferedRPCs().size(), 1u);
    EXPECT_TRUE(m_Log.Contains("A remove RPCs command from 10.0.0.1:5 was refused: it is cut short."));
    EXPECT_TRUE(m_Log.Contains("A remove RPCs command from 10.0.0.3:5 was refused: only a server's players may send it."));
    m_Peer->Queue(bytes, m_A);
    Manager().NetworkUpdate();
    EXPECT_TRUE(Manager().GetBufferedRPCs().empty());

    // A client sends the command to its server.
    Manager().Disconnect(0, true);
    m_Peer->sent.clear();
    ConnectClient();
    Manager().RemoveRPCs(3, m_ID, 1u);
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].target, m_Server);
    BitStream expected;
    expected.Write(uint8_t(130));
    expected.Write(int32_t(3));
    m_ID.Write(expected);
    expected.Write(uint32_t(1));
    // The size is 1 byte for the identifier, 4 for the player, 2 for the short view ID and 4 for
    // the mask, 11 in all.
    EXPECT_EQ(m_Peer->sent[0].bytes, Bytes(expected.GetData(), expected.GetData() + 11));
    EXPECT_EQ(expected.GetNumberOfBytesUsed(), 11u);
}

// Follows a call between two players through both ends. The client does not know player 5's
// address, so it sends the call to the server with the relay bit and the target; the server
// replaces these with a clear bit when it passes the call on.
TEST_F(NetworkRPCTest, AClientsCallToAnotherPlayerIsRelayedByTheServerWithTheRelayBitCleared)
{
    ConnectClient();
    NetworkView& view = MakeView("box", m_ID);
    IntArgument argument(21);
    ASSERT_TRUE(view.RPCToPlayer("Hit", 5, argument));
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    Call call;
    ASSERT_TRUE(ParseCall(m_Peer->sent[0], call));
    EXPECT_EQ(call.target, m_Server);
    EXPECT_EQ(call.mode, 3);
    EXPECT_EQ(call.relayBit, 1);
    EXPECT_EQ(call.relayTarget, 5);
    EXPECT_EQ(call.value, 21);
    m_Peer->sent.clear();
    // The server itself is in the table: no relay.
    ASSERT_TRUE(view.RPCToPlayer("Hit", 0, argument));
    ASSERT_TRUE(ParseCall(m_Peer->sent[0], call));
    EXPECT_EQ(call.relayBit, 0);
    Manager().Disconnect(0, true);
    m_Peer->sent.clear();

    StartServerWithTwoPlayers();
    MakeView("server box", NetworkViewID::Scene(2, 0));
    // Three requests, of which one may go out: player 2 is connected, player 9 is not, and the
    // last comes from an address that is not a player.
    m_Peer->Queue(CallMessage("Hit", m_ID, 3, 22, 2), m_A);
    m_Peer->Queue(CallMessage("Hit", m_ID, 3, 23, 9), m_A);
    m_Peer->Queue(CallMessage("Hit", m_ID, 3, 24, 2), m_C);
    Manager().NetworkUpdate();
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    ASSERT_TRUE(ParseCall(m_Peer->sent[0], call));
    EXPECT_EQ(call.target, m_B);
    EXPECT_EQ(call.mode, 3);
    EXPECT_EQ(call.relayBit, 0);
    EXPECT_EQ(call.value, 22);
    EXPECT_EQ(call.viewID, m_ID);
    EXPECT_TRUE(Invoked().empty()) << "a relayed call does not run on the server";
    EXPECT_TRUE(m_Log.Contains("Couldn't relay RPC call 'Hit' because the player 9 is not connected"));
    EXPECT_TRUE(m_Log.Contains("The relay request of RPC 'Hit' from 10.0.0.3:5 was refused"));

    // A server names only connected players.
    NetworkView& own = MakeView("own", NetworkViewID::Scene(3, 0));
    // With no server above it to relay through, the server has to refuse an unknown player, so the
    // call returns false instead of going out with a relay bit.
    EXPECT_FALSE(own.RPCToPlayer("Hit", 9, argument));
    EXPECT_TRUE(m_Log.Contains("Can't send RPC function because the target is not connected to the server."));
}

// Sending and receiving are switched separately for a pair of player and group. A skipped player
// does not make the call fail: RPC still returns true and the other player gets it.
TEST_F(NetworkRPCTest, DisabledGroupsDropCallsOnTheSenderAndOnTheReceiverForThatSender)
{
    StartServerWithTwoPlayers();
    Manager().SetDebugLevel(1);
    NetworkView& view = MakeView("box", m_ID);
    view.SetGroup(2);
    // Player 2 does not get group 2; player 1's group 2 calls are not heard.
    Manager().SetSendingEnabled(2, 2, false);
    Manager().SetReceivingEnabled(1, 2, false);
    IntArgument argument(31);
    ASSERT_TRUE(view.RPC("Hit", kRPCModeOthers, argument));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Hit 1 31 to 10.0.0.1:5"});
    // A's call is dropped before it is run or relayed. B's call is run and still relayed to A,
    // because blocking what is heard from A does not block what is sent to A.
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeOthers, 32), m_A);
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeOthers, 33), m_B);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Log.Contains("RPC Hit is ignored since the group of the network view is disabled."));
    EXPECT_EQ(Invoked(), std::vector<std::string>{"Hit 33 from 2"});
    EXPECT_EQ(Calls(), std::vector<std::string>{"Hit 1 33 to 10.0.0.1:5"});

    // A stranger and a missing view.
    m_Peer->Queue(CallMessage("Hit", m_ID, kRPCModeOthers, 34), m_C);
    m_Peer->Queue(CallMessage("Hit", NetworkViewID::Scene(8, 0), kRPCModeOthers, 35), m_B);
    Manager().NetworkUpdate();
    // Still only value 33 has run; neither the call from the unknown address nor the one for a
    // view that does not exist reached the invoker.
    EXPECT_EQ(Invoked().size(), 1u);
    EXPECT_TRUE(m_Log.Contains("Could't invoke RPC function 'Hit' because the networkView 'SceneID: 8 Level Prefix: 0' "
                               "doesn't exist"));
}

// Destruction is itself a call by name whose parameters are just the 16-bit view ID, with no mode
// and no time stamp. The views are still read after being destroyed, so the object must outlive
// the call, with its behaviours already disabled.
TEST_F(NetworkRPCTest, DestroyByViewIDRemovesTheObjectHereAndEverywhereAndClientsDestroyOnlyTheirOwn)
{
    StartServerWithTwoPlayers();
    NetworkView& view = MakeView("doomed", m_ID);
    ASSERT_TRUE(Manager().DestroyByViewID(m_ID));
    EXPECT_FALSE(view.GetEnabled()) << "its behaviours stop at once";
    ASSERT_EQ(m_Peer->sent.size(), 2u);
    Call call;
    ASSERT_TRUE(ParseCall(m_Peer->sent[0], call, false));
    EXPECT_EQ(call.name, "__RPCNetworkDestroy");
    EXPECT_FALSE(call.timestamped);
    EXPECT_EQ(call.bits, 16u);
    EXPECT_EQ(m_Peer->sent[1].target, m_B);
    m_Peer->sent.clear();
    EXPECT_FALSE(Manager().DestroyByViewID(NetworkViewID::Scene(5, 0)));
    EXPECT_TRUE(m_Log.Contains("Couldn't destroy object because the associate network view was not found"));

    // A player's destroy: destroyed here and relayed to the others.
    NetworkView& remote = MakeView("remote", NetworkViewID::Scene(2, 0));
    BitStream parameters;
    NetworkViewID::Scene(2, 0).Write(parameters);
    BitStream message;
    WriteRPCMessage(message, "__RPCNetworkDestroy", &parameters, nullptr, 0, kUnassignedSystemAddress);
    m_Peer->Queue(Bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed()), m_A);
    // Three bytes end inside the name. The single message counted below shows that this fragment
    // neither destroys nor relays anything.
    m_Peer->Queue(Bytes(message.GetData(), message.GetData() + 3), m_A);
    Manager().NetworkUpdate();
    EXPECT_FALSE(remote.GetEnabled());
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].target, m_B);
    m_Peer->sent.clear();

    // A client may destroy only its own player objects.
    Manager().Disconnect(0, true);
    ConnectClient();
    Manager().DestroyPlayerObjects(4);
    EXPECT_TRUE(m_Log.Contains("A client can only destroy his own player objects, 4 is a remote player"));
    // An allocated ID belongs to the client's own player 3, while the scene ID on the next view
    // does not, so only the first view is destroyed and reported to the server.
    NetworkView& mine = MakeView("mine", Manager().AllocateViewID());
    MakeView("not mine", NetworkViewID::Scene(6, 0));
    Manager().DestroyPlayerObjects(3);
    EXPECT_FALSE(mine.GetEnabled());
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].target, m_Server);
    m_Peer->sent.clear();
    // Asking again for the same player finds nothing more to destroy, and that is logged.
    Manager().DestroyPlayerObjects(3);
    EXPECT_TRUE(m_Log.Contains("No objects for the given player ID were deleted 3"));
}

// The packet goes to the proxy's address, while the relay header names the server. That
// destination is the same for the call to player 5: the proxy only replaces the way to the server,
// and the target player stays inside the parameters.
TEST_F(NetworkRPCTest, ThroughAProxyCallsCarryTheRelayHeaderAndTheFinalDestination)
{
    ConnectClient();
    const SystemAddress proxy = RPCAddress("10.0.0.50:10746");
    Manager().SetProxy(true, proxy);
    NetworkView& view = MakeView("box", m_ID);
    IntArgument argument(41);
    ASSERT_TRUE(view.RPC("Hit", kRPCModeOthers, argument));
    ASSERT_TRUE(view.RPCToPlayer("Hit", 5, argument));
    ASSERT_EQ(m_Peer->sent.size(), 2u);
    for (const auto& sent : m_Peer->sent)
    {
        Call call;
        ASSERT_TRUE(ParseCall(sent, call));
        EXPECT_EQ(call.target, proxy);
        EXPECT_EQ(call.relayHeader, 133);
        EXPECT_EQ(call.relayDestination, m_Server);
        EXPECT_EQ(call.value, 41);
    }
}

// Passing means getting through the input without a crash and with the queue empty; what single
// messages do is not checked. The fixed seed gives the same byte sequences on each run, so a
// failure can be repeated.
TEST_F(NetworkRPCTest, RandomAndTruncatedParameterStreamsToEveryNameAreRefusedWithoutAFault)
{
    StartServerWithTwoPlayers();
    MakeView("box", m_ID);
    std::mt19937 random(1234);
    const char* names[] = {"Hit", "__RPCNetworkDestroy", "__RPCNetworkInstantiate", "__RPCRequestViewIDBatch",
                           "__RPCReceiveViewIDBatch"};
    int runs = 0;
    for (const char* name : names)
    {
        const Bytes good = CallMessage(name, m_ID, kRPCModePlayer, 5, 2);
        for (int i = 0; i < 200; ++i)
        {
            BitStream parameters;
            const int length = int(random() % 24);
            for (int b = 0; b < length; ++b)
                parameters.Write(uint8_t(random()));
            // Cuts off up to 7 bits so that streams also end inside a byte, for example 3 bytes
            // less 5 bits leaves 19. The factor is 0 for an empty stream, which would otherwise
            // get an offset below zero.
            parameters.SetWriteOffset(parameters.GetNumberOfBitsUsed() - random() % 8 * (length > 0));
            BitStream message;
            WriteRPCMessage(message, name, &parameters, nullptr, 0, kUnassignedSystemAddress);
            m_Peer->Queue(Bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed()), m_A);
            // The remainder is at most one less than the size, so this is a strict prefix of the
            // good message and can be empty.
            m_Peer->Queue(Bytes(good.begin(), good.begin() + long(random() % good.size())), m_A);
            ++runs;
        }
        // Handles the 400 messages queued for one name, two for each of the 200 rounds, before the
        // next name starts.
        Manager().NetworkUpdate();
    }
    EXPECT_EQ(runs, 1000);
    EXPECT_TRUE(m_Peer->queued.empty());
}

namespace
{
// A prefab of three views: the root, a child and the child's child.
GameObject& MakePrefab(std::vector<PPtr<GameObject>>& objects)
{
    GameObject* root = CreateGameObject("prefab", "Transform", "NetworkView", nullptr);
    GameObject* child = CreateGameObject("child", "Transform", "NetworkView", nullptr);
    GameObject* grandchild = CreateGameObject("grandchild", "Transform", "NetworkView", nullptr);
    child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    grandchild->QueryComponent<Transform>()->SetParent(child->QueryComponent<Transform>());
    objects.push_back(PPtr<GameObject>(root));
    return *root;
}

// Returns the IDs in the order the hierarchy is collected, the root's first. That order decides
// which view gets which ID, so comparing two of these lists compares the assignment as well as the
// values.
std::vector<NetworkViewID> ViewIDsOf(GameObject& root)
{
    std::vector<Object*> objects;
    CollectHierarchyObjects(root.QueryComponent<Transform>(), objects);
    std::vector<NetworkViewID> ids;
    for (Object* object : objects)
        if (NetworkView* view = dynamic_pptr_cast<NetworkView>(object))
            ids.push_back(view->GetViewID());
    return ids;
}

// A fixed key under which tests register the prefab; any other set of four words that is not
// registered counts as an unknown asset.
GUID PrefabGUID()
{
    GUID guid;
    guid.data[0] = 11;
    guid.data[1] = 22;
    guid.data[2] = 33;
    guid.data[3] = 44;
    return guid;
}
}

// Needs both a connection and a registered prefab before a clone is made. The sender's message is
// then played back to the same manager as a client, which must arrive at the identical list of
// IDs.
TEST_F(NetworkRPCTest, AnInstantiatedPrefabGetsTheSameViewIDsForTheSameViewsOnEveryPeer)
{
    GameObject& prefab = MakePrefab(m_Objects);
    EXPECT_EQ(Manager().Instantiate(prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0), nullptr);
    EXPECT_TRUE(m_Log.Contains("Failed Network.Instantiate because we are not connected."));
    StartServerWithTwoPlayers();
    EXPECT_EQ(Manager().Instantiate(prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0), nullptr);
    EXPECT_TRUE(m_Log.Contains("The object prefab must be a prefab in the project view."));

    Manager().SetPrefabAsset(PrefabGUID(), &prefab);
    Object* clone = Manager().Instantiate(prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    GameObject& copy = *dynamic_pptr_cast<GameObject>(clone);
    m_Objects.push_back(PPtr<GameObject>(&copy));
    const std::vector<NetworkViewID> ids = ViewIDsOf(copy);
    ASSERT_EQ(ids.size(), 3u);
    for (const NetworkViewID& id : ids)
    {
        EXPECT_FALSE(id.IsUnassigned());
        EXPECT_TRUE(Manager().IsViewIDMine(id));
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(copy.QueryComponent<Transform>()->GetPosition(), Vector3f(1, 2, 3));

    // One buffered mode-6 call to each player, under the server's index and the first ID.
    ASSERT_EQ(m_Peer->sent.size(), 2u);
    Call call;
    // Parsed without the header because an instantiation's parameters begin with its own record,
    // not with a view ID and mode.
    ASSERT_TRUE(ParseCall(m_Peer->sent[0], call, false));
    EXPECT_EQ(call.name, "__RPCNetworkInstantiate");
    EXPECT_TRUE(call.timestamped);
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), 1u);
    EXPECT_EQ(Manager().GetBufferedRPCs()[0].sender, 0);
    EXPECT_EQ(Manager().GetBufferedRPCs()[0].viewID, ids[0]);
    // Copied by value, because ConnectClient empties the sent list before the bytes are queued
    // again.
    const Bytes message = m_Peer->sent[0].bytes;

    // A client receiving that call makes its clone with the same IDs in the same order.
    DestroyObjectImmediateChecked(&copy);
    Manager().Disconnect(0, true);
    ConnectClient();
    m_Peer->Queue(message, m_Server);
    Manager().NetworkUpdate();
    NetworkView* first = Manager().ViewIDToNetworkView(ids[0]);
    ASSERT_NE(first, nullptr);
    GameObject* received = first->GetGameObjectPtr();
    m_Objects.push_back(PPtr<GameObject>(received));
    EXPECT_EQ(std::string(received->GetName()), "prefab(Clone)");
    EXPECT_EQ(ViewIDsOf(*received), ids);
}

TEST_F(NetworkRPCTest, ReceivedInstantiationsOfUnknownAssetsBadIndicesOrDisabledGroupsAreRefused)
{
    GameObject& prefab = MakePrefab(m_Objects);
    StartServerWithTwoPlayers();
    Manager().SetDebugLevel(1);
    // Builds an instantiation as a player would send it: group, the four GUID words, a component
    // index, position and rotation as seven floats ending in the identity's 1, the number of views
    // and their IDs.
    auto record = [](int32_t group, const GUID& guid, uint8_t component, int32_t count) {
        BitStream parameters;
        parameters.Write(group);
        for (uint32_t word : guid.data)
            parameters.Write(word);
        parameters.Write(component);
        for (float value : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f})
            parameters.Write(value);
        parameters.Write(count);
        // Writes at most three IDs whatever the count says, so a count of 0x7FFFFFFF promises far
        // more than the record holds and the reader has to notice.
        for (int32_t i = 0; i < count && i < 3; ++i)
            NetworkViewID::Allocated(60 + i).Write(parameters);
        BitStream out;
        const uint64_t time = 100;
        WriteRPCMessage(out, "__RPCNetworkInstantiate", &parameters, &time, 0, kUnassignedSystemAddress);
        return Bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    };
    GUID unknown = PrefabGUID();
    unknown.data[0] = 99;
    m_Peer->Queue(record(0, unknown, 255, 3), m_A);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Log.Contains("Network.Instantiate on the receiving client failed because the asset couldn't be found "
                               "in the project"));
    Manager().SetPrefabAsset(PrefabGUID(), &prefab);
    // Index 7 is out of bounds for this prefab, whereas the index 255 used in the other records is
    // accepted and yields the clone further down.
    m_Peer->Queue(record(0, PrefabGUID(), 7, 3), m_A);
    // A count far past the packet's end.
    m_Peer->Queue(record(0, PrefabGUID(), 255, 0x7FFFFFFF), m_A);
    Manager().SetReceivingEnabled(1, 5, false);
    m_Peer->Queue(record(5, PrefabGUID(), 255, 3), m_A);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Log.Contains("Network.Instantiate component index is out of bounds."));
    EXPECT_TRUE(m_Log.Contains("A network instantiation from 10.0.0.1:5 was refused: its record is cut short."));
    EXPECT_TRUE(m_Log.Contains("Network.Instantiate was ignored since the group of the network view is disabled."));
    // Calls whose records read whole are relayed to player 2 even when they make nothing here.
    EXPECT_EQ(m_Peer->sent.size(), 2u);

    // Two IDs for three views: the two keep theirs, the mismatch is logged; relayed to B and
    // buffered under player 1.
    m_Peer->sent.clear();
    // Taken before the call because the earlier instantiations may have left entries of their own;
    // only the difference is checked.
    const size_t buffered = Manager().GetBufferedRPCs().size();
    m_Peer->Queue(record(0, PrefabGUID(), 255, 2), m_A);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Log.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"));
    ASSERT_EQ(m_Peer->sent.size(), 1u);
    EXPECT_EQ(m_Peer->sent[0].target, m_B);
    ASSERT_EQ(Manager().GetBufferedRPCs().size(), buffered + 1);
    EXPECT_EQ(Manager().GetBufferedRPCs().back().sender, 1);
    // The IDs sent are 60 and 61. The second in hierarchy order lands on the child, which shows
    // that IDs are handed out from the root down even when there are too few.
    NetworkView* second = Manager().ViewIDToNetworkView(NetworkViewID::Allocated(61));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second->GetGameObject().GetName()), "child");
    // A received instantiation returns nothing to the test, so the clone's root is reached from
    // the child and registered here for clean-up.
    Transform* parent = second->GetGameObject().QueryComponent<Transform>()->GetParent();
    ASSERT_NE(parent, nullptr);
    m_Objects.push_back(PPtr<GameObject>(parent->GetGameObjectPtr()));
}

// The missing script is reported but does not stop the instantiation: a clone is still returned,
// and the message uses the clone's name and not the prefab's.
TEST_F(NetworkRPCTest, AnInstantiatedObjectWithAMissingScriptIsReportedByItsName)
{
    GameObject& prefab = MakePrefab(m_Objects);
    std::string error;
    // The MonoBehaviour is added without giving it a script, which is the state the message
    // reports.
    ASSERT_NE(ProduceAndAddComponent(prefab, ClassID(MonoBehaviour), nullptr, &error), nullptr) << error;
    StartServerWithTwoPlayers();
    Manager().SetPrefabAsset(PrefabGUID(), &prefab);
    Object* clone = Manager().Instantiate(prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    m_Objects.push_back(PPtr<GameObject>(dynamic_pptr_cast<GameObject>(clone)));
    EXPECT_TRUE(m_Log.Contains("Network instantiated object, prefab(Clone), has a missing script component attached"));
}

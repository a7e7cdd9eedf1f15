/*
 * Drives network views through a NetworkManager whose peer only records what is sent and hands
 * over packets queued by the test. A test starts a server or connects as a client, queues raw
 * messages, runs an update and then compares the recorded sends, the Transform or the log. Time
 * comes from a virtual clock that stands still unless Update moves it, so each send interval is
 * exact. Sends empties the record, so each call reports only what went out since the one before.
 */
#include "Common/LogCapture.h"
#include "Common/RecordingNetworkPeer.h"
#include "Common/StoredFormTestSupport.h"
#include "Host/HostClock.h"
#include "NetworkTestSupport.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

// Network views over a recording peer: their stored form, joining the manager's lists,
// who is sent which state message when, and which received state is applied or refused.
namespace
{
using Bytes = std::vector<unsigned char>;

SystemAddress ViewAddress(const char* text)
{
    SystemAddress address;
    address.SetFromString(text);
    return address;
}

// Shared set-up: a manager with a recording peer, a virtual clock and a send rate high enough that
// any Update makes a send due. Views come from MakeView, which also notes their objects for the
// destructor.
class NetworkViewTest : public ::testing::Test
{
protected:
    NetworkViewTest()
    {
        // The send interval is measured on the host's clock, which the updates move.
        HostUseVirtualClock(HostAbsoluteTime());
        m_Peer = new RecordingNetworkPeer();
        Manager().SetPeerForTests(m_Peer);
        // A send every millisecond: each update, 3 ms later, sends.
        Manager().SetSendRate(1000.0f);
    }
    // The body runs before the members are destroyed, so the views go while the manager in
    // m_Environment still exists. The real clock comes back last.
    ~NetworkViewTest() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectImmediateChecked(object);
        HostSetClockSource(nullptr);
    }
    NetworkManager& Manager() { return *m_Environment.manager; }

    // Builds a game object with a Transform and a view on it. Disabling and enabling the view
    // after setting the mode makes it join the list that fits that mode, not the one it had when
    // added.
    NetworkView& MakeView(const char* name, const NetworkViewID& id, int mode = kStateReliableDeltaCompressed)
    {
        GameObject* object = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(object);
        std::string error;
        NetworkView& view = *static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, &error));
        view.SetStateSynchronization(mode);
        // The list is chosen when the view is enabled.
        view.SetEnabled(false);
        view.SetEnabled(true);
        view.SetViewID(id);
        return view;
    }

    Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().QueryComponent<Transform>(); }

    // Moves the clock before the manager runs, since the update compares the current time with the
    // last send. The clock counts nanoseconds: 3 ms is 3 * 1000000. The cast comes before the
    // multiplication, which would overflow an int from 2148 ms on.
    void Update(int milliseconds = 3)
    {
        HostAdvanceVirtualTime(uint64_t(milliseconds) * 1000000u);
        Manager().NetworkUpdate();
    }

    // What was sent since the last call, as "ID to address" lines.
    std::vector<std::string> Sends()
    {
        std::vector<std::string> lines;
        for (const auto& sent : m_Peer->sent)
        {
            // A message that starts with 27 carries an 8-byte time next, so its real ID is byte 9;
            // others have the ID in byte 0. The size test keeps the index within the message.
            const uint8_t id = sent.bytes.size() > 9 && sent.bytes[0] == 27 ? sent.bytes[9] : sent.bytes[0];
            lines.push_back(Format("%d to %s", id, sent.target.ToString().c_str()));
        }
        m_Peer->sent.clear();
        return lines;
    }

    // A state message as a peer writes it: the header, then the Transform's three values.
    Bytes StateMessage(uint8_t id, const NetworkViewID& view, const Vector3f& position, const uint8_t* previous = nullptr,
                       int previousLength = 0, std::vector<uint8_t>* record = nullptr, bool plain = false)
    {
        // The layout is 27, the 64-bit time, the message ID, the view ID in its compact form and
        // then the packed values. To build a change, pass the record filled by an earlier call as
        // previous, so that the values are packed against it.
        BitStream stream;
        stream.Write(uint8_t(27));
        stream.Write(uint64_t(1234));
        stream.Write(id);
        view.Write(stream);
        std::vector<uint8_t> scratch;
        // A null record selects plain values. When the caller wants no record, scratch stands in
        // for it so that the message is still delta packed.
        DeltaStatePacker packer(stream, previous, previousLength, plain ? nullptr : (record ? record : &scratch), false);
        Vector3f p = position;
        Quaternionf r(0, 0, 0, 1);
        Vector3f s(1, 1, 1);
        // Position, rotation and scale have to come in the order in which the Transform reads
        // them, because nothing in the message names them.
        packer.Serialize(p, 0.00001f);
        packer.Serialize(r, 0.0001f);
        packer.Serialize(s, 0.00001f);
        return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }

    // Declared first, so it is built before the constructor body uses the manager and destroyed
    // after the other members.
    NetworkTestEnvironment m_Environment;
    // Kept after being handed to the manager: the tests queue incoming packets and read the sent
    // ones through it.
    RecordingNetworkPeer* m_Peer;
    LogCapture m_Log;
    std::vector<GameObject*> m_Objects;
    // A, B and C play remote players. The server address matches the host and port that the client
    // test passes to Connect.
    const SystemAddress m_A = ViewAddress("10.0.0.1:5");
    const SystemAddress m_B = ViewAddress("10.0.0.2:5");
    const SystemAddress m_C = ViewAddress("10.0.0.3:5");
    const SystemAddress m_Server = ViewAddress("10.0.0.9:2500");
};
}

TEST_F(NetworkViewTest, TheStoredFormIsModeObservedAndTheViewIDsNumberAndType)
{
    NetworkView& view = MakeView("stored", NetworkViewID::Scene(7, 3));
    TypeTreeNode root;
    GenerateTypeTree(view, &root);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        names.push_back(child.m_Name);
    const std::vector<std::string> tail = {"m_Enabled", "m_StateSynchronization", "m_Observed", "m_ViewID"};
    ASSERT_GE(names.size(), tail.size());
    // Only the last four names are compared, because the fields of the base classes come before
    // them.
    EXPECT_EQ(std::vector<std::string>(names.end() - long(tail.size()), names.end()), tail);
    EXPECT_EQ(root.FindChild("m_StateSynchronization")->m_Type, "int");
    EXPECT_EQ(root.FindChild("m_Observed")->m_Type, "PPtr<Component>");
    const TypeTreeNode* id = root.FindChild("m_ViewID");
    EXPECT_EQ(id->m_Type, "NetworkViewID");
    ASSERT_EQ(id->m_Children.size(), 2u);
    EXPECT_EQ(id->m_Children.front().m_Name, "m_ID");
    EXPECT_EQ(id->m_Children.back().m_Name, "m_Type");

    // Reset observed the Transform; nothing is observed after this, to see the zero reference.
    EXPECT_EQ(view.GetObserved(), TransformOf(view).GetGameObject().QueryComponent<Transform>());
    view.SetObserved(nullptr);
    view.SetStateSynchronization(2);
    const StoredFormTest::Bytes bytes = StoredFormTest::Write(view);
    // The tail: mode 2, the reference (file 0, path 0), ID 7, type 1; the prefix is not stored.
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(StoredFormTest::Bytes(bytes.end() - 20, bytes.end()),
              (StoredFormTest::Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0}));
    // Mode and ID are changed first, so the values checked after the read can only come from the
    // bytes. The prefix 3 was not stored, so Scene(7, 3) comes back as Scene(7, 0).
    view.SetStateSynchronization(1);
    view.SetViewID(NetworkViewID());
    StoredFormTest::Read(view, bytes);
    EXPECT_EQ(view.GetStateSynchronization(), 2);
    EXPECT_EQ(view.GetViewID(), NetworkViewID::Scene(7, 0));
}

TEST_F(NetworkViewTest, ASceneViewTakesTheManagersLevelPrefixWhenItAwakesFromItsLevel)
{
    NetworkView& view = MakeView("scene", NetworkViewID::Scene(4, 0));
    // Set after the view was made, so the prefix can reach its ID only through the Awake below.
    Manager().SetLevelPrefix(6);
    view.Awake(kDidLoadFromDisk);
    EXPECT_EQ(view.GetViewID(), NetworkViewID::Scene(4, 6));
    // An allocated ID has no level prefix, so the same Awake leaves it unchanged although the
    // manager's prefix is 6.
    NetworkView& allocated = MakeView("allocated", NetworkViewID::Allocated(60));
    allocated.Awake(kDidLoadFromDisk);
    EXPECT_EQ(allocated.GetViewID(), NetworkViewID::Allocated(60));
}

TEST_F(NetworkViewTest, GroupsOutsideZeroTo31AreRefusedAndModeZeroNeverJoinsTheSynchronizedList)
{
    NetworkView& view = MakeView("grouped", NetworkViewID::Scene(1, 0));
    // A valid group goes in first: reading 5 afterwards shows that a refused value leaves the old
    // group in place.
    view.SetGroup(5);
    view.SetGroup(32);
    view.SetGroup(-1);
    EXPECT_EQ(view.GetGroup(), 5);
    EXPECT_EQ(m_Log.CountContaining("Groups must be between 0 and 31."), 2u);

    NetworkView& off = MakeView("off", NetworkViewID::Scene(2, 0), kStateSynchronizationOff);
    const auto& synchronized = Manager().GetSynchronizedViews();
    // A count of exactly one also shows that the enabling, disabling and enabling in MakeView does
    // not enter the view twice.
    EXPECT_EQ(std::count(synchronized.begin(), synchronized.end(), &view), 1);
    EXPECT_EQ(std::count(synchronized.begin(), synchronized.end(), &off), 0);
    // A view with mode 0 can still be found by its ID, because lookup does not depend on the
    // synchronized list. Disabling it is what takes it out of the lookup.
    EXPECT_EQ(Manager().ViewIDToNetworkView(NetworkViewID::Scene(2, 0)), &off);
    off.SetEnabled(false);
    EXPECT_EQ(Manager().ViewIDToNetworkView(NetworkViewID::Scene(2, 0)), nullptr);
    EXPECT_TRUE(m_Log.Contains("View ID SceneID: 2 Level Prefix: 0 not found during lookup. Strange behaviour may occur"));
}

TEST_F(NetworkViewTest, TheServerSendsInitialStatesThenOnlyChangesWithinScopeAndGroups)
{
    ASSERT_EQ(Manager().InitializeServer(4, 2500, false), 0);
    NetworkView& view = MakeView("box", NetworkViewID::Scene(1, 0));
    NetworkView& off = MakeView("quiet", NetworkViewID::Scene(2, 0), kStateSynchronizationOff);
    (void)off;
    Update();
    EXPECT_TRUE(Sends().empty()) << "nobody is connected";

    // 131 is a client's request to join; the server answers with 129 and then sends 128 for an
    // initial state or 127 for a later one. Joining order gives A the player index 1 and B the
    // index 2, which the scope and group calls below rely on.
    m_Peer->Queue({131, 0, 0, 0, 1}, m_A);
    m_Peer->Queue({131, 0, 0, 0, 1}, m_B);
    Update();
    // The client initialisations, then in the same frame the initial states.
    EXPECT_EQ(Sends(), (std::vector<std::string>{"129 to 10.0.0.1:5", "129 to 10.0.0.2:5", "128 to 10.0.0.1:5",
                                                 "128 to 10.0.0.2:5"}));
    Update();
    EXPECT_TRUE(Sends().empty()) << "an unmoved Transform sends nothing after its initial state";

    TransformOf(view).SetLocalPosition(Vector3f(1, 0, 0));
    Update();
    EXPECT_EQ(Sends(), (std::vector<std::string>{"127 to 10.0.0.1:5", "127 to 10.0.0.2:5"}));
    EXPECT_EQ(m_Peer->sent.size(), 0u);

    // Out of scope: nothing; back in scope with its initial state: regular updates.
    EXPECT_TRUE(view.SetScope(2, false));
    // The Transform moves before each update from here on. Without a change nothing would be sent
    // anyway, and a missing line would prove nothing about scope or groups.
    TransformOf(view).SetLocalPosition(Vector3f(2, 0, 0));
    Update();
    EXPECT_EQ(Sends(), (std::vector<std::string>{"127 to 10.0.0.1:5"}));
    EXPECT_TRUE(view.SetScope(2, true));
    TransformOf(view).SetLocalPosition(Vector3f(3, 0, 0));
    Update();
    EXPECT_EQ(Sends(), (std::vector<std::string>{"127 to 10.0.0.1:5", "127 to 10.0.0.2:5"}));
    EXPECT_FALSE(view.SetScope(9, true));
    EXPECT_TRUE(m_Log.Contains("Player index 9 not found when setting scope in network view SceneID: 1 Level Prefix: 0"));

    // A group the player's sending groups lack, then one the global groups lack.
    view.SetGroup(3);
    // The per-player setting silences group 3 for player 1 only, so B still gets the change. The
    // global setting further down stops the group for everyone.
    Manager().SetSendingEnabled(1, 3, false);
    TransformOf(view).SetLocalPosition(Vector3f(4, 0, 0));
    Update();
    EXPECT_EQ(Sends(), (std::vector<std::string>{"127 to 10.0.0.2:5"}));
    Manager().SetSendingGlobal(3, false);
    TransformOf(view).SetLocalPosition(Vector3f(5, 0, 0));
    Update();
    EXPECT_TRUE(Sends().empty());
    // Both settings are restored, since the view stays in group 3 and the last step expects sends
    // to all three players.
    Manager().SetSendingGlobal(3, true);
    Manager().SetSendingEnabled(1, 3, true);

    // A newcomer in a fresh slot gets the initial state; the others the change.
    m_Peer->Queue({131, 0, 0, 0, 1}, m_C);
    TransformOf(view).SetLocalPosition(Vector3f(6, 0, 0));
    Update();
    // The join is answered first, and then the states go out in player order. C gets 128 where the
    // others get 127, because whether the initial state was sent is kept per player.
    EXPECT_EQ(Sends(), (std::vector<std::string>{"129 to 10.0.0.3:5", "127 to 10.0.0.1:5", "127 to 10.0.0.2:5",
                                                 "128 to 10.0.0.3:5"}));
}

TEST_F(NetworkViewTest, UnreliableViewsSendPlainStateEveryInterval)
{
    ASSERT_EQ(Manager().InitializeServer(4, 2500, false), 0);
    MakeView("plain", NetworkViewID::Scene(1, 0), kStateUnreliable);
    m_Peer->Queue({131, 0, 0, 0, 1}, m_A);
    Update();
    EXPECT_EQ(Sends(), (std::vector<std::string>{"129 to 10.0.0.1:5", "128 to 10.0.0.1:5"}));
    // The Transform does not move here, yet each update sends: an unreliable view does not compare
    // with an earlier state. A reliable delta view would stay silent.
    for (int i = 0; i < 3; ++i)
    {
        Update();
        ASSERT_EQ(m_Peer->sent.size(), 1u);
        EXPECT_EQ(m_Peer->sent[0].reliability, kUnreliableSequenced);
        // 27, time, 127, the 16-bit ID, then ten plain floats.
        EXPECT_EQ(m_Peer->sent[0].bytes.size(), 1u + 8 + 1 + 2 + 40);
        // Called only to empty the record, so the next round again finds exactly one message.
        Sends();
    }
}

TEST_F(NetworkViewTest, AClientAppliesStateOnlyFromItsServerAfterTheInitialStateAndNeverForItsOwnViews)
{
    ASSERT_EQ(Manager().Connect("10.0.0.9", 2500, 0, ""), 0);
    // Both packets are handled in a single update, after which the manager counts as a client. The
    // second one also grants the ID batches that the end of this test uses.
    m_Peer->Queue({14}, m_Server);
    m_Peer->Queue({129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6}, m_Server);
    // Calls the manager directly instead of Update, so the clock stands still and no send falls
    // due while only receiving is tested.
    Manager().NetworkUpdate();
    ASSERT_EQ(Manager().GetPeerType(), kNetworkClient);
    const NetworkViewID id = NetworkViewID::Scene(1, 0);
    NetworkView& view = MakeView("copy", id);
    Transform& transform = TransformOf(view);

    m_Peer->Queue(StateMessage(127, id, Vector3f(9, 9, 9)), m_Server);
    Manager().NetworkUpdate();
    EXPECT_TRUE(m_Log.Contains("Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state has "
                               "ever been sent. Ignoring message.\n"));
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(0, 0, 0));

    // Filled while the initial state is built, then used as the base of the change, so the two
    // messages must be built in this order. Only y differs, 2 against 5; the result (1, 5, 3)
    // shows that x and z come from the state the view kept.
    std::vector<uint8_t> record;
    m_Peer->Queue(StateMessage(128, id, Vector3f(1, 2, 3), nullptr, 0, &record), m_Server);
    m_Peer->Queue(StateMessage(127, id, Vector3f(1, 5, 3), record.data(), int(record.size())), m_Server);
    Manager().NetworkUpdate();
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(1, 5, 3));

    // From a stranger, for nobody, cut short, with a 64-bit view ID: refused, nothing moves.
    Manager().SetDebugLevel(1);
    m_Peer->Queue(StateMessage(127, id, Vector3f(7, 7, 7), record.data(), int(record.size())), m_A);
    m_Peer->Queue(StateMessage(128, NetworkViewID::Scene(9, 0), Vector3f(7, 7, 7)), m_Server);
    // Three bytes off the end leave the header and the view ID readable, so the refusal comes from
    // the values running out and can name the view.
    Bytes cut = StateMessage(128, id, Vector3f(7, 7, 7));
    cut.resize(cut.size() - 3);
    m_Peer->Queue(cut, m_Server);
    // After the time and 127, the byte 0xE0 begins with the bits 111, the 64-bit form that
    // NetworkViewID does not read.
    m_Peer->Queue({27, 0, 0, 0, 0, 0, 0, 0, 1, 127, 0xE0, 0, 0, 0, 0, 0, 0, 0}, m_Server);
    Manager().NetworkUpdate();
    // One check covers all four messages, as each readable position was (7, 7, 7).
    EXPECT_EQ(transform.GetLocalPosition(), Vector3f(1, 5, 3));
    // A stranger is not in the player table: its receiving groups are none.
    EXPECT_TRUE(m_Log.Contains("Received state update for view 'SceneID: 1 Level Prefix: 0' and ignored it because the "
                               "channel 0 is disabled.\n"));
    EXPECT_TRUE(m_Log.Contains("Received state update for view id' SceneID: 9 Level Prefix: 0' but the NetworkView "
                               "doesn't exist"));
    EXPECT_TRUE(m_Log.Contains("A truncated state update for view ID SceneID: 1 Level Prefix: 0 was refused."));
    EXPECT_TRUE(m_Log.Contains("without a readable view ID was refused."));

    // A view of the client's own batch: its state never comes from elsewhere.
    const NetworkViewID mine = NetworkViewID::Allocated(250);
    NetworkView& own = MakeView("own", mine);
    EXPECT_TRUE(own.GetOwnerAddress().IsAssigned());
    // Sent as an initial state, so it cannot be turned away merely for lack of one; ownership
    // alone is the reason.
    m_Peer->Queue(StateMessage(128, mine, Vector3f(4, 4, 4)), m_Server);
    Manager().NetworkUpdate();
    EXPECT_EQ(TransformOf(own).GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_TRUE(m_Log.Contains("State update for an object this players owns has been received. Packet was ignored."));

    // The client sends its own view's state to the server only, once its interval has passed;
    // so far only its request to join went out.
    EXPECT_EQ(Sends(), (std::vector<std::string>{"131 to 10.0.0.9:2500"}));
    // 3 ms exceed the 1 ms interval, so a send is due. The scene view stays out of it because this
    // client does not own it.
    Update();
    EXPECT_EQ(Sends(), (std::vector<std::string>{"128 to 10.0.0.9:2500"}));
}

TEST_F(NetworkViewTest, AtFifteenASecondAMovingViewIsSentAboutFifteenTimesInOneSecond)
{
    // Replaces the fixture's rate of 1000 a second, so that one interval spans many 1 ms frames.
    Manager().SetSendRate(15.0f);
    ASSERT_EQ(Manager().InitializeServer(4, 2500, false), 0);
    NetworkView& view = MakeView("mover", NetworkViewID::Scene(1, 0));
    for (int frame = 0; frame < 200; ++frame)
        Update(1);
    EXPECT_TRUE(Sends().empty()) << "never while nobody is connected";
    m_Peer->Queue({131, 0, 0, 0, 1}, m_A);
    // The clock does not move in this update, so frame 1 of the loop below comes exactly 1 ms
    // after the initial state.
    Manager().NetworkUpdate();
    EXPECT_EQ(Sends(), (std::vector<std::string>{"129 to 10.0.0.1:5", "128 to 10.0.0.1:5"}));
    // A second of 1 ms frames, the view moving in each: a send is due once more than 1/15 s
    // (66.7 ms) has passed, so in the 67th frame after the last; 14 x 67 = 938, 15 x 67 = 1005.
    std::vector<int> sendFrames;
    for (int frame = 1; frame <= 1000; ++frame)
    {
        TransformOf(view).SetLocalPosition(Vector3f(float(frame), 0, 0));
        Update(1);
        const std::vector<std::string> sent = Sends();
        if (!sent.empty())
        {
            EXPECT_EQ(sent, (std::vector<std::string>{"127 to 10.0.0.1:5"})) << frame;
            sendFrames.push_back(frame);
        }
    }
    // The interval is measured from the last actual send, so the rounding up to whole frames adds
    // up: the fourth send falls in frame 268, where a schedule counted from the start would give
    // 267. That is why one second holds 14 sends and not 15.
    std::vector<int> expected;
    for (int k = 1; k <= 14; ++k)
        expected.push_back(67 * k);
    EXPECT_EQ(sendFrames, expected);
}

// The networking scripting API through scripts: the value types and their text forms, views'
// groups, scope and lookup, script state through BitStream in both directions and in delta
// mode, pings, refused input, and Network's and MasterServer's settings and cases.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagedTestSupport.h"

#include "Kits/Network/BitStream.h"
#include "Kits/Network/DataTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Both the static probe class Api and the state scripts are looked up under this managed
// namespace.
const char* const kNamespace = "TolvuRPCTests";

// Runs one static method of the managed class Api and hands back its result as text, so a single
// call can report many values, one to a line. The method is looked up with the argument count, so
// args needs one entry for each managed parameter; an object argument is its MonoObject pointer,
// as in the Views call.
std::string Call(const char* method, std::vector<void*> args = {})
{
    // An empty list is passed as a null pointer, so nothing depends on what data() gives for an
    // empty vector.
    return ManagedText(CallStaticMethod(ScriptAssemblyClass(kNamespace, "Api"), method, int(args.size()),
                                        args.empty() ? nullptr : args.data()));
}

// Gives each test its own network and master server managers, reachable through the global manager
// table just as the scripting API reaches them, plus helpers that build an object with a view and
// read or write its script's fields from native code.
class NetworkApiTest : public ::testing::Test
{
protected:
    // Both managers go into their table slots before any test body runs, so a script call that
    // looks one up finds this test's instance and no state left by an earlier test.
    void SetUp() override
    {
        m_Manager = static_cast<NetworkManager*>(Object::CreateByClassID(ClassID(NetworkManager)));
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = m_Manager;
        m_Master = static_cast<MasterServerInterface*>(Object::CreateByClassID(ClassID(MasterServerInterface)));
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = m_Master;
    }
    // The game objects go first, while both managers still exist for their views. Each table slot
    // is then cleared before its manager is destroyed, so the table never holds a pointer to a
    // dead manager.
    void TearDown() override
    {
        for (GameObject* go : m_GameObjects)
            if (go != nullptr)
                DestroyObjectImmediateChecked(go);
        GetGlobalManagerTable().m_Managers[kMasterServerInterfaceIndex] = nullptr;
        DestroySingleObject(m_Master);
        GetGlobalManagerTable().m_Managers[kNetworkManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }

    // Makes a game object with a Transform and a NetworkView and, when withState is set, a script
    // that the view observes. m_View and m_State point at the parts made last, so a second call in
    // one test would redirect SetField and GetField to the new script.
    GameObject& MakeViewObject(bool withState, const char* script = "FloatState")
    {
        GameObject* go = CreateGameObject("Networked", "Transform", nullptr);
        m_GameObjects.push_back(go);
        std::string error;
        m_View = static_cast<NetworkView*>(AddComponent(*go, ClassID(NetworkView), nullptr, &error));
        if (withState)
        {
            // A script component is a MonoBehaviour plus the script that names its managed class;
            // error receives the reason if the component can't be added.
            m_State = static_cast<MonoBehaviour*>(
                AddComponent(*go, ClassID(MonoBehaviour), ScriptAssemblyScript(kNamespace, script), &error));
            EXPECT_NE(m_State, nullptr) << error;
            // The view must observe the script for PackState to reach its state; the tests that
            // call SerializeScriptState pass the script directly.
            m_View->SetObserved(m_State);
        }
        return *go;
    }

    // Writes straight into the managed instance, bypassing script code. value points at the data,
    // not at a boxed object, and must have the field's exact type, because Mono copies as many
    // bytes as the field holds. It needs an earlier MakeViewObject(true).
    void SetField(const char* name, void* value)
    {
        MonoObject* instance = m_State->GetInstance();
        mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), name), value);
    }
    // The counterpart of SetField: Mono copies the field's raw bytes into value, so T must match
    // the managed field in size and layout, as Vector3f does for position.
    template<class T>
    T GetField(const char* name)
    {
        T value{};
        MonoObject* instance = m_State->GetInstance();
        mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), name), &value);
        return value;
    }

    NetworkManager* m_Manager = nullptr;
    MasterServerInterface* m_Master = nullptr;
    // Belongs to its game object and is not destroyed separately; it dangles once that object is
    // destroyed.
    NetworkView* m_View = nullptr;
    MonoBehaviour* m_State = nullptr;
    // Destroyed in TearDown. A test that destroys one of these itself has to take it out of the
    // list, or it would be destroyed twice.
    std::vector<GameObject*> m_GameObjects;
    // Being a member, it is constructed before SetUp runs and lives through the whole test, so
    // messages logged by script calls can be checked afterwards.
    LogCapture m_Log;
};
}

// The script reports every comparison, hash and text form in one string, so a change to the order
// of its checks changes the expected text too.
TEST_F(NetworkApiTest, ValueTypesCompareHashAndPrintAsTheEngineDoes)
{
    // 2 ^ 5 ^ 1 = 6.
    EXPECT_EQ(Call("ValueTypes"), "True\nTrue\nSceneID: 5 Level Prefix: 2\nAllocatedID: 12\n-1\nFalse\nTrue\nTrue\n6\nTrue");
}

// Each refusal is checked twice: by the message it logs and by the native view, which has to keep
// its last valid settings.
TEST_F(NetworkApiTest, AViewRefusesAGroupPastThirtyOneAnUnknownPlayersScopeAndFindsNoUnknownID)
{
    GameObject& go = MakeViewObject(false);
    // The wrapper is taken while the view is alive, because it is used again below after the
    // native view is gone.
    MonoObject* view = NativeObjectToManaged(m_View);
    EXPECT_EQ(Call("Views", {view}), "5\nFalse\nTrue\nAllocatedID: 77\nUnreliable\nTrue");
    EXPECT_TRUE(m_Log.Contains("Groups must be between 0 and 31."));
    EXPECT_TRUE(m_Log.Contains("Player index 7 not found when setting scope in network view"));
    EXPECT_TRUE(m_Log.Contains("View ID AllocatedID: 999 not found during lookup. Strange behaviour may occur"));
    // The refused group has left the accepted value of 5 in place, and the ID the script sees as
    // 77 is the one the native view holds.
    EXPECT_EQ(m_View->GetGroup(), 5);
    EXPECT_EQ(m_View->GetViewID(), NetworkViewID::Allocated(77));
    EXPECT_EQ(m_View->GetObserved(), go.QueryComponent<Transform>());

    // Once the view is gone, its wrapper raises with an empty message.
    DestroyObjectImmediateChecked(&go);
    // The object is already destroyed, so it must leave the list before TearDown walks it.
    m_GameObjects.clear();
    EXPECT_EQ(Call("DestroyedView", {view}),
              "NullReferenceException ''\nNullReferenceException ''\nNullReferenceException ''");
}

// A stream constructed by a script has no native packer behind it, so each of the eleven uses has
// to raise instead of reaching for one.
TEST_F(NetworkApiTest, AStreamAScriptMadeHasNoPackerAndEveryMemberRaises)
{
    // Builds eleven equal lines joined by ten newlines: the separator goes before every line but
    // the first, matching text without a trailing newline.
    std::string expected;
    for (int i = 0; i < 11; ++i)
        expected += std::string(i ? "\n" : "") + "NullReferenceException ''";
    EXPECT_EQ(Call("ScriptMadeStream"), expected);
}

// Follows one script state through a plain write, a plain read into zeroed fields, and delta
// writes against a stored record, counting bits at each step so that a change in the format shows
// up even when the values survive.
TEST_F(NetworkApiTest, AScriptsStateTravelsBothWaysAndDeltaModeSendsOnlyWhatChanged)
{
    MakeViewObject(true);
    float value = 1.0f;
    Vector3f position(1.5f, -2.0f, 3.25f);
    int count = 42;
    SetField("value", &value);
    SetField("position", &position);
    SetField("count", &count);

    // Plain: 32 bits for the float, 96 for the vector, 32 for the int.
    BitStream plain;
    NetworkMessageInfo info;
    {
        // A null old record of length 0 and no new record select the plain form, where values are
        // sent in full. The last argument is the direction: false writes, true reads.
        DeltaStatePacker packer(plain, nullptr, 0, nullptr, false);
        ASSERT_TRUE(SerializeScriptState(*m_State, packer, info));
        EXPECT_TRUE(packer.IsWritten());
    }
    EXPECT_EQ(plain.GetNumberOfBitsUsed(), 160u);
    // The fields are overwritten with zeros, so the values checked after the read can only have
    // come from the stream.
    float zero = 0;
    Vector3f origin(0, 0, 0);
    int none = 0;
    SetField("value", &zero);
    SetField("position", &origin);
    SetField("count", &none);
    {
        DeltaStatePacker reader(plain, nullptr, 0, nullptr, true);
        ASSERT_TRUE(SerializeScriptState(*m_State, reader, info));
        EXPECT_TRUE(reader.IsReadOk());
    }
    // Exact comparison is right here: the plain form carries all 32 bits of each float, so nothing
    // is rounded on the way.
    EXPECT_EQ(GetField<float>("value"), 1.0f);
    EXPECT_EQ(GetField<Vector3f>("position"), position);
    EXPECT_EQ(GetField<int>("count"), 42);

    // Delta against a record of 1.0 and the same vector and int.
    std::vector<uint8_t> record;
    {
        // The bits written to this stream are not used; the pass exists to fill record with the
        // state that later packers compare against.
        BitStream first;
        DeltaStatePacker packer(first, nullptr, 0, &record, false);
        SerializeScriptState(*m_State, packer, info);
        // The packer reports how much of the record it really filled. Trimming to that length
        // matters because record.size() is passed on below as the length of the old state.
        record.resize(size_t(packer.GetNewStateLength()));
    }
    // One new value for the script's float and the number of bits the delta message should then
    // take.
    struct Case
    {
        float value;
        size_t bits;
    };
    // Unchanged: the change bit of each of the five values; 1.1: one change bit and 32 more.
    const Case cases[] = {{1.000001f, 5}, {1.1f, 5 + 32}};
    // Both cases compare with the same record of 1.0, since next is thrown away each time.
    // 1.000001 is close enough to count as unchanged and costs 5 bits; 1.1 costs 5 + 32 = 37. The
    // five change bits belong to the float, the three vector components and the int.
    for (const Case& c : cases)
    {
        float v = c.value;
        SetField("value", &v);
        BitStream delta;
        std::vector<uint8_t> next;
        DeltaStatePacker packer(delta, record.data(), int(record.size()), &next, false);
        SerializeScriptState(*m_State, packer, info);
        EXPECT_EQ(delta.GetNumberOfBitsUsed(), c.bits) << c.value;
        // Change bits alone do not count as written state, so IsWritten tells whether a delta
        // message holds any new value: false at 5 bits, true at 37.
        EXPECT_EQ(packer.IsWritten(), c.bits > 5) << c.value;
    }

    // Serializeb writes one bit and leaves the variable 0 or 1.
    int flag = 7;
    // With flag at zero the script sent 160 bits. A nonzero flag makes it serialize this value as
    // well, which adds a single bit and gives 161.
    SetField("flag", &flag);
    BitStream withBit;
    DeltaStatePacker packer(withBit, nullptr, 0, nullptr, false);
    SerializeScriptState(*m_State, packer, info);
    EXPECT_EQ(withBit.GetNumberOfBitsUsed(), 161u);
    MonoClassField* normalised = mono_class_get_field_from_name(ScriptAssemblyClass(kNamespace, "Api"), "Normalised");
    // Starts at 0, so the expected 1 can't be a leftover of the initial value. The field is
    // static, hence the read through the class's vtable in the current domain rather than through
    // an instance.
    int result = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), ScriptAssemblyClass(kNamespace, "Api")), normalised,
                                &result);
    EXPECT_EQ(result, 1);
}

// Packs a message while the object is active, then uses that same message to show that an inactive
// object refuses it and that a reactivated one accepts it.
TEST_F(NetworkApiTest, AScriptOnAnInactiveGameObjectNeitherPacksNorTakesItsState)
{
    GameObject& go = MakeViewObject(true);
    float value = 2.5f;
    int count = 9;
    SetField("value", &value);
    SetField("count", &count);
    NetworkMessageInfo info;
    BitStream written;
    {
        DeltaStatePacker packer(written, nullptr, 0, nullptr, false);
        ASSERT_TRUE(SerializeScriptState(*m_State, packer, info));
    }
    // The baseline: the same script does send its 160 bits when active, so the zero bits further
    // down are due to deactivation alone.
    ASSERT_EQ(written.GetNumberOfBitsUsed(), 160u);

    go.Deactivate(0);
    ASSERT_FALSE(go.IsActive());
    // Sending: no bit, nothing written, and the view's state message carries no state.
    BitStream silent;
    {
        DeltaStatePacker packer(silent, nullptr, 0, nullptr, false);
        EXPECT_FALSE(SerializeScriptState(*m_State, packer, info));
        EXPECT_FALSE(packer.IsWritten());
    }
    EXPECT_EQ(silent.GetNumberOfBitsUsed(), 0u);
    std::vector<uint8_t> record;
    BitStream message;
    // The view's own packing path has to agree with the direct call, and report that there is
    // nothing to send.
    EXPECT_FALSE(m_View->PackState(message, nullptr, 0, &record, kMsgStateInitial));
    // Receiving: the message is left unread and the fields keep their values.
    float zero = 0;
    int none = 0;
    // Zeroed on purpose: had the inactive script taken the message, the fields would show 2.5 and
    // 9 again.
    SetField("value", &zero);
    SetField("count", &none);
    {
        DeltaStatePacker reader(written, nullptr, 0, nullptr, true);
        EXPECT_FALSE(SerializeScriptState(*m_State, reader, info));
    }
    // A read offset of 0 means that the refused call consumed nothing, which is what allows the
    // same stream to be read again after reactivation.
    EXPECT_EQ(written.GetReadOffset(), 0u);
    EXPECT_EQ(GetField<float>("value"), 0.0f);
    EXPECT_EQ(GetField<int>("count"), 0);

    // Active again, it takes the same message.
    go.Activate();
    {
        DeltaStatePacker reader(written, nullptr, 0, nullptr, true);
        EXPECT_TRUE(SerializeScriptState(*m_State, reader, info));
    }
    EXPECT_EQ(GetField<float>("value"), 2.5f);
    EXPECT_EQ(GetField<int>("count"), 9);
}

// Sends 96 floats interleaved with an int and a bool and reads the stream back value by value. A
// float that left too late or out of turn would shift everything after it, so the order is checked
// along with the values.
TEST_F(NetworkApiTest, FloatsHeldBackByTheStreamLeaveInTheScriptsOrderPastItsSizeAndBeforeAThrow)
{
    MakeViewObject(true, "ManyValues");
    // The script's values in order: 0.25, 77, thirty points (i, -i, i / 2), true, the turn, -8.5.
    auto expectValues = [](BitStream& stream, bool withLast) {
        // A failed ASSERT inside this lambda returns from the lambda only; the test itself goes
        // on, with the failure recorded.
        float f = 0;
        int32_t i = 0;
        bool b = false;
        ASSERT_TRUE(stream.Read(f));
        EXPECT_EQ(f, 0.25f);
        ASSERT_TRUE(stream.Read(i));
        EXPECT_EQ(i, 77);
        for (int point = 0; point < 30; ++point)
        {
            // For point 3 the script sends 3, -3 and 1.5. Distinct values for each point make a
            // swapped or missing float visible.
            const float expected[3] = {float(point), -float(point), 0.5f * float(point)};
            for (float component : expected)
            {
                ASSERT_TRUE(stream.Read(f));
                EXPECT_EQ(f, component) << point;
            }
        }
        // The bool sits between two runs of floats, so floats held back before it must already
        // have been written when it goes out.
        ASSERT_TRUE(stream.Read(b));
        EXPECT_TRUE(b);
        for (float component : {0.5f, -0.5f, 0.5f, 0.5f})
        {
            ASSERT_TRUE(stream.Read(f));
            EXPECT_EQ(f, component);
        }
        if (withLast)
        {
            ASSERT_TRUE(stream.Read(f));
            EXPECT_EQ(f, -8.5f);
        }
        // Nothing may follow the expected values; an item written twice at the end would show
        // here.
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    };
    NetworkMessageInfo info;
    // 32 + 32 + 90 x 32 + 1 + 4 x 32 + 32 bits.
    BitStream plain;
    {
        DeltaStatePacker packer(plain, nullptr, 0, nullptr, false);
        EXPECT_TRUE(SerializeScriptState(*m_State, packer, info));
    }
    EXPECT_EQ(plain.GetNumberOfBitsUsed(), 3105u);
    expectValues(plain, true);

    // Delta mode against the record of the same values: a change bit each, the bool itself.
    std::vector<uint8_t> record;
    {
        BitStream first;
        DeltaStatePacker packer(first, nullptr, 0, &record, false);
        SerializeScriptState(*m_State, packer, info);
        record.resize(size_t(packer.GetNewStateLength()));
    }
    // The record is counted in bytes, with the bool taking a whole one: 4 + 4 + 360 + 1 + 16 + 4 =
    // 389.
    EXPECT_EQ(record.size(), 4u + 4 + 90 * 4 + 1 + 4 * 4 + 4);
    {
        BitStream again;
        std::vector<uint8_t> next;
        DeltaStatePacker packer(again, record.data(), int(record.size()), &next, false);
        SerializeScriptState(*m_State, packer, info);
        // Nothing changed, so the sum is 98 bits: one for each of the 97 numbers and one for the
        // bool, which costs as much to send as to mark.
        EXPECT_EQ(again.GetNumberOfBitsUsed(), 1u + 1 + 90 + 1 + 4 + 1);
        EXPECT_FALSE(packer.IsWritten());
    }

    // A throw logs the exception and leaves what was serialized before it.
    bool throws = true;
    SetField("throwBeforeLast", &throws);
    BitStream cut;
    {
        DeltaStatePacker packer(cut, nullptr, 0, nullptr, false);
        // A throw makes the call report failure although the stream already holds data, so the
        // result can't be used to tell whether anything was written.
        EXPECT_FALSE(SerializeScriptState(*m_State, packer, info));
    }
    EXPECT_TRUE(m_Log.Contains("before the last value"));
    // Only the last float is missing: 3105 - 32 = 3073 bits. Floats still held back at the moment
    // of the throw have to be written out too, or more would be lost.
    EXPECT_EQ(cut.GetNumberOfBitsUsed(), 3105u - 32);
    expectValues(cut, false);

    // The stream the script kept serializes nothing once the call is over.
    EXPECT_EQ(Call("KeptStream"),
              "NullReferenceException ''\nNullReferenceException ''\nNullReferenceException ''");
}

// After the destroy, the ping must still answer without raising: it reads as not done, with a time
// of -1.
TEST_F(NetworkApiTest, APingAfterDestroyPingIsNotDone)
{
    EXPECT_EQ(Call("Pings"), "127.0.0.1\nFalse\n-1");
}

TEST_F(NetworkApiTest, ANullPrefabRaisesAnUnparsableGuidIsRefusedAndNoAddressGivesMinusFour)
{
    // The three lines are three independent failures: the null prefab raises, while the bad GUID
    // and the empty address list come back as the codes -3 and -4.
    EXPECT_EQ(Call("BadInput"), "NullReferenceException ''\n-3\n-4");
    EXPECT_TRUE(m_Log.Contains("The GUID 'not a guid' is not a GUID"));
    // The newline belongs to the logged message and is part of what is matched.
    EXPECT_TRUE(m_Log.Contains("Empty host IP list given in Connect\n"));
    // A refused connection attempt must not leave NAT use switched on.
    EXPECT_FALSE(m_Manager->GetUseNat());
}

TEST_F(NetworkApiTest, OnlyTheFacilitatorAddressCarriesItsPort)
{
    EXPECT_EQ(Call("Addresses"), "127.0.0.1:50005\n127.0.0.1 4000\n127.0.0.1 4100\n127.0.0.1 23470");
    // The script sees the tester's address and port as two values; natively they are a single
    // address that keeps its port.
    EXPECT_EQ(m_Manager->GetConnectionTesterAddress(false).ToString(), "127.0.0.1:4100");
}

TEST_F(NetworkApiTest, ServerCasesRemoveByWrappedGroupIgnoreGroupsPastThirtyOneAndDestroyOnlyWithAView)
{
    // Kept without a NetworkView so that the script's Destroy call has an object to refuse.
    GameObject* withoutView = CreateGameObject("plain", "Transform", nullptr);
    m_GameObjects.push_back(withoutView);
    // The server's buffer: player 1's calls in groups 1 and 2, player 2's in group 1.
    BitStream stream;
    stream.Write(int32_t(5));
    // The server has to be running before calls are buffered and the script runs; a result of 0
    // means it started.
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    // After the name come the sending player, the view, the group and the arguments, as the sender
    // and group checks below confirm.
    m_Manager->BufferRPC("Hit", 1, NetworkViewID::Allocated(3), 1, stream);
    m_Manager->BufferRPC("Hit", 1, NetworkViewID::Allocated(3), 2, stream);
    m_Manager->BufferRPC("Hit", 2, NetworkViewID::Allocated(4), 1, stream);
    const std::string lines = Call("ServerCases", {NativeObjectToManaged(withoutView)});
    EXPECT_EQ(lines, "True False Server 0 0\n-1 -1\n8 20 150 AllocatedID: 1");
    // RemoveRPCs(player 1, 33) takes group 1 of player 1 only; SetSendingEnabled(33) changes nothing.
    ASSERT_EQ(m_Manager->GetBufferedRPCs().size(), 2u);
    // Group 33 wraps to 33 - 32 = 1 for removal, so player 1's group 1 call is gone. Player 1's
    // group 2 call and player 2's group 1 call remain, in their original order.
    EXPECT_EQ(m_Manager->GetBufferedRPCs()[0].group, 2);
    EXPECT_EQ(m_Manager->GetBufferedRPCs()[1].sender, 2);
    // Here 33 is ignored rather than wrapped: wrapping would have cleared bit 1 and left
    // 0xFFFFFFFD.
    EXPECT_EQ(m_Manager->GetGlobalSendingGroups(), 0xFFFFFFFFu);
    // Destroy of null did nothing; of an object without a view it logged and left it.
    EXPECT_EQ(m_Log.CountContaining("no network view is attached"), 1u);
    EXPECT_TRUE(withoutView->IsActive());
    // Stops the server this test started before TearDown destroys the manager.
    m_Manager->Disconnect(0, true);
}

TEST_F(NetworkApiTest, AHostWithNatButNoGuidIsReachedByItsAddresses)
{
    EXPECT_EQ(Call("HostCases"), "0 False Disconnected");
    EXPECT_FALSE(m_Manager->GetUseNat());
    // The script still reads Disconnected, yet the peer is running, which shows that the attempt
    // really began by address.
    EXPECT_TRUE(m_Manager->GetPeer().IsActive());
    m_Manager->Disconnect(0, true);
}

// Polls twice in each script call, since reading the host list must not use it up.
TEST_F(NetworkApiTest, PollHostListIsEmptyBeforeAReplyAndTheSameRecordsTwiceAfterOne)
{
    EXPECT_EQ(Call("PollTwice"), "0 0\n");
    // A master server's reply of one host, as the master server sends it.
    SystemAddress master;
    master.SetFromString("127.0.0.1:23466");
    // The packet below carries this same address as its sender, so the reply comes from the
    // configured master server.
    m_Master->SetMasterServerAddress(master);
    DataTable table;
    const char* columns[] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                             "IP address", "Port", "Comment", "GUID"};
    const DataTable::ColumnType types[] = {DataTable::kNumeric, DataTable::kString, DataTable::kNumeric,
                                           DataTable::kNumeric, DataTable::kNumeric, DataTable::kBinary,
                                           DataTable::kNumeric, DataTable::kString, DataTable::kString};
    // Columns are added in the order of the arrays, and the cells below are filled by the same
    // index, so names, types and cells have to stay aligned.
    for (int i = 0; i < 9; ++i)
        table.AddColumn(columns[i], types[i]);
    DataTable::Row& row = table.AddRow(1);
    row.cells[0] = DataTable::Cell::Number(1);
    row.cells[1] = DataTable::Cell::Text("arena");
    row.cells[2] = DataTable::Cell::Number(2);
    row.cells[3] = DataTable::Cell::Number(8);
    row.cells[4] = DataTable::Cell::Number(1);
    // A fixed block of 16 bytes: the eight characters of the address followed by eight zeros. The
    // explicit length is needed because the text alone would end at the first zero.
    row.cells[5] = DataTable::Cell::Bytes("10.0.0.1\0\0\0\0\0\0\0\0", 16);
    row.cells[6] = DataTable::Cell::Number(4000);
    row.cells[7] = DataTable::Cell::Text("hi");
    row.cells[8] = DataTable::Cell::Text("42");
    BitStream reply;
    // The message identifier is the first byte and the serialized table follows it.
    reply.Write(uint8_t(kMsgDatabaseQueryReply));
    table.Serialize(reply);
    // The packet only points at these bytes, so the vector has to outlive ProcessPacket.
    std::vector<unsigned char> bytes(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed());
    Packet packet;
    packet.systemAddress = master;
    packet.data = bytes.data();
    packet.length = uint32_t(bytes.size());
    packet.bitSize = packet.length * 8;
    m_Master->ProcessPacket(packet);
    // Both polls see the one host. The numeric cells 0 and 4, each holding 1, arrive in the script
    // as True.
    EXPECT_EQ(Call("PollTwice"), "1 1\narena 10.0.0.1:4000 42 True True hi | arena 10.0.0.1 42\n");
}

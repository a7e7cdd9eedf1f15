/*
 * Checks how engine messages are numbered, which handler each class ends up with, and what arrives
 * when a game object sends one. Tests register callbacks for class IDs, build the handler table,
 * send through a game object or to one component, and compare the calls noted in a shared list
 * with the expected sequence. The order matters: a registration takes effect when the table is
 * built after it, and a build uses up what was registered. The last test covers a message that
 * belongs to the separate notification numbering and has to stay out of this path.
 */
#include "GameObjectTestUtility.h"
#include "Common/LogCapture.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>
#include <set>

namespace
{
// One handler call as it was seen. The payload is copied, so it can be examined after the send has
// returned.
struct Delivery
{
    std::string handler;
    Object* receiver;
    std::string message;
    // Carries the type tag along with the value, so tests can check both what was sent and how it
    // was labelled.
    MessageData data;
};
// Shared by all the recording handlers, in call order. SetUp empties it, and tests with several
// phases clear it between them.
std::vector<Delivery> gDeliveries;

// Handlers that record who was called, told apart by N.
const char* const kHandlerNames[] = {"Collider", "MeshCollider", "Renderer", "MeshRenderer", "Recording", "Script"};
// Handlers are plain function pointers with no room for context, so each N produces a separate
// function that knows its own label. N indexes kHandlerNames and must stay within 0 to 5.
template<int N>
void Record(Object* receiver, int index, MessageData& data)
{
    // The name is looked up from the index that was delivered, so a message arriving under a wrong
    // index shows up as a wrong name.
    gDeliveries.push_back({kHandlerNames[N], receiver, GetMessageHandler().GetMessageName(index), data});
}

// Flattens the deliveries to "handler message" strings in call order, so that one comparison
// covers count, order and handler. Record<1> called for OnLayersChanged would give "MeshCollider
// OnLayersChanged".
std::vector<std::string> Handlers()
{
    std::vector<std::string> names;
    for (const Delivery& delivery : gDeliveries)
        names.push_back(delivery.handler + " " + delivery.message);
    return names;
}

class MessageTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Cleared after the base set-up, so neither an earlier test nor the set-up itself can
        // leave entries that a test would count.
        gDeliveries.clear();
    }
};
}

TEST(MessageData, CarriesPointersWhole)
{
    // A narrower field would cut pointers, and this stops the build instead of failing at run
    // time.
    static_assert(sizeof(MessageData::data) == sizeof(void*), "the data field holds a pointer");
    // Both 32-bit halves are non-zero and differ. If the value passed through an int, only
    // 0x78abcdef would survive and the comparison would fail.
    void* high = reinterpret_cast<void*>(uintptr_t(0x7f12345678abcdefull));
    MessageData pointer = MessageData::Pointer(high, ClassID(Component));
    EXPECT_EQ(pointer.type, ClassID(Component));
    EXPECT_EQ(pointer.GetData<void*>(), high);
    // A negative value shows that the sign survives the trip through the pointer-sized field.
    EXPECT_EQ(MessageData::Int(-7).GetData<int>(), -7);
    EXPECT_EQ(MessageData::Int(-7).type, kMessageDataInt);
    EXPECT_TRUE(MessageData::Bool(true).GetData<bool>());
    EXPECT_EQ(MessageData::Float(-0.25f).GetData<float>(), -0.25f);
    // The float is stored as its IEEE 754 bits, not converted to the integer 1. 1.0f has the bits
    // 0x3f800000, and the rest of the field has to be zero.
    EXPECT_EQ(MessageData::Float(1.0f).data, intptr_t(0x3f800000));
}

// Compares each built-in message with a fixed table. Indices follow plain character order:
// "ForceRecreateCollider" is 0 because F sorts before O, and "OnDidModifyMesh" (12) precedes
// "OnDidModifyMeshBounds" (13) because a prefix sorts first.
TEST_F(MessageTest, BuiltInMessagesAreNumberedInByteWiseNameOrder)
{
    struct Row
    {
        const MessageIdentifier* identifier;
        const char* name;
        // 0 for a message without a parameter. Otherwise it is a class ID, or one of the values
        // from 100000 up that tag plain data such as ints, bools and floats.
        int parameterClassID;
        const char* scriptParameter;
        // Bits that can be combined, as in 5 = 4 + 1. The single row with 2 is the one that the
        // handler leaves unnumbered.
        int options;
        // Position among the sorted names, or -1 for a message that the handler does not number.
        int index;
    };
    // Rows are matched to the registry by position, so their order is part of the test. A new
    // message needs a row at its registry position, and the indices of all names sorting after it
    // go up by one.
    const Row table[] = {
        {&kTriggerEnter, "OnTriggerEnter", 56, nullptr, 1, 33},
        {&kTriggerExit, "OnTriggerExit", 56, nullptr, 1, 34},
        {&kTriggerStay, "OnTriggerStay", 56, nullptr, 1, 35},
        {&kCollisionEnter, "OnCollisionEnter", 100004, nullptr, 1, 6},
        {&kCollisionExit, "OnCollisionExit", 100004, nullptr, 1, 7},
        {&kCollisionStay, "OnCollisionStay", 100004, nullptr, 1, 8},
        {&kJointBreak, "OnJointBreak", 100002, nullptr, 1, 20},
        {&kTransformChanged, "OnTransformChanged", 100000, nullptr, 0, 32},
        {&kParticleCollision, "OnParticleCollision", 1, nullptr, 1, 24},
        {&kDidModifyMeshValidity, "OnDidModifyMeshValidity", 0, nullptr, 0, 15},
        {&kDidModifyMeshDelete, "OnDidModifyMeshDelete", 0, nullptr, 0, 14},
        {&kDidModifyMeshBounds, "OnDidModifyMeshBounds", 0, nullptr, 0, 13},
        {&kDidModifyMesh, "OnDidModifyMesh", 0, nullptr, 0, 12},
        {&kLayersChanged, "OnLayersChanged", 0, nullptr, 0, 21},
        {&kDestroyedComponent, "OnDestroyedComponent", 0, nullptr, 2, -1},
        {&kDidAddComponent, "OnDidAddComponent", 2, nullptr, 0, 11},
        {&kBecameVisible, "OnBecameVisible", 0, nullptr, 1, 5},
        {&kBecameInvisible, "OnBecameInvisible", 0, nullptr, 1, 4},
        {&kWillRenderObject, "OnWillRenderObject", 0, nullptr, 5, 36},
        {&kPreCull, "OnPreCull", 0, nullptr, 5, 28},
        {&kPostRender, "OnPostRender", 0, nullptr, 5, 27},
        {&kPreRender, "OnPreRender", 0, nullptr, 5, 29},
        {&kControllerColliderHit, "OnControllerColliderHit", 100003, nullptr, 1, 10},
        {&kForceRecreateCollider, "ForceRecreateCollider", 0, nullptr, 0, 0},
        {&kShiftLightmapIndex, "ShiftLightmapIndex", 100000, nullptr, 1, 38},
        {&kServerInitialized, "OnServerInitialized", 100000, "NetworkPlayer", 1, 30},
        {&kPlayerConnected, "OnPlayerConnected", 100000, "NetworkPlayer", 1, 25},
        {&kConnectedToServer, "OnConnectedToServer", 0, nullptr, 1, 9},
        {&kPlayerDisconnected, "OnPlayerDisconnected", 100000, "NetworkPlayer", 1, 26},
        {&kDisconnectedFromServer, "OnDisconnectedFromServer", 100000, "NetworkDisconnection", 1, 17},
        {&kFailedToConnect, "OnFailedToConnect", 100000, "NetworkConnectionError", 1, 18},
        {&kFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", 100000, "NetworkConnectionError", 1, 19},
        {&kDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 100000, "NetworkDisconnection", 1, 16},
        {&kMasterServerEvent, "OnMasterServerEvent", 100000, "MasterServerEvent", 1, 23},
        {&kLevelWasLoaded, "OnLevelWasLoaded", 100000, nullptr, 1, 22},
        {&kApplicationPause, "OnApplicationPause", 100001, nullptr, 1, 2},
        {&kApplicationFocus, "OnApplicationFocus", 100001, nullptr, 1, 1},
        {&kApplicationQuit, "OnApplicationQuit", 0, nullptr, 1, 3},
        {&kTerrainChanged, "OnTerrainChanged", 100000, "TerrainChangedFlags", 1, 31},
        {&kSetLightmapIndex, "SetLightmapIndex", 100000, nullptr, 1, 37},
    };

    // The registry holds them in this order.
    std::vector<const MessageIdentifier*> registered;
    for (MessageIdentifier::RegisteredMessages::Node& node : MessageIdentifier::GetRegisteredMessages())
        registered.push_back(node.GetData());
    // Fatal on a mismatch, because the loop below indexes the registered list with the table's row
    // numbers.
    ASSERT_EQ(registered.size(), std::size(table));

    const MessageHandler& handler = GetMessageHandler();
    // One less than the 40 rows, since OnDestroyedComponent gets no index here.
    EXPECT_EQ(handler.GetMessageCount(), 39);
    for (size_t i = 0; i < std::size(table); ++i)
    {
        const Row& row = table[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(registered[i], row.identifier);
        EXPECT_STREQ(row.identifier->messageName, row.name);
        EXPECT_EQ(row.identifier->parameterClassID, row.parameterClassID);
        EXPECT_EQ(row.identifier->options, row.options);
        if (row.scriptParameter == nullptr)
            EXPECT_EQ(row.identifier->scriptParameterName, nullptr);
        else
            EXPECT_STREQ(row.identifier->scriptParameterName, row.scriptParameter);
        EXPECT_EQ(handler.MessageNameToIndex(row.name), row.index);
        // The identifier's own messageID is not compared for this row: a notification manager may
        // have numbered it separately, as the last test in this file shows.
        if (row.index < 0)
            continue;
        EXPECT_EQ(row.identifier->messageID, row.index);
        // Closes the circle: the name gave the index above, and the index has to give the same
        // name back.
        EXPECT_STREQ(handler.GetMessageName(row.index), row.name);
        EXPECT_EQ(handler.GetMessageParameterClassID(row.index), row.parameterClassID);
        EXPECT_EQ(handler.GetMessageIdentifier(row.index).messageID, row.index);
    }
    // Valid indices run from 0 to 38, so 39 is the first one past the end. It yields an empty
    // string, and -1 yields an identifier whose messageID is -1.
    EXPECT_STREQ(handler.GetMessageName(39), "");
    EXPECT_EQ(handler.GetMessageIdentifier(-1).messageID, -1);
}

TEST_F(MessageTest, ConflictingDefinitionsAreLoggedAndTheFirstStays)
{
    LogCapture log;
    {
        // Constructing an identifier registers it, and it stays registered until the closing
        // brace. This one reuses a built-in name with a float parameter where the built-in has an
        // int.
        MessageIdentifier otherParameter("OnTransformChanged", kMessageDataFloat);
        MessageIdentifier otherOptions("OnLayersChanged", 0, kSendToScripts);
        // Parameter ID and options agree with the built-in. The script type name alone differs,
        // which is enough to be reported as a conflicting parameter.
        MessageIdentifier otherScriptType("OnPlayerConnected", kMessageDataInt, kSendToScripts, "NetworkView");
        // Agrees with the built-in in everything, so it must add no log entry.
        MessageIdentifier same("OnApplicationQuit", 0, kSendToScripts);

        MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);
        // 44 identifiers are registered at this point. Four repeat a name and one is the
        // notification message, which leaves 39.
        EXPECT_EQ(sorted.size(), 39u);
        EXPECT_EQ(sorted["OnTransformChanged"], &kTransformChanged);
        EXPECT_EQ(sorted["OnLayersChanged"], &kLayersChanged);

        const std::string definitions = ". The parameter of one message has to be the same across all definitions of "
                                        "that message.";
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        // The whole log is compared, so an unexpected entry fails too. Entries come in the order
        // in which the definitions were made, not in name order.
        EXPECT_EQ(messages, (std::vector<std::string>{
                                "There are conflicting definitions of the message: OnTransformChanged" + definitions,
                                "There are conflicting options of the message: OnLayersChanged",
                                "There are conflicting definitions of the message: OnPlayerConnected" + definitions,
                            }));

        // A second definition of a name is numbered with the first.
        GameObject::InitializeMessageIdentifiers();
        // Numbers go by name, so identifiers that share a name share an index even when their
        // definitions conflict.
        EXPECT_EQ(same.messageID, kApplicationQuit.messageID);
        EXPECT_EQ(otherParameter.messageID, 32);
    }
    // Gone with their scope: the registry holds the built-ins alone again.
    EXPECT_EQ(MessageIdentifier::GetRegisteredMessages().size(), 40);
}

// Builds the table twice: first to see base handlers reach derived classes, then to see a derived
// class replace one of them.
TEST_F(MessageTest, HandlersAreInheritedAlongTheClassTreeAndTheClassesOwnWins)
{
    RegisterMessageHandler(ClassID(Collider), kLayersChanged, &Record<0>, 0);
    RegisterMessageHandler(ClassID(Collider), kForceRecreateCollider, &Record<0>, 0);
    RegisterMessageHandler(ClassID(Collider), kTransformChanged, &Record<0>, kMessageDataInt);
    RegisterMessageHandler(ClassID(MeshCollider), kDidModifyMeshDelete, &Record<1>, 0);
    // The registrations above take effect here. The lookups and sends below read the finished
    // table.
    GameObject::BuildMessageHandlerTable();

    const MessageHandler& handler = GetMessageHandler();
    const MessageIdentifier* colliderMessages[] = {&kLayersChanged, &kForceRecreateCollider, &kTransformChanged};
    for (const MessageIdentifier* message : colliderMessages)
    {
        EXPECT_TRUE(handler.HasMessageCallback(ClassID(MeshCollider), message->messageID)) << message->messageName;
        EXPECT_TRUE(handler.HasMessageCallback(ClassID(BoxCollider), message->messageID)) << message->messageName;
        EXPECT_TRUE(handler.HasMessageCallback(ClassID(Collider), message->messageID)) << message->messageName;
    }
    EXPECT_TRUE(handler.HasMessageCallback(ClassID(MeshCollider), kDidModifyMeshDelete.messageID));
    // Inheritance runs downwards only: BoxCollider shares the Collider base with MeshCollider but
    // gets nothing that was registered for MeshCollider.
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(BoxCollider), kDidModifyMeshDelete.messageID));
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(MeshFilter), kLayersChanged.messageID));

    GameObject* go = MakeGameObject("go");
    // The order in which components are added is the order in which they receive, so the expected
    // lists below depend on these three lines.
    MeshCollider* mesh = AddNew<MeshCollider>(*go);
    MeshFilter* filter = AddNew<MeshFilter>(*go);
    BoxCollider* box = AddNew<BoxCollider>(*go);
    go->SendMessage(kLayersChanged);
    go->SendMessage(kDidModifyMeshDelete);
    go->SendMessage(kTransformChanged, MessageData::Int(11));
    // Each Collider message arrives twice, at the mesh collider and then at the box collider. The
    // filter between them has no handler and is passed over.
    EXPECT_EQ(Handlers(), (std::vector<std::string>{
                              "Collider OnLayersChanged", "Collider OnLayersChanged", "MeshCollider OnDidModifyMeshDelete",
                              "Collider OnTransformChanged", "Collider OnTransformChanged"}));
    EXPECT_EQ(gDeliveries[0].receiver, mesh);
    EXPECT_EQ(gDeliveries[1].receiver, box);
    // Entry 3 is the first OnTransformChanged, after two OnLayersChanged and one
    // OnDidModifyMeshDelete.
    EXPECT_EQ(gDeliveries[3].data.type, kMessageDataInt);
    EXPECT_EQ(gDeliveries[3].data.GetData<int>(), 11);

    // A class's own registration wins over its base's. (Building hands the tables over:
    // a new build starts from what is registered afterwards.)
    gDeliveries.clear();
    // Registered before the base's handler on purpose for the check: the derived class has to win
    // by its place in the class tree, not by coming last.
    RegisterMessageHandler(ClassID(MeshCollider), kTransformChanged, &Record<1>, kMessageDataInt);
    RegisterMessageHandler(ClassID(Collider), kTransformChanged, &Record<0>, kMessageDataInt);
    // Registered again because the first build consumed the earlier registration, and the
    // single-component sends below need it.
    RegisterMessageHandler(ClassID(Collider), kForceRecreateCollider, &Record<0>, 0);
    GameObject::BuildMessageHandlerTable();
    go->SendMessage(kTransformChanged, MessageData::Int(1));
    // One call per collider: the class's own handler replaces the inherited one and does not run
    // in addition to it.
    EXPECT_EQ(Handlers(),
              (std::vector<std::string>{"MeshCollider OnTransformChanged", "Collider OnTransformChanged"}));

    // One component alone.
    gDeliveries.clear();
    MessageData data;
    SendMessageToComponent(*box, kForceRecreateCollider, data);
    // MeshFilter has no handler for this message, so the call does nothing and a single delivery
    // is expected.
    SendMessageToComponent(*filter, kForceRecreateCollider, data);
    EXPECT_EQ(Handlers(), (std::vector<std::string>{"Collider ForceRecreateCollider"}));
    EXPECT_EQ(gDeliveries[0].receiver, box);
}

TEST_F(MessageTest, ADeclaredParameterOtherThanTheMessagesIsRefused)
{
    // Declares 0, no parameter, for a message that carries an int. That is accepted, so the one
    // log entry expected below is about MeshRenderer.
    RegisterMessageHandler(ClassID(Renderer), kTransformChanged, &Record<2>, 0);
    RegisterMessageHandler(ClassID(MeshRenderer), kTransformChanged, &Record<3>, kMessageDataFloat);
    LogCapture log;
    GameObject::BuildMessageHandlerTable();
    // Fatal on a mismatch, because the next check reads the first entry.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The message: OnTransformChanged in the class with classID: 23 uses a parameter "
                                        "type that is different from the message's parameter type: 100002 != 100000.");
    // That class never receives it, its base's handler notwithstanding.
    const MessageHandler& handler = GetMessageHandler();
    EXPECT_FALSE(handler.HasMessageCallback(ClassID(MeshRenderer), kTransformChanged.messageID));
    EXPECT_TRUE(handler.HasMessageCallback(ClassID(Renderer), kTransformChanged.messageID));
}

namespace
{
// A stand-in for the script behaviour's all-messages handler: its "script" has the
// methods named in the set, and its enabled flag is the second set.
std::set<std::string> gScriptMethods;
// Holds component addresses, so the test empties it before it ends.
std::set<Object*> gDisabled;

// Receives each script message that is sent and filters it itself, first by method name and then
// by enabled state. Only what passes both is recorded, under the label "Script".
void ScriptHandler(Object* receiver, int index, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    if (gScriptMethods.count(handler.GetMessageName(index)) == 0)
        return;
    // The handler table is kept per class, so the state of a single component has to be checked at
    // this point.
    if (gDisabled.count(receiver) != 0 && !handler.SendsToDisabledScripts(index))
        return;
    Record<5>(receiver, index, data);
}

// Answers whether a message would be handled without delivering it. No payload exists yet, which
// is why the data must have type 0.
bool ScriptWillHandle(Object*, int index, MessageData& data)
{
    EXPECT_EQ(data.type, 0);
    return gScriptMethods.count(GetMessageHandler().GetMessageName(index)) != 0;
}
}

TEST_F(MessageTest, ScriptBehavioursGetEveryScriptMessageAndDisabledOnesSkipTheMarkedOnes)
{
    RegisterAllMessagesHandler(ClassID(MonoBehaviour), &ScriptHandler, &ScriptWillHandle);
    GameObject::BuildMessageHandlerTable();
    gScriptMethods = {"OnCollisionEnter", "OnWillRenderObject"};
    gDisabled.clear();

    const MessageHandler& handler = GetMessageHandler();
    // One registration has to fill exactly the slots of messages flagged for scripts. A slot
    // filled or left empty by mistake fails with the message's name.
    for (int index = 0; index < handler.GetMessageCount(); ++index)
    {
        const bool toScripts = (handler.GetMessageIdentifier(index).options & kSendToScripts) != 0;
        EXPECT_EQ(handler.HasMessageCallback(ClassID(MonoBehaviour), index), toScripts) << handler.GetMessageName(index);
    }

    GameObject* go = MakeGameObject("go");
    MonoBehaviour* script = AddNew<MonoBehaviour>(*go);
    EXPECT_TRUE(go->WillHandleMessage(kCollisionEnter));
    EXPECT_FALSE(go->WillHandleMessage(kTriggerEnter)) << "the script has no such method";
    EXPECT_FALSE(go->WillHandleMessage(kTransformChanged)) << "not a script message";

    // This reaches ScriptHandler but is dropped there, as the method set does not contain the
    // name.
    go->SendMessage(kTriggerEnter);
    go->SendMessage(kCollisionEnter);
    go->SendMessage(kWillRenderObject);
    gDisabled.insert(script);
    go->SendMessage(kCollisionEnter);
    go->SendMessage(kWillRenderObject);
    // Of five sends, three are recorded. After disabling, OnCollisionEnter (options 1) still
    // arrives, while OnWillRenderObject (options 5) is held back.
    EXPECT_EQ(Handlers(), (std::vector<std::string>{"Script OnCollisionEnter", "Script OnWillRenderObject",
                                                    "Script OnCollisionEnter"}));
    gScriptMethods.clear();
    gDisabled.clear();
}

namespace
{
// The component created in the middle of a send. It is also the guard that limits AddOneMore to
// one addition.
RecordingComponent* gAddedDuringSend = nullptr;

void AddOneMore(Object* receiver, int index, MessageData& data)
{
    // Recorded before the addition, so the pause message precedes the add messages it triggers.
    Record<4>(receiver, index, data);
    // The running send also reaches the new component, which has this same handler. Without the
    // check each new component would add another, without end.
    if (gAddedDuringSend == nullptr)
    {
        gAddedDuringSend = static_cast<RecordingComponent*>(Object::CreateByClassID(RecordingComponent::kClassID));
        static_cast<Component*>(receiver)->GetGameObject().AddComponentInternal(gAddedDuringSend);
    }
}
}

TEST_F(MessageTest, ComponentsAddedDuringASendAreReachedAndHearOfTheirOwnAddition)
{
    RegisterMessageHandler(RecordingComponent::kClassID, kDidAddComponent, &Record<4>, ClassID(Component));
    RegisterMessageHandler(RecordingComponent::kClassID, kApplicationPause, &AddOneMore, kMessageDataBool);
    GameObject::BuildMessageHandlerTable();

    GameObject* go = MakeGameObject("go");
    RecordingComponent* first = AddNew<RecordingComponent>(*go);
    // The component is already attached when its own addition is announced, so it hears of itself.
    ASSERT_EQ(gDeliveries.size(), 1u);
    EXPECT_EQ(gDeliveries[0].receiver, first);
    EXPECT_EQ(gDeliveries[0].data.type, ClassID(Component));
    EXPECT_EQ(gDeliveries[0].data.GetData<Component*>(), first);

    AddNew<MeshFilter>(*go);
    // MeshFilter has no handler for the message, so its addition adds one delivery, to the first
    // component.
    EXPECT_EQ(gDeliveries.size(), 2u);
    EXPECT_EQ(gDeliveries[1].receiver, first);

    gDeliveries.clear();
    gAddedDuringSend = nullptr;
    go->SendMessage(kApplicationPause, MessageData::Bool(true));
    ASSERT_NE(gAddedDuringSend, nullptr);
    // The handler created this component outside the fixture's helpers, so it is handed over here
    // for clean-up.
    Own(gAddedDuringSend);
    // The first component gets the pause and adds the second. Both then hear of the addition, and
    // finally the pause that is still under way reaches the second.
    EXPECT_EQ(Handlers(), (std::vector<std::string>{"Recording OnApplicationPause", "Recording OnDidAddComponent",
                                                    "Recording OnDidAddComponent", "Recording OnApplicationPause"}));
    EXPECT_EQ(gDeliveries.back().receiver, gAddedDuringSend);
    EXPECT_TRUE(gDeliveries.back().data.GetData<bool>());
}

TEST_F(MessageTest, NotificationMessagesNeverTravelThroughTheHandlerTables)
{
    // Takes any message without filtering, so a notification that slipped into the table would be
    // recorded.
    RegisterAllMessagesHandler(ClassID(MonoBehaviour), &Record<5>, nullptr);
    {
        LogCapture log;
        RegisterMessageHandler(ClassID(MeshFilter), kDestroyedComponent, &Record<0>, 0);
        EXPECT_EQ(log.Count(), 1u);
    }
    GameObject::BuildMessageHandlerTable();

    // Even once the notification manager has numbered it (0, the index of another
    // message in the handler numbering).
    NotificationManager* notifications = NewObject<NotificationManager>();
    Own(notifications);
    // The checks below depend on this: 0 is a valid index in the handler numbering, that of
    // ForceRecreateCollider, so the message cannot be turned away merely for having index -1.
    ASSERT_EQ(kDestroyedComponent.messageID, 0);
    GameObject* go = MakeGameObject("go");
    MonoBehaviour* script = AddNew<MonoBehaviour>(*go);
    // Adding components sends OnDidAddComponent, but that is not a script message and MeshFilter
    // has no handler for it, so the list stays empty.
    AddNew<MeshFilter>(*go);
    go->SendMessage(kDestroyedComponent);
    EXPECT_FALSE(go->WillHandleMessage(kDestroyedComponent));
    MessageData data;
    // The third way in, after the game object's send and its query: direct delivery to one
    // component.
    SendMessageToComponent(*script, kDestroyedComponent, data);
    EXPECT_TRUE(gDeliveries.empty());
}

// Engine messages to disabled behaviours, script messages through hierarchies, the GUI call
// with its bracket, the image-effect call, and script components removed while being added.
#include "ScriptLayerSupport.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Export/ScriptingObjectHelpers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/ManagedEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// A static method of the script tests; what it throws fails the test with its text.
MonoObject* CallScriptStatic(const char* className, const char* method, int argCount, void** args)
{
    // Unlike InvokeScriptTestStatic, this reports the exception's own text, which is why the
    // hierarchy and adding tests call their managed helpers through it.
    MonoMethod* m = mono_class_get_method_from_name(ScriptTestClass(className), method, argCount);
    EXPECT_NE(m, nullptr) << className << "." << method;
    if (!m)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args, &exception);
    if (exception)
    {
        // Takes an exception thrown by ToString itself, which would otherwise go unhandled. If no
        // text comes back, the failure prints "?".
        MonoObject* inner = nullptr;
        MonoString* text = mono_object_to_string(exception, &inner);
        ADD_FAILURE() << className << "." << method << ": " << (text ? ManagedStringToStdString(text) : "?");
    }
    return result;
}

// Each test gets a fresh delayed call manager and an empty script log, while the script manager
// and the test image are shared. Objects made through the helpers are remembered here and
// destroyed in TearDown, also when an ASSERT ends the test early.
class ScriptMessages : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptTestManager();
        // A fatal failure in SetUp makes googletest skip the test body, so tests can rely on the
        // image being there.
        ASSERT_NE(ScriptTestsImage(), nullptr);
        EnsureMessageHandler();
        CreateBehaviourManagers();
        m_Calls = NewObject<DelayedCallManager>();
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        InvokeScriptTestStatic("LifeLog", "Clear", 0, nullptr);
    }

    void TearDown() override
    {
        // The hooks go first, because destroying behaviours below could otherwise call recorders
        // whose global pointers are already null or point at locals of the finished test.
        SetScriptGUIHooks(ScriptGUIHooks{});
        SetScriptRenderHooks(ScriptRenderHooks{});
        // Looking objects up by ID copes with those a test has already destroyed: the lookup or
        // the cast gives null and the entry is skipped.
        for (int id : m_GameObjects)
            if (GameObject* go = dynamic_cast<GameObject*>(FindLoadedObjectByInstanceID(id)))
                DestroyObjectImmediateChecked(go);
        // Scripts are destroyed after the game objects, whose behaviours were created from them.
        for (auto& entry : m_Scripts)
            DestroySingleObject(entry.second);
        for (int id : m_Objects)
            DestroySingleObject(FindLoadedObjectByInstanceID(id));
        // The slot is emptied before the manager is destroyed, so the table does not keep a
        // dangling pointer.
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = nullptr;
        DestroySingleObject(m_Calls);
        ReleaseScriptTestManager();
    }

    static std::string Log() { return TakeScriptTestLog(); }

    MonoScript* Script(const char* className) { return ScriptTestScript(m_Scripts, className); }

    GameObject* MakeGameObject(const char* name)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        // The ID is stored instead of the pointer, which would dangle if the object went away
        // before TearDown.
        m_GameObjects.push_back(go->GetInstanceID());
        return go;
    }

    MonoBehaviour* Add(GameObject& go, const char* className)
    {
        std::string error;
        Component* component = AddComponent(go, ClassID(MonoBehaviour), Script(className), &error);
        // A failure is recorded but does not stop the test, and null is returned. A test that
        // expects adding to fail calls AddComponent directly.
        EXPECT_NE(component, nullptr) << error;
        return static_cast<MonoBehaviour*>(component);
    }

    static void SetParent(GameObject& child, GameObject& parent)
    {
        child.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    }

    static void SetStaticBool(const char* className, const char* field, bool value)
    {
        // The setter copies from an address with the field's size, so the value goes through a
        // MonoBoolean, Mono's type for a managed bool, and not through a C++ bool.
        MonoBoolean flag = value;
        SetScriptTestStatic(className, field, &flag);
    }

    DelayedCallManager* m_Calls = nullptr;
    std::vector<int> m_GameObjects;
    std::vector<int> m_Objects;
    // Owns the scripts that ScriptTestScript creates, one for each class name the test has asked
    // for.
    std::map<std::string, MonoScript*> m_Scripts;
};

// Every message of the message table that goes to scripts reaches an enabled behaviour; a
// disabled one misses exactly the four marked as not for disabled behaviours; messages kept
// to engine components never reach a script.
TEST_F(ScriptMessages, ADisabledBehaviourMissesOnlyTheRenderingMessages)
{
    struct Case
    {
        const char* message;
        // Whether the message is still delivered while the behaviour is disabled.
        bool toDisabled;
    };
    const Case cases[] = {
        {"OnTriggerEnter", true},          {"OnTriggerExit", true},
        {"OnTriggerStay", true},           {"OnCollisionEnter", true},
        {"OnCollisionExit", true},         {"OnCollisionStay", true},
        {"OnJointBreak", true},            {"OnParticleCollision", true},
        {"OnBecameVisible", true},         {"OnBecameInvisible", true},
        {"OnWillRenderObject", false},     {"OnPreCull", false},
        {"OnPostRender", false},           {"OnPreRender", false},
        {"OnControllerColliderHit", true}, {"ShiftLightmapIndex", true},
        {"OnServerInitialized", true},     {"OnPlayerConnected", true},
        {"OnConnectedToServer", true},     {"OnPlayerDisconnected", true},
        {"OnDisconnectedFromServer", true}, {"OnFailedToConnect", true},
        {"OnFailedToConnectToMasterServer", true}, {"OnDisconnectedFromMasterServer", true},
        {"OnMasterServerEvent", true},     {"OnLevelWasLoaded", true},
        {"OnApplicationPause", true},      {"OnApplicationFocus", true},
        {"OnApplicationQuit", true},       {"OnTerrainChanged", true},
        {"SetLightmapIndex", true},
    };
    GameObject* go = MakeGameObject("Receiving");
    MonoBehaviour* behaviour = Add(*go, "MsgEveryMessage");
    EXPECT_EQ(Log(), "") << "OnDidAddComponent stays with the engine's components";
    const MessageHandler& handler = GetMessageHandler();
    // The ASSERT leaves just this lambda. With an unknown name nothing is sent, the caller's log
    // check follows, and the loop carries on with the next message.
    auto send = [&](const char* name) {
        const int index = handler.MessageNameToIndex(name);
        ASSERT_GE(index, 0) << name;
        // The payload stays empty for each message, since the test checks delivery and not
        // arguments.
        MessageData empty;
        go->SendMessage(handler.GetMessageIdentifier(index), empty);
    };
    for (bool enabled : {true, false})
    {
        behaviour->SetEnabled(enabled);
        // Throws away whatever switching the enabled state may have logged, so the first case
        // starts from an empty log.
        Log();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.message);
            send(c.message);
            // With the behaviour disabled, OnTriggerEnter gives false || true and expects
            // "OnTriggerEnter;", while OnPreCull gives false || false and expects an empty log.
            const bool delivered = enabled || c.toDisabled;
            EXPECT_EQ(Log(), delivered ? std::string(c.message) + ";" : std::string()) << "enabled " << enabled;
        }
        // Checked in both enabled states, so the silence cannot come from the behaviour being
        // disabled.
        for (const char* engineOnly : {"OnLayersChanged", "OnTransformChanged", "OnDidAddComponent"})
        {
            send(engineOnly);
            EXPECT_EQ(Log(), "") << engineOnly;
        }
    }
}

// BroadcastMessage skips an inactive game object's own behaviours but goes on below it;
// SendMessage to an inactive one calls nothing; a message nobody receives is dropped quietly
// whatever the options say.
TEST_F(ScriptMessages, BroadcastGoesBelowAnInactiveParentAndUnreceivedMessagesAreQuiet)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeGameObject("Child");
    GameObject* grandchild = MakeGameObject("Grandchild");
    // Builds a single chain, Root > Parent > Child > Grandchild, with one MsgPing on each, so the
    // log shows which levels a broadcast reached and in what order.
    SetParent(*parent, *root);
    SetParent(*child, *parent);
    SetParent(*grandchild, *child);
    for (GameObject* go : {root, parent, child, grandchild})
        Add(*go, "MsgPing");
    Log();
    MonoBehaviour* disabled = static_cast<MonoBehaviour*>(child->FindComponentOfClass(ClassID(MonoBehaviour)));
    disabled->SetEnabled(false);
    // Just Parent is switched off. Child below it still receives a direct Send in the last case,
    // so a parent's state does not silence its children here.
    parent->Deactivate(kNormalDeactivate);

    // Created after the setup, so the final check covers the broadcasts and sends alone.
    LogRecorder log;
    auto broadcast = [&](GameObject* from) {
        // Reference arguments go into the array as the objects themselves; the int in the Send
        // call further down is passed by address instead.
        void* args[] = {NativeObjectToManaged(from), mono_string_new(mono_domain_get(), "Ping")};
        CallScriptStatic("MsgCalls", "Broadcast", 2, args);
    };
    broadcast(root);
    // "ping Parent" is missing because Parent is inactive. Child answers although its behaviour is
    // disabled, so the inactive object matters here and the disabled behaviour does not.
    EXPECT_EQ(Log(), "ping Root;ping Child;ping Grandchild;") << "a disabled behaviour still gets script messages";
    broadcast(parent);
    EXPECT_EQ(Log(), "ping Child;ping Grandchild;");

    // These reach the managed Send as plain integers, so they have to match the values of the
    // managed options type.
    const int kRequireReceiver = 0, kDontRequireReceiver = 1;
    struct Case
    {
        GameObject* target;
        const char* method;
        int options;
        const char* expected;
    };
    // The first three cases expect silence for different reasons: an inactive target, then a
    // missing method under either option. The last shows that the same Send works on an active
    // object with a disabled behaviour.
    const Case cases[] = {
        {parent, "Ping", kRequireReceiver, ""},
        {root, "Nobody", kRequireReceiver, ""},
        {root, "Nobody", kDontRequireReceiver, ""},
        {child, "Ping", kRequireReceiver, "ping Child;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.target->GetName()) + " " + c.method);
        // mono_runtime_invoke takes value types by address through void*, hence the cast that
        // removes const from the options field.
        void* args[] = {NativeObjectToManaged(c.target), mono_string_new(mono_domain_get(), c.method),
                        const_cast<int*>(&c.options)};
        CallScriptStatic("MsgCalls", "Send", 3, args);
        EXPECT_EQ(Log(), c.expected);
    }
    EXPECT_TRUE(log.Records().empty()) << log.Messages();
}

// What a recording GUI sees of the bracket around each GUI call.
struct GUIRecord
{
    // One line for each begin or end hook call, in call order, so a test can check both the
    // bracket and its arguments.
    std::vector<std::string> calls;
    // Makes RecordBegin change the event as a script that uses it would.
    bool useEvent = false;
    // The answer of RecordEndFromException: true means the GUI takes the exception as its own,
    // false leaves it to be logged.
    bool acceptException = false;
    MonoObject* globalList = nullptr;
};
// The hooks are plain function pointers and cannot carry a record, so they write through this. It
// must point to a live record before a GUI call is made.
GUIRecord* g_GUI = nullptr;

InputEvent* EventPayload(MonoObject* event)
{
    return ManagedEventRecord(event);
}

void RecordBegin(MonoObject* event, int value, int instanceID, int layout, MonoObject* idList)
{
    InputEvent* payload = EventPayload(event);
    // Start runs before begin, so this also drops its "Start;" entry. That is why the bracket test
    // sees "OnGUI;" alone even on the first call.
    InvokeScriptTestStatic("LifeLog", "Clear", 0, nullptr); // what OnGUI logs follows "begin" below
    g_GUI->calls.push_back("begin type " + std::to_string(payload ? payload->type : -1) + " value " +
                           std::to_string(value) + " id " + std::to_string(instanceID) + " layout " +
                           std::to_string(layout) + (idList ? " list" : " no list"));
    // The write goes to the record behind the managed event. DoGUI takes its result from that
    // event, so it returns true although the caller's own InputEvent is unchanged.
    if (payload && g_GUI->useEvent)
        payload->type = 12;
}

void RecordEnd(int layout, int last, MonoObject* idList)
{
    g_GUI->calls.push_back("end layout " + std::to_string(layout) + " last " + std::to_string(last) +
                           (idList ? " list" : " no list"));
}

bool RecordEndFromException(MonoObject*)
{
    g_GUI->calls.push_back("end from exception");
    return g_GUI->acceptException;
}

MonoObject* RecordGlobalList()
{
    // Supplies the ID list for a call made without a behaviour, which has no list of its own.
    return g_GUI->globalList;
}

// OnGUI runs after Start between the GUI's begin and end with the event copied into a managed
// Event; the event's used state is the result; an exception the GUI does not take is logged;
// a method with parameters called without an argument is refused.
TEST_F(ScriptMessages, TheGUICallIsBracketedByBeginAndEndGUI)
{
    GUIRecord record;
    g_GUI = &record;
    SetScriptGUIHooks({&RecordBegin, &RecordEnd, &RecordEndFromException, &RecordGlobalList});
    GameObject* go = MakeGameObject("Drawing");
    MonoBehaviour* behaviour = Add(*go, "MsgGUI");
    Log();
    const std::string id = std::to_string(behaviour->GetInstanceID());
    InputEvent event;
    event.type = InputEvent::kMouseDown;

    // The final argument, 7, comes out as begin's value. Nothing uses the event, so the result is
    // false.
    EXPECT_FALSE(behaviour->DoGUI(event, 1, 1, 1, 7));
    EXPECT_EQ(Log(), "OnGUI;");
    ASSERT_EQ(record.calls.size(), 2u);
    EXPECT_EQ(record.calls[0], "begin type 0 value 7 id " + id + " layout 1 list");
    EXPECT_EQ(record.calls[1], "end layout 1 last 1 list");
    EXPECT_EQ(event.type, InputEvent::kMouseDown) << "the script's event is a copy";

    // Kept to show below that later calls hand out the same list object.
    MonoObject* list = behaviour->GetGUIIDList();
    // Assigning to the same variable clears the recorded calls and flags while g_GUI goes on
    // pointing at it.
    record = GUIRecord{};
    record.useEvent = true;
    event.type = InputEvent::kRepaint;
    EXPECT_TRUE(behaviour->DoGUI(event, 0, 0, 0, 0));
    ASSERT_EQ(record.calls.size(), 2u);
    EXPECT_EQ(record.calls[0], "begin type 7 value 0 id " + id + " layout 0 list");
    EXPECT_EQ(record.calls[1], "end layout 0 last 0 list");
    EXPECT_EQ(behaviour->GetGUIIDList(), list) << "one ID list per behaviour";
    Log();

    // An exception: the GUI's own is taken silently (and the event's state counts); any
    // other is logged and the call reports nothing used.
    SetStaticBool("MsgGUI", "throwInGUI", true);
    for (bool accepted : {true, false})
    {
        SCOPED_TRACE(accepted);
        record = GUIRecord{};
        record.acceptException = accepted;
        record.useEvent = true;
        LogRecorder log;
        // The event is marked used in both rounds, yet the result is true just when the GUI
        // accepts the exception: a logged exception overrides the used state.
        EXPECT_EQ(behaviour->DoGUI(event, 1, 1, 0, 0), accepted);
        // Two entries, begin and "end from exception", show that the ordinary end hook is not
        // called after a throw.
        ASSERT_EQ(record.calls.size(), 2u);
        EXPECT_EQ(record.calls[1], "end from exception");
        ASSERT_EQ(log.Records().size(), accepted ? 0u : 1u) << log.Messages();
        if (!accepted)
        {
            EXPECT_NE(log.Records()[0].message.find("thrown in OnGUI"), std::string::npos) << log.Messages();
        }
    }
    // The static belongs to an image that stays loaded for the whole process, so left true it
    // would make OnGUI throw in later tests.
    SetStaticBool("MsgGUI", "throwInGUI", false);
    Log();

    // The refusal, then the same method given its argument, then a call without a behaviour.
    record = GUIRecord{};
    MonoMethod* withParameter = mono_class_get_method_from_name(ScriptTestClass("MsgGUI"), "WithParameter", 1);
    {
        LogRecorder log;
        // The null argument does not fit a method with one parameter. The refusal comes before the
        // bracket, so neither begin nor end is recorded.
        EXPECT_FALSE(MonoBehaviour::CallOnGUI(behaviour, withParameter, event, 0, nullptr, 1, 1, 1));
        ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
        EXPECT_EQ(log.Records()[0].message, "Trying to call input method with no parameters but method requires parameters");
        EXPECT_EQ(log.Records()[0].logType, kLogTypeError);
        EXPECT_TRUE(record.calls.empty());
        EXPECT_EQ(Log(), "");
    }
    int three = 3;
    // CallOnGUI takes the argument as a managed object, so the int has to be boxed first.
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_int32_class(), &three);
    EXPECT_FALSE(MonoBehaviour::CallOnGUI(behaviour, withParameter, event, 0, boxed, 1, 1, 1));
    EXPECT_EQ(Log(), "WithParameter 3;");
    record = GUIRecord{};
    // Reuses the behaviour's list as the global one, so that the call without a behaviour has a
    // valid list to pass to the hooks.
    record.globalList = list;
    MonoMethod* global = mono_class_get_method_from_name(ScriptTestClass("MsgGUI"), "Global", 0);
    // The 2 arrives as begin's value. The 0 among the three trailing arguments arrives as end's
    // layout, while begin still gets layout 1, so the two layouts are passed separately.
    EXPECT_FALSE(MonoBehaviour::CallOnGUI(nullptr, global, event, 2, nullptr, 1, 0, 1));
    EXPECT_EQ(Log(), "Global;");
    ASSERT_EQ(record.calls.size(), 2u);
    // Type 7 is still the kRepaint set earlier: the calls that wrote 12 changed copies. Without a
    // behaviour the id is -16789 instead of an instance ID.
    EXPECT_EQ(record.calls[0], "begin type 7 value 2 id -16789 layout 1 list");
    EXPECT_EQ(record.calls[1], "end layout 0 last 1 list");
    // The record is a local of this test, so the pointer must not outlive it.
    g_GUI = nullptr;
}

// The first GUI call runs Start first; a behaviour whose ID list lost its native side gets a
// new one, with the error that names it.
TEST_F(ScriptMessages, TheGUICallStartsTheBehaviourAndRecreatesALostIDList)
{
    GUIRecord record;
    g_GUI = &record;
    SetScriptGUIHooks({&RecordBegin, &RecordEnd, &RecordEndFromException, &RecordGlobalList});
    GameObject* go = MakeGameObject("Drawing");
    MonoBehaviour* behaviour = Add(*go, "MsgGUI");
    // Adding the component does not run Start, which leaves it for the first GUI call.
    EXPECT_EQ(Log(), "");
    InputEvent event;
    // Start runs before begin, so it is what the recording begin clears; check through the order.
    SetScriptGUIHooks({[](MonoObject*, int, int, int, MonoObject*) { g_GUI->calls.push_back("begin"); }, &RecordEnd,
                       &RecordEndFromException, &RecordGlobalList});
    // This begin hook does not clear the script log, unlike RecordBegin, so the order of Start and
    // OnGUI stays visible.
    behaviour->DoGUI(event, 1, 1, 1, 0);
    EXPECT_EQ(Log(), "Start;OnGUI;");
    behaviour->DoGUI(event, 1, 1, 1, 0);
    EXPECT_EQ(Log(), "OnGUI;") << "Start runs once";

    MonoObject* list = behaviour->GetGUIIDList();
    ASSERT_NE(list, nullptr);
    void* none = nullptr;
    // Zeroes the list's native pointer to imitate a lost native side. The field holds a value, not
    // an object reference, so the setter gets the address of a null pointer.
    mono_field_set_value(list, mono_class_get_field_from_name(mono_object_get_class(list), "m_Ptr"), &none);
    LogRecorder log;
    MonoObject* recreated = behaviour->GetGUIIDList();
    EXPECT_NE(recreated, nullptr);
    // The list is replaced by a new managed object, not repaired in place, so a reference to the
    // old one stays invalid.
    EXPECT_NE(recreated, list);
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    // The message names the game object first and then the script class.
    EXPECT_EQ(log.Records()[0].message, "GUI ID List is invalid. Recreating GUI ID List: Drawing class: MsgGUI");
    EXPECT_EQ(log.Records()[0].logType, kLogTypeError);
    g_GUI = nullptr;
}

// What a recording camera sees of the image-effect list.
std::vector<std::string>* g_Effects = nullptr;
// Copies of the effects as they were added. The test calls render through them, in the camera's
// place, and the remove hook compares against the first.
std::vector<ScriptImageEffect>* g_EffectRecords = nullptr;

void RecordAddEffect(Component& camera, const ScriptImageEffect& effect)
{
    // The order comes from a callback on the receiver, so it is worked out at the moment of
    // adding.
    g_Effects->push_back(std::string("add ") + camera.GetClassName() + " order " + std::to_string(effect.order(effect.receiver)));
    g_EffectRecords->push_back(effect);
}

void RecordRemoveEffect(Component& camera, const ScriptImageEffect& effect)
{
    // Relies on an add having been recorded before; otherwise front() would read an empty vector.
    // The test using it adds one effect.
    const ScriptImageEffect& added = g_EffectRecords->front();
    // Receiver and both function pointers must match, so that a camera can find the entry to drop
    // by comparing values.
    const bool same = added.receiver == effect.receiver && added.render == effect.render && added.order == effect.order;
    g_Effects->push_back(std::string("remove ") + camera.GetClassName() + (same ? " same" : " other"));
}

// A behaviour with OnRenderImage on a camera's game object joins the camera's image effects
// while enabled, ordered by its place among the components; the camera's call runs Start,
// then OnRenderImage with the two textures' managed objects.
TEST_F(ScriptMessages, AnImageEffectJoinsItsCameraAndRendersWithBothTextures)
{
    std::vector<std::string> effects;
    std::vector<ScriptImageEffect> records;
    g_Effects = &effects;
    g_EffectRecords = &records;
    // Value-initialised, so the hooks not assigned below are null.
    ScriptRenderHooks hooks{};
    hooks.addImageEffect = &RecordAddEffect;
    hooks.removeImageEffect = &RecordRemoveEffect;
    // Installed before a component is added, because an effect is announced while its behaviour is
    // being added.
    SetScriptRenderHooks(hooks);

    GameObject* withoutCamera = MakeGameObject("Plain");
    Add(*withoutCamera, "MsgImageEffect");
    EXPECT_TRUE(effects.empty()) << "no camera, no image effect";

    GameObject* go = MakeGameObject("Viewer");
    std::string error;
    // The camera has to be there before the behaviour, which looks for one on its game object when
    // it is added.
    ASSERT_NE(AddComponent(*go, ClassID(Camera), nullptr, &error), nullptr) << error;
    MonoBehaviour* behaviour = Add(*go, "MsgImageEffect");
    ASSERT_EQ(effects.size(), 1u);
    // Components count from 0: Transform is 0, Camera 1 and the behaviour 2.
    EXPECT_EQ(effects[0], "add Camera order 2");
    EXPECT_EQ(records[0].receiver, behaviour);
    Log();

    Object* source = Object::CreateByClassID(ClassID(RenderTexture));
    Object* destination = Object::CreateByClassID(ClassID(RenderTexture));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    // The textures belong to no game object, so they are listed separately for TearDown to
    // destroy.
    m_Objects.push_back(source->GetInstanceID());
    m_Objects.push_back(destination->GetInstanceID());
    // The names are what the script logs, which proves that source and destination arrive in the
    // right order.
    source->SetName("Source");
    destination->SetName("Destination");
    LogRecorder log;
    // Plays the camera's part by calling the recorded function directly. The first call runs Start
    // before OnRenderImage, and the second below does not repeat it.
    records[0].render(records[0].receiver, source, destination);
    EXPECT_EQ(Log(), "Start;OnRenderImage Source Destination;");
    records[0].render(records[0].receiver, source, destination);
    EXPECT_EQ(Log(), "OnRenderImage Source Destination;");
    EXPECT_TRUE(log.Records().empty()) << log.Messages();

    // Disabling alone withdraws the effect, while the component stays on the game object.
    behaviour->SetEnabled(false);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[1], "remove Camera same");
    // The vectors are locals. TearDown resets the hooks before it destroys the behaviours, so the
    // remove hook does not run with these null pointers.
    g_Effects = nullptr;
    g_EffectRecords = nullptr;
}

// Adding a script component reports a missing script nowhere; a script that removes its own
// component in Awake leaves AddComponent with nothing and the reason, in C++ and in C#.
TEST_F(ScriptMessages, AddingAScriptComponentThatRemovesItselfInAwake)
{
    GameObject* go = MakeGameObject("Adding");
    {
        LogRecorder log;
        Add(*go, "MsgPing");
        EXPECT_TRUE(log.Records().empty()) << log.Messages();
    }
    // The text names the native class MonoBehaviour, not the script's class, and then the game
    // object. Both routes below must give the same sentence.
    const std::string reason = "The component 'MonoBehaviour' was destroyed while it was being added to Adding.";
    {
        LogRecorder log;
        std::string error;
        // Awake runs inside AddComponent, so the component is already gone when the call would
        // return it, and the caller gets null instead of a dangling pointer.
        EXPECT_EQ(AddComponent(*go, ClassID(MonoBehaviour), Script("MsgSelfRemover"), &error), nullptr);
        EXPECT_EQ(error, reason);
        EXPECT_EQ(Log(), "Awake;");
        // Transform and the MsgPing added above; the removed component leaves no entry behind.
        EXPECT_EQ(go->GetComponentCount(), 2);
        // The C++ route hands the reason to the caller through the error string and logs nothing.
        EXPECT_TRUE(log.Records().empty()) << log.Messages();
    }
    {
        LogRecorder log;
        void* args[] = {NativeObjectToManaged(go)};
        MonoObject* result = CallScriptStatic("MsgAdding", "AddByType", 1, args);
        // The managed helper returns a string, so a missing component arrives as the text "null"
        // and not as a null object.
        EXPECT_EQ(ManagedStringToStdString(reinterpret_cast<MonoString*>(result)), "null");
        EXPECT_EQ(Log(), "Awake;");
        EXPECT_EQ(go->GetComponentCount(), 2);
        // The C# call has no error string to fill, so the same reason becomes a log record tied to
        // the game object.
        ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
        EXPECT_EQ(log.Records()[0].message, reason);
        EXPECT_EQ(log.Records()[0].instanceID, go->GetInstanceID());
    }
}
} // namespace

namespace
{
// A string for an int parameter is none of the engine's conversions: the call goes to the
// class library's binder (SetupCoroutine.InvokeMember), whose refusal is logged as a managed
// exception; the method is not called.
TEST_F(ScriptMessages, AStringForAnIntParameterGoesThroughTheReflectionBinder)
{
    GameObject* go = MakeGameObject("Receiving");
    Add(*go, "Receiver");
    Log();
    LogRecorder log;
    // True comes back although TakeInt never runs, so the return value does not prove that the
    // method was executed.
    EXPECT_TRUE(SendMessageToGameObject(*go, "TakeInt", reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "12"))));
    // The empty script log shows that "12" was not turned into the number 12 on the way.
    EXPECT_EQ(Log(), "");
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    EXPECT_EQ(log.Records()[0].logType, kLogTypeException) << log.Messages();
    EXPECT_NE(log.Records()[0].message.find("MissingMethodException"), std::string::npos) << log.Messages();
    // The logged text also names the method, so a reader of the log can tell which call was
    // refused.
    EXPECT_NE(log.Records()[0].message.find("TakeInt"), std::string::npos) << log.Messages();
}
} // namespace

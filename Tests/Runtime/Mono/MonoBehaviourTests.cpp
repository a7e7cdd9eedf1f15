// Script components: the life cycle under the real update managers and delayed-call passes,
// its edge cases, inert behaviours, exceptions, and the behaviour-family internal calls.
#include "ScriptLayerSupport.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInstanceLink.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
// Native body of a hook for the test scripts: it destroys the target within the running call, so a
// script can remove an object in the middle of a walk over the behaviours.
void DestroyImmediately(StrictObject<Object> target)
{
    DestroyObjectImmediateChecked(target.native);
}

const InternalCallEntry kHookRows[] = {
    TOLVU_BINDING_TYPE("TolvuScriptTests.TestHooks", "public partial class TestHooks"),
    TOLVU_INTERNAL_CALL("DestroyImmediately", "public static extern void DestroyImmediately(Object target)",
                        DestroyImmediately),
};
// The 2 counts the rows above, type row included, and has to grow with them.
const BindingTable kHookTable = {"TestHooks", kHookRows, 2};

// Gives each test a fresh delayed-call manager, the behaviour managers and a record of the game
// objects and scripts it made, so that TearDown can remove them all. Tests drive frames by hand
// with RunFrame and compare what the scripts logged with the expected order of callbacks.
class ScriptBehaviour : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test, but the static initialiser runs once per process, so the hook
        // table is registered a single time.
        static bool registered = [] {
            RegisterBindingTable(kHookTable);
            return true;
        }();
        (void)registered;
        ScriptTestManager();
        ASSERT_NE(ScriptTestsImage(), nullptr);
        EnsureMessageHandler();
        CreateBehaviourManagers(); // made by the class initialisation of a full engine start
        m_Calls = NewObject<DelayedCallManager>();
        // The same manager is reachable through the global table, so calls scheduled by the code
        // under test land in the queue that RunFrame serves.
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        // Puts the switches and the log of the scripts in a known state instead of relying on how
        // an earlier test ended.
        SetFlag("Recorder", "disableInAwake", false);
        SetFlag("Recorder", "throwInUpdate", false);
        SetFlag("UpdateDestroyer", "destroyInUpdate", false);
        InvokeScriptTestStatic("LifeLog", "Clear", 0, nullptr);
    }

    // Destroys the game objects made so far and forgets what their scripts logged.
    void DestroyGameObjects()
    {
        // Objects are kept by instance ID, not by pointer, because a test may have destroyed some
        // itself. Such an ID no longer leads to a game object and is skipped.
        for (int id : m_GameObjects)
            if (GameObject* go = dynamic_cast<GameObject*>(FindLoadedObjectByInstanceID(id)))
                DestroyObjectImmediateChecked(go);
        m_GameObjects.clear();
        // Taking the log empties it, so the OnDisable and OnDestroy entries of this clean-up do
        // not reach the next comparison.
        Log();
    }

    // The order matters: game objects go first, while their scripts, the delayed-call manager and
    // the script manager still exist, since destroying them runs callbacks and cancels pending
    // calls. The table entry is cleared before the manager it points to is destroyed.
    void TearDown() override
    {
        DestroyGameObjects();
        for (auto& entry : m_Scripts)
            DestroySingleObject(entry.second);
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = nullptr;
        DestroySingleObject(m_Calls);
        ReleaseScriptTestManager();
    }

    static void SetFlag(const char* className, const char* field, bool value)
    {
        // The field is set through an address, so the value is first stored in the type Mono uses
        // for a managed bool.
        MonoBoolean flag = value;
        SetScriptTestStatic(className, field, &flag);
    }

    // Returns what was logged since the last call and clears it. Each comparison in the tests
    // therefore covers just the steps since the one before.
    static std::string Log() { return TakeScriptTestLog(); }

    // Scripts are kept by class name in m_Scripts, which TearDown uses to destroy them.
    MonoScript* Script(const char* className) { return ScriptTestScript(m_Scripts, className); }

    // An inactive object is deactivated before the caller can add components, so their scripts do
    // not wake when added.
    GameObject* MakeGameObject(bool active)
    {
        GameObject* go = CreateGameObject("Scripted", "Transform", nullptr);
        m_GameObjects.push_back(go->GetInstanceID());
        if (!active)
            go->Deactivate(kNormalDeactivate);
        return go;
    }

    // Adds the script as code would at run time, which wakes it at once on an active game object.
    // If the component is refused, the error is recorded as a failure and null is returned.
    MonoBehaviour* Add(GameObject& go, const char* className)
    {
        std::string error;
        Component* component = AddComponent(go, ClassID(MonoBehaviour), Script(className), &error);
        EXPECT_NE(component, nullptr) << error;
        return static_cast<MonoBehaviour*>(component);
    }

    // One frame's script passes, in the player loop's order.
    void RunFrame()
    {
        // The walks of the three managers alternate with delayed-call passes, so a call that falls
        // due is served between the walks. The frame pass runs twice, after Update and after
        // LateUpdate.
        m_Calls->Update(DelayedCallManager::kPassFrameStart);
        GetFixedBehaviourManager().Update();
        m_Calls->Update(DelayedCallManager::kPassFixedStep);
        GetBehaviourManager().Update();
        m_Calls->Update(DelayedCallManager::kPassFrame);
        GetLateBehaviourManager().Update();
        m_Calls->Update(DelayedCallManager::kPassFrame);
    }

    // Created in SetUp and destroyed in TearDown; the global table holds the same pointer in
    // between.
    DelayedCallManager* m_Calls = nullptr;
    std::vector<int> m_GameObjects;
    std::map<std::string, MonoScript*> m_Scripts;
};
}

// The normal sequence. Start appears in the first frame, ahead of FixedUpdate, and is missing from
// the second.
TEST_F(ScriptBehaviour, LifeCycleOnAnActiveGameObject)
{
    GameObject* go = MakeGameObject(true);
    MonoBehaviour* behaviour = Add(*go, "Recorder");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    // Awake is forced right before OnEnable, at once.
    EXPECT_EQ(Log(), "Awake;OnEnable;");
    RunFrame();
    EXPECT_EQ(Log(), "Start;FixedUpdate;Update;LateUpdate;");
    RunFrame();
    EXPECT_EQ(Log(), "FixedUpdate;Update;LateUpdate;");
    DestroyObjectImmediateChecked(go);
    EXPECT_EQ(Log(), "OnDisable;OnDestroy;");
    // A frame after the destruction shows that no manager and no delayed call still refers to the
    // behaviour.
    RunFrame();
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptBehaviour, WithoutOnEnableAwakeWaitsForTheNextPassAndRunsBeforeStart)
{
    GameObject* go = MakeGameObject(true);
    MonoBehaviour* quiet = Add(*go, "QuietRecorder");
    // Created from code: Awake at once all the same (mode 4).
    EXPECT_EQ(Log(), "QAwake;");
    // As loaded from a file, on a second object: Awake is scheduled ahead of the start step.
    GameObject* loaded = MakeGameObject(true);
    // Built step by step because Add would wake it as created from code. The script must be set
    // before Awake, which is told that the object came from disk and so defers the managed Awake.
    MonoBehaviour* fromFile = static_cast<MonoBehaviour*>(Object::CreateByClassID(ClassID(MonoBehaviour)));
    loaded->AddComponentInternal(fromFile);
    fromFile->SetScript(Script("QuietRecorder"));
    fromFile->Awake(kDidLoadFromDisk);
    EXPECT_EQ(Log(), "");
    // The first behaviour has already logged its Awake, so this frame shows one QAwake, from the
    // loaded object, but two QStart and two QUpdate.
    RunFrame();
    // Due 1000 seconds in the past, the scheduled Awake runs ahead of both start steps.
    EXPECT_EQ(Log(), "QAwake;QStart;QStart;QUpdate;QUpdate;");
    (void)quiet;
}

// Runs several short scenarios in one test. DestroyGameObjects between them removes the old
// behaviours and their log, so each scenario starts from an empty record.
TEST_F(ScriptBehaviour, EdgeCasesOfActivationEnablingAndDestruction)
{
    // An inactive game object runs nothing until activated; activation wakes it at once.
    GameObject* inactive = MakeGameObject(false);
    Add(*inactive, "Recorder");
    RunFrame();
    EXPECT_EQ(Log(), "");
    inactive->Activate();
    EXPECT_EQ(Log(), "Awake;OnEnable;");
    RunFrame();
    EXPECT_EQ(Log(), "Start;FixedUpdate;Update;LateUpdate;");
    DestroyGameObjects();

    // Disabling in Awake skips OnEnable (leaving the managers calls OnDisable, Awake having
    // run); enabling later runs OnEnable and then Start.
    SetFlag("Recorder", "disableInAwake", true);
    GameObject* go = MakeGameObject(true);
    MonoBehaviour* disabled = Add(*go, "Recorder");
    // Awake has already run inside Add, so the switch can be reset here without changing what this
    // behaviour did.
    SetFlag("Recorder", "disableInAwake", false);
    EXPECT_EQ(Log(), "Awake;OnDisable;");
    RunFrame();
    EXPECT_EQ(Log(), "");
    disabled->SetEnabled(true);
    EXPECT_EQ(Log(), "OnEnable;");
    RunFrame();
    EXPECT_EQ(Log(), "Start;FixedUpdate;Update;LateUpdate;");
    DestroyGameObjects();

    // Start runs once even when disabled and enabled again before the first frame.
    GameObject* toggled = MakeGameObject(true);
    MonoBehaviour* behaviour = Add(*toggled, "Recorder");
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_EQ(Log(), "Awake;OnEnable;OnDisable;OnEnable;");
    RunFrame();
    EXPECT_EQ(Log(), "Start;FixedUpdate;Update;LateUpdate;");
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    RunFrame();
    // The log also holds the OnDisable and OnEnable of the toggling, so just the absence of Start
    // is checked: a behaviour that has started does not start again.
    EXPECT_EQ(Log().find("Start"), std::string::npos);
    DestroyGameObjects();

    // A behaviour whose Awake never ran gets neither OnDisable nor OnDestroy.
    GameObject* never = MakeGameObject(false);
    Add(*never, "Recorder");
    DestroyObjectImmediateChecked(never);
    EXPECT_EQ(Log(), "");

    // Destroying itself in Awake ends the sequence: no OnEnable, no Start, no Update.
    GameObject* host = MakeGameObject(false);
    Add(*host, "SelfDestroyer");
    EXPECT_EQ(Log(), "");
    host->Activate();
    EXPECT_EQ(Log(), "SAwake;");
    // The one component left is the Transform.
    EXPECT_EQ(host->GetComponentCount(), 1);
    RunFrame();
    EXPECT_EQ(Log(), "");
}

// A scriptable object is a MonoBehaviour with no game object, so the test makes the wake and
// destroy calls itself. Its order is the reverse of a component's: OnEnable comes before Awake.
TEST_F(ScriptBehaviour, ScriptableObjectGetsOnEnableThenAwake)
{
    MonoBehaviour* asset = NewObject<MonoBehaviour>();
    asset->SetScript(Script("AssetRecorder"));
    EXPECT_EQ(asset->GetScriptKind(), kScriptKindScriptableObject);
    asset->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(Log(), "AOnEnable;AAwake;");
    // Waking it a second time must log nothing.
    asset->Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(Log(), "");
    asset->WillDestroyComponent();
    EXPECT_EQ(Log(), "AOnDisable;AOnDestroy;");
    asset->WillDestroyComponent();
    // The fixture records game objects and scripts only, so the asset is destroyed by hand.
    DestroySingleObject(asset);
}

TEST_F(ScriptBehaviour, ScriptProblemsLeaveTheBehaviourInert)
{
    MonoScript* missing = NewObject<MonoScript>();
    missing->SetName("Missing");
    missing->SetClassIdentity("Missing", "", "ScriptTests.dll");
    // A null class stands for a script file in which no matching class was found.
    missing->BuildMethodCache(nullptr, mono_domain_get(), ScriptTestManager());
    // Stored with the other scripts so that TearDown destroys it. The parentheses keep the key
    // from matching a class name.
    m_Scripts["(missing)"] = missing;
    struct Case
    {
        MonoScript* script;
        std::string message;
    };
    // Four ways to have no usable class: no script at all, a script without its class, an abstract
    // class, and a class with an unrelated base.
    const Case cases[] = {
        {nullptr, "The referenced script on this Behaviour is missing!"},
        {missing, "The class defined in script file named 'Missing' does not match the file name!"},
        {Script("AbstractBehaviour"),
         "The class in script file named 'AbstractBehaviour' is abstract. Change script to be not abstract!"},
        {Script("NotAScript"), "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!"},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeGameObject(true);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::CreateByClassID(ClassID(MonoBehaviour)));
        go->AddComponentInternal(behaviour);
        // Made anew for each case, so the first record is the message of this case.
        LogRecorder log;
        behaviour->SetScript(PPtr<MonoScript>(c.script), nullptr);
        if (!c.script) // the same (null) reference: the instance is built on waking instead
            behaviour->CreateScriptInstance(nullptr, &ScriptTestManager());
        behaviour->Awake(kDidLoadFromDisk);
        ASSERT_GE(log.Records().size(), 1u) << c.message;
        EXPECT_EQ(log.Records()[0].message, c.message);
        EXPECT_EQ(log.Records()[0].mode, 0x200);
        EXPECT_EQ(log.Records()[0].instanceID, behaviour->GetInstanceID());
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        // With no supported messages there is nothing for the managers to call. The frame after
        // the loop confirms it with all four inert behaviours still on active objects.
        EXPECT_EQ(behaviour->GetSupportedMessages(), 0);
    }
    RunFrame();
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptBehaviour, AnExceptionIsLoggedAndTheNextBehaviourStillRuns)
{
    GameObject* go = MakeGameObject(true);
    MonoBehaviour* thrower = Add(*go, "Recorder");
    Add(*go, "SecondRecorder");
    // Uses up Awake, OnEnable and Start, so the frame under test contains nothing but the update
    // callbacks.
    RunFrame();
    Log();
    SetFlag("Recorder", "throwInUpdate", true);
    LogRecorder log;
    RunFrame();
    SetFlag("Recorder", "throwInUpdate", false);
    // Recorder logs its Update before it throws, so the entry is there; Second shows that the walk
    // went on, and LateUpdate that the thrower itself is still called.
    EXPECT_EQ(Log(), "FixedUpdate;Update;Second;LateUpdate;");
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    EXPECT_EQ(log.Records()[0].message, "InvalidOperationException: update failed");
    EXPECT_EQ(log.Records()[0].logType, int(kLogTypeException));
    EXPECT_NE(thrower->GetInstance(), nullptr);
    // With the switch off again the behaviour runs as before: one exception does not disable it.
    RunFrame();
    EXPECT_EQ(Log(), "FixedUpdate;Update;Second;LateUpdate;");
}

// A started behaviour's update passes call its thunks straight from the manager's nodes. Each
// change the plain calls would see must reach those calls: every case runs once with the
// nodes armed as the passes leave them and once with them disarmed before each frame, and
// both give the logs the life-cycle rules give.
TEST_F(ScriptBehaviour, ArmedManagerCallsSeeEveryChangeThePlainCallsSee)
{
    // One change and its undoing. The loop below lets the behaviours settle for two frames,
    // applies the change, runs a frame, undoes it and runs another, comparing the log after each
    // step. The name labels failures and also picks out the case that expects an exception.
    struct Case
    {
        const char* name;
        std::function<void(MonoBehaviour& first, GameObject& go)> change;
        std::string changeLog;   // what the change itself logs
        std::string nextFrame;   // the frame after it
        std::function<void(MonoBehaviour& first, GameObject& go)> undo;
        std::string undoneFrame; // the undo and the frame after it
    };
    // A settled frame with both behaviours: FixedUpdate, Update and LateUpdate come from the
    // first, Second from the other one's Update.
    const std::string steady = "FixedUpdate;Update;Second;LateUpdate;";
    // Shared by the two steps of the unlinking case, which capture them by reference: the change
    // fills them in and the undo uses them.
    MonoObject* unlinked = nullptr;
    uint32_t pin = 0;
    // Callbacks caused by the undo itself, such as OnEnable, are expected at the head of
    // undoneFrame, because the log is not read between the undo and the frame. Deactivating the
    // game object silences both behaviours, and on activation they rejoin in component order, so
    // there Update stays ahead of Second.
    const Case cases[] = {
        {"nothing", [](MonoBehaviour&, GameObject&) {}, "", steady, [](MonoBehaviour&, GameObject&) {}, steady},
        // Enabled again, it joins the lists behind the second behaviour.
        {"disabled", [](MonoBehaviour& b, GameObject&) { b.SetEnabled(false); }, "OnDisable;", "Second;",
         [](MonoBehaviour& b, GameObject&) { b.SetEnabled(true); }, "OnEnable;FixedUpdate;Second;Update;LateUpdate;"},
        {"game object deactivated", [](MonoBehaviour&, GameObject& go) { go.Deactivate(kNormalDeactivate); },
         "OnDisable;", "", [](MonoBehaviour&, GameObject& go) { go.Activate(); },
         "OnEnable;FixedUpdate;Update;Second;LateUpdate;"},
        // The wrapper unlinked by the object's own link code, not by the behaviour's.
        {"instance unlinked",
         [&](MonoBehaviour& b, GameObject&) {
             unlinked = b.GetInstance();
             // Once unlinked, the wrapper is no longer held by its behaviour. The pinned handle
             // keeps the collector from freeing or moving it while the raw pointer is held here.
             pin = mono_gchandle_new(unlinked, true);
             UnlinkScriptInstance(b);
         },
         "", "Second;",
         [&](MonoBehaviour& b, GameObject&) {
             LinkScriptInstance(b, unlinked);
             // Freed only after the link is back, so the wrapper is held throughout.
             mono_gchandle_free(pin);
         },
         steady},
        {"throwing", [](MonoBehaviour&, GameObject&) { SetFlag("Recorder", "throwInUpdate", true); }, "", steady,
         [](MonoBehaviour&, GameObject&) { SetFlag("Recorder", "throwInUpdate", false); }, steady},
        // An instance of another class, with its own thunks: the old one leaves the managers
        // (OnDisable); the behaviour has woken and started already, so the new one updates at
        // once, behind the second behaviour.
        {"script replaced", [&](MonoBehaviour& b, GameObject&) { b.SetScript(Script("QuietRecorder")); },
         "OnDisable;", "Second;QUpdate;", [](MonoBehaviour&, GameObject&) {}, "Second;QUpdate;"},
    };
    // Both rounds use the same expected logs, so a difference between the direct calls and the
    // plain ones shows up as a failure in one round only.
    for (bool disarmEachFrame : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (disarmEachFrame ? ", disarmed each frame" : ", armed"));
            GameObject* go = MakeGameObject(true);
            MonoBehaviour* first = Add(*go, "Recorder");
            MonoBehaviour* second = Add(*go, "SecondRecorder");
            auto frame = [&] {
                if (disarmEachFrame)
                {
                    // Disarming happens just before the frame, so the passes of that frame have to
                    // go through the plain calls first.
                    first->DisarmManagerCalls();
                    second->DisarmManagerCalls();
                }
                RunFrame();
            };
            // The first frame includes Start, the second is already a settled one; the log of both
            // is dropped.
            frame();
            frame();
            Log();
            // Holds in the disarmed round too: the passes arm the calls again within the frame.
            EXPECT_TRUE(first->IsUpdateCallArmed());
            LogRecorder log;
            c.change(*first, *go);
            // Read before the next frame, so callbacks that the change triggers at once are told
            // apart from those of the frame.
            EXPECT_EQ(Log(), c.changeLog);
            frame();
            EXPECT_EQ(Log(), c.nextFrame);
            c.undo(*first, *go);
            frame();
            EXPECT_EQ(Log(), c.undoneFrame);
            // One more frame gives a behaviour that has just rejoined or changed its class time to
            // be armed again, which is then checked.
            frame();
            EXPECT_TRUE(first->IsUpdateCallArmed());
            if (std::string(c.name) == "throwing")
            {
                // The switch was on for a single frame, so there is one exception. In the other
                // cases nothing may be logged at all, which also shows that an unlinked instance
                // is passed over silently.
                ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
                EXPECT_EQ(log.Records()[0].message, "InvalidOperationException: update failed");
                EXPECT_EQ(log.Records()[0].logType, int(kLogTypeException));
            }
            else
                EXPECT_EQ(log.Records().size(), 0u) << log.Messages();
            DestroyGameObjects();
        }

        {
            // Disabled by an earlier behaviour of the same walk, it is not called in that walk;
            // enabled by it, it waits for the next walk of each manager (the late pass of
            // the same frame is one), behind the others.
            SCOPED_TRACE(disarmEachFrame ? "toggled in the walk, disarmed each frame" : "toggled in the walk, armed");
            GameObject* go = MakeGameObject(true);
            // The order of adding is the order of the walk: the toggler runs before its target,
            // and the second behaviour after it.
            MonoBehaviour* toggler = Add(*go, "UpdateToggler");
            MonoBehaviour* target = Add(*go, "Recorder");
            MonoBehaviour* second = Add(*go, "SecondRecorder");
            auto frame = [&] {
                if (disarmEachFrame)
                    for (MonoBehaviour* b : {toggler, target, second})
                        b->DisarmManagerCalls();
                RunFrame();
            };
            frame();
            frame();
            EXPECT_EQ(Log(), "Awake;OnEnable;Start;FixedUpdate;Toggler;Update;Second;LateUpdate;"
                             "FixedUpdate;Toggler;Update;Second;LateUpdate;");
            // The switch is set before the target, so the toggler has both when the next frame
            // calls it.
            SetFlag("UpdateToggler", "enable", false);
            SetScriptTestStatic("UpdateToggler", "target", target->GetInstance());
            frame();
            // FixedUpdate ran before the toggler's turn. The target is then disabled in the middle
            // of the Update walk, so its Update is missing from that walk and its LateUpdate from
            // the later one.
            EXPECT_EQ(Log(), "FixedUpdate;Toggler;OnDisable;Second;");
            SetFlag("UpdateToggler", "enable", true);
            frame();
            // No FixedUpdate, because the target was still disabled during that walk. It is
            // enabled in the Update walk, misses it, and is first called in the late one.
            EXPECT_EQ(Log(), "Toggler;OnEnable;Second;LateUpdate;");
            // Without a target the toggler leaves the others alone, both in the next frame and in
            // the second round of the loop.
            SetScriptTestStatic("UpdateToggler", "target", nullptr);
            frame();
            EXPECT_EQ(Log(), "FixedUpdate;Toggler;Second;Update;LateUpdate;");
            EXPECT_TRUE(target->IsUpdateCallArmed());
            DestroyGameObjects();
        }

        // Destroying itself inside an armed call: the walk goes on to the next behaviour.
        SCOPED_TRACE(disarmEachFrame ? "self-destroyed, disarmed each frame" : "self-destroyed, armed");
        GameObject* go = MakeGameObject(true);
        MonoBehaviour* destroyer = Add(*go, "UpdateDestroyer");
        MonoBehaviour* second = Add(*go, "SecondRecorder");
        // Two frames let the calls become armed before the switch is turned on, so the destruction
        // really happens inside an armed call in the first round.
        for (int i = 0; i < 2; ++i)
        {
            if (disarmEachFrame)
            {
                destroyer->DisarmManagerCalls();
                second->DisarmManagerCalls();
            }
            RunFrame();
        }
        EXPECT_EQ(Log(), "DUpdate;Second;DUpdate;Second;");
        EXPECT_TRUE(destroyer->IsUpdateCallArmed());
        SetFlag("UpdateDestroyer", "destroyInUpdate", true);
        if (disarmEachFrame)
        {
            destroyer->DisarmManagerCalls();
            second->DisarmManagerCalls();
        }
        RunFrame();
        SetFlag("UpdateDestroyer", "destroyInUpdate", false);
        // The destroyer logs its last Update, and the second behaviour is still called although
        // the one before it has just left the list.
        EXPECT_EQ(Log(), "DUpdate;Second;");
        EXPECT_EQ(go->GetComponentCount(), 2); // the Transform and the second behaviour
        // In the next frame the destroyed behaviour must no longer be called.
        RunFrame();
        EXPECT_EQ(Log(), "Second;");
        DestroyGameObjects();
    }
}

// The changes are made by managed code. Toggle returns the new state, false and then true, and
// each result is compared with the native one and with the callback it causes.
TEST_F(ScriptBehaviour, EnabledAndGUILayoutGoThroughTheInternalCalls)
{
    GameObject* go = MakeGameObject(true);
    MonoBehaviour* behaviour = Add(*go, "Recorder");
    Log();
    void* args[] = {behaviour->GetInstance()};
    EXPECT_FALSE(IsBoxedTrue(InvokeScriptTestStatic("BehaviourCalls", "Toggle", 1, args)));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(Log(), "OnDisable;");
    EXPECT_TRUE(IsBoxedTrue(InvokeScriptTestStatic("BehaviourCalls", "Toggle", 1, args)));
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_EQ(Log(), "OnEnable;");
    EXPECT_FALSE(IsBoxedTrue(InvokeScriptTestStatic("BehaviourCalls", "ToggleGUILayout", 1, args)));
    EXPECT_FALSE(behaviour->GetUseGUILayout());

    // A destroyed receiver raises the null-reference exception; nothing runs.
    MonoObject* wrapper = behaviour->GetInstance();
    DestroyObjectImmediateChecked(behaviour);
    // Drops what the destruction logged, so the empty log at the end speaks for the failed call
    // alone.
    Log();
    MonoClass* calls = ScriptTestClass("BehaviourCalls");
    void* stale[] = {wrapper};
    MonoObject* exception = nullptr;
    // Invoked directly, so that the expected exception can be caught and examined here.
    mono_runtime_invoke(mono_class_get_method_from_name(calls, "Toggle", 1), nullptr, stale, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptBehaviour, DebugLogsWithTheModesOfItsSeveritiesAndTheContext)
{
    GameObject* go = MakeGameObject(true);
    MonoBehaviour* context = Add(*go, "SecondRecorder");
    void* args[] = {context->GetInstance()};
    LogRecorder log;
    InvokeScriptTestStatic("BehaviourCalls", "LogAll", 1, args);
    struct Expected
    {
        const char* message;
        int mode;
        bool withContext;
    };
    // The size is asserted before the records are indexed. ASSERT leaves just this lambda, so a
    // mismatch in length does not stop the rest of the test.
    auto expectRecords = [](const LogRecorder& recorder, const std::vector<Expected>& expected, int contextID) {
        ASSERT_EQ(recorder.Records().size(), expected.size()) << recorder.Messages();
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const RecordedLog& record = recorder.Records()[i];
            EXPECT_EQ(record.message, expected[i].message);
            EXPECT_EQ(record.mode, expected[i].mode) << record.message;
            // A message logged without a context must carry the instance ID 0.
            EXPECT_EQ(record.instanceID, expected[i].withContext ? contextID : 0) << record.message;
        }
    };
    // The mode follows the severity and not the context: "careful" and "warned" share one, as do
    // "broken" and "failed". A null message is logged as the word Null.
    expectRecords(log,
                  {{"42", 0x4400, false},
                   {"careful", 0x4200, false},
                   {"broken", 0x4100, false},
                   {"with context", 0x4400, true},
                   {"warned", 0x4200, true},
                   {"failed", 0x4100, true},
                   {"Null", 0x4400, false},
                   {"1.5", 0x4400, false}},
                  context->GetInstanceID());

    // A destroyed context still names its instance ID.
    const int id = context->GetInstanceID();
    MonoObject* wrapper = context->GetInstance();
    DestroyObjectImmediateChecked(context);
    LogRecorder afterDestroy;
    void* staleArgs[] = {wrapper};
    InvokeScriptTestStatic("BehaviourCalls", "LogAll", 1, staleArgs);
    // Index 3 is "with context", the first message of LogAll that has a context, so at least four
    // records are needed.
    ASSERT_GE(afterDestroy.Records().size(), 4u);
    EXPECT_EQ(afterDestroy.Records()[3].instanceID, id);

    // The overloaded names reach the same forms: the context ones and print.
    LogRecorder overloads;
    // A new behaviour is needed because the earlier context is destroyed by now.
    MonoBehaviour* other = Add(*go, "SecondRecorder");
    void* otherArgs[] = {other->GetInstance()};
    InvokeScriptTestStatic("OverloadedLogger", "LogOverloads", 1, otherArgs);
    expectRecords(overloads,
                  {{"logged", 0x4400, true},
                   {"warned", 0x4200, true},
                   {"failed", 0x4100, true},
                   {"Null", 0x4400, true},
                   {"printed", 0x4400, false},
                   {"Null", 0x4400, false}},
                  other->GetInstanceID());

    // The error form takes the message as given: null throws and logs nothing.
    LogRecorder nullError;
    MonoObject* exception = nullptr;
    // LogErrorOfNull takes no arguments, and its exception is expected, so it is invoked directly.
    mono_runtime_invoke(mono_class_get_method_from_name(ScriptTestClass("BehaviourCalls"), "LogErrorOfNull", 0), nullptr,
                        nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
    EXPECT_TRUE(nullError.Records().empty());
}

TEST_F(ScriptBehaviour, TextAssetGivesItsTextAndEveryStoredByte)
{
    TextAsset* asset = NewObject<TextAsset>();
    // The length is given because a conversion from the bare literal would stop at the zero byte
    // and store two bytes instead of five.
    asset->AssignScript(std::string("ab\0cd", 5));
    MonoClass* klass = mono_class_from_name(ScriptTestManager().GetEngineImage(), "TolvuEngine", "TextAsset");
    ASSERT_NE(klass, nullptr);
    // Creating the object this way runs no constructor, so the wrapper has to be linked to the
    // native asset by hand before a script can read from it.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    LinkScriptInstance(*asset, wrapper);
    void* args[] = {wrapper};
    EXPECT_EQ(Unbox<int>(InvokeScriptTestStatic("BehaviourCalls", "ByteCount", 1, args)), 5);
    // The text ends at the zero byte, as the UTF-8 conversion reads it; ToString is the text.
    EXPECT_EQ(ManagedStringToStdString(reinterpret_cast<MonoString*>(InvokeScriptTestStatic("BehaviourCalls", "Text", 1, args))),
              "ab|ab");
    DestroySingleObject(asset);
}

TEST_F(ScriptBehaviour, ScriptsCreateScriptableObjectsByNameTypeAndNew)
{
    // Both scripts must exist before the lookups by name. Recorder is made so that its refusal
    // below is due to its base class and not to an unknown name.
    Script("AssetRecorder");
    Script("Recorder");
    // A null name selects the method without parameters; otherwise the name is passed as the one
    // argument.
    auto call = [](const char* method, const char* name) {
        void* args[] = {name ? NewManagedStringFromUtf8(name) : nullptr};
        return InvokeScriptTestStatic("ScriptableObjects", method, name ? 1 : 0, args);
    };
    std::vector<MonoBehaviour*> made;
    // Follows the wrapper's instance ID to the native object and checks that this object points
    // back to the same wrapper. It also checks that there is no game object and that the callbacks
    // ran once, in scriptable-object order.
    auto check = [&](MonoObject* object) {
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_object_get_class(object)), "AssetRecorder");
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(FindLoadedObjectByInstanceID(ManagedWrapperInstanceID(object)));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetInstance(), object);
        EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr);
        made.push_back(behaviour);
        EXPECT_EQ(Log(), "AOnEnable;AAwake;");
    };
    check(call("ByName", "AssetRecorder"));
    check(call("Generic", nullptr));
    {
        LogRecorder log;
        check(call("ByNew", nullptr));
        ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
        EXPECT_EQ(log.Records()[0].message, "TolvuScriptTests.AssetRecorder must be instantiated using the "
                                            "ScriptableObject.CreateInstance method instead of new AssetRecorder.");
        EXPECT_EQ(log.Records()[0].mode, 0x200);
    }
    struct Refusal
    {
        const char* name;
        const char* message;
    };
    const Refusal refusals[] = {
        {"Recorder", "Instance of Recorder couldn't be created. The the script class needs to derive from ScriptableObject."},
        {"NoSuchScript", "Instance of NoSuchScript couldn't be created because there is no script with that name."},
    };
    for (const Refusal& r : refusals)
    {
        LogRecorder log;
        // A refusal returns null and logs a single error. The two messages differ: one names a
        // class with the wrong base, the other a name with no script.
        EXPECT_EQ(call("ByName", r.name), nullptr);
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].message, r.message);
        EXPECT_EQ(log.Records()[0].mode, int(kError));
    }
    // These objects belong to no game object, so the fixture's clean-up would not reach them.
    for (MonoBehaviour* behaviour : made)
        DestroySingleObject(behaviour);
}

// This fixture's clock stands still, so the coroutine stays at its first yield.
TEST_F(ScriptBehaviour, ACoroutineStartIsSteppedAsACoroutine)
{
    GameObject* go = MakeGameObject(true);
    MonoBehaviour* behaviour = Add(*go, "CoroutineStart");
    // A Start that is a coroutine must not also be found as the plain kind, or it would be called
    // without being stepped.
    EXPECT_EQ(behaviour->GetMethod(kStartPlain), nullptr);
    // Two frames show both that Start is not called again and that the coroutine does not move
    // past its first yield.
    RunFrame();
    RunFrame();
    EXPECT_TRUE(behaviour->DidStart());
    EXPECT_EQ(Log(), "start;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u) << "waiting for a frame";
    // Destroyed here and not left to TearDown, so that the queue can be checked while the manager
    // still exists.
    DestroyGameObjects();
    EXPECT_EQ(m_Calls->GetCallCount(), 0u) << "destruction stopped it";
}

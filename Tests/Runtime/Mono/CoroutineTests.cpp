// Coroutines and invokes of script components over the player loop's real passes, with a
// virtual clock stepping 0.02 s of game time per frame (one fixed step each).
#include "ScriptLayerSupport.h"

#include "Host/HostClock.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Export/ScriptingObjectHelpers.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
std::function<void()> g_InUpdate;

class TestOperation : public AsyncOperation
{
public:
    bool done = false;
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
};

void Mark(const char* marker)
{
    MonoString* text = mono_string_new(mono_domain_get(), marker);
    void* args[] = {text};
    InvokeScriptTestStatic("LifeLog", "Add", 1, args);
}

class Coroutines : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptTestManager();
        ASSERT_NE(ScriptTestsImage(), nullptr);
        EnsureMessageHandler();
        CreateBehaviourManagers();
        HostUseVirtualClock(0);
        m_Time = NewObject<TimeManager>();
        m_Time->SetCaptureFramerate(50); // 0.02 s of game time per frame, times the scale
        m_Calls = NewObject<DelayedCallManager>();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        m_SavedHooks = GetPlayerLoopHooks();
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks = PlayerLoopHooks{};
        hooks.callDelayedCalls = [](int mask) { GetDelayedCallManager().Update(mask); };
        hooks.updateFixedBehaviours = [] {
            Mark("F");
            GetFixedBehaviourManager().Update();
        };
        hooks.updateBehaviours = [] {
            Mark("U");
            GetBehaviourManager().Update();
            if (g_InUpdate)
            {
                std::function<void()> call = std::move(g_InUpdate);
                g_InUpdate = nullptr;
                call();
            }
        };
        hooks.updateLateBehaviours = [] {
            Mark("L");
            GetLateBehaviourManager().Update();
        };
        hooks.renderFirstCameraList = [] { Mark("R"); };
        Frame();
        Frame();
        Log();
    }

    void TearDown() override
    {
        g_InUpdate = nullptr;
        for (int id : m_GameObjects)
            if (GameObject* go = dynamic_cast<GameObject*>(FindLoadedObjectByInstanceID(id)))
                DestroyObjectImmediateChecked(go);
        for (auto& entry : m_Scripts)
            DestroySingleObject(entry.second);
        GetPlayerLoopHooks() = m_SavedHooks;
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = nullptr;
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        HostSetClockSource(nullptr);
        ReleaseScriptTestManager();
    }

    // One player frame, its markers preceded by "|".
    void Frame()
    {
        Mark("|");
        PlayerLoop(false, true);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    static std::string Log() { return TakeScriptTestLog(); }

    MonoBehaviour* Waiter(bool active = true)
    {
        GameObject* go = CreateGameObject("Waiting", "Transform", nullptr);
        m_GameObjects.push_back(go->GetInstanceID());
        MonoScript* script = ScriptTestScript(m_Scripts, "Waiter");
        std::string error;
        Component* component = AddComponent(*go, ClassID(MonoBehaviour), script, &error);
        EXPECT_NE(component, nullptr) << error;
        if (!active)
            go->Deactivate(kNormalDeactivate);
        return static_cast<MonoBehaviour*>(component);
    }

    static bool Bool(MonoObject* boxed) { return boxed && *static_cast<MonoBoolean*>(mono_object_unbox(boxed)); }

    static MonoObject* Str(const char* text) { return text ? (MonoObject*)mono_string_new(mono_domain_get(), text) : nullptr; }

    // A method of the behaviour's instance; the exception, if any, in *thrown.
    static MonoObject* Call(MonoBehaviour* behaviour, const char* name, std::initializer_list<void*> args = {},
                            MonoObject** thrown = nullptr)
    {
        MonoMethod* method = nullptr;
        for (MonoClass* k = ScriptTestClass("Waiter"); k && !method; k = mono_class_get_parent(k))
            method = mono_class_get_method_from_name(k, name, int(args.size()));
        EXPECT_NE(method, nullptr) << name;
        std::vector<void*> values(args);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, behaviour->GetInstance(), values.data(), &exception);
        if (thrown)
            *thrown = exception;
        else
            EXPECT_EQ(exception, nullptr) << name;
        return result;
    }

    static void SetSeconds(float seconds)
    {
        SetScriptTestStatic("Waiter", "seconds", &seconds);
    }

    // Starts Run(kind) from inside the next frame's Update pass, as a script's Update would.
    void StartInUpdate(MonoBehaviour* behaviour, const char* kind)
    {
        std::string copy = kind;
        g_InUpdate = [behaviour, copy] { behaviour->StartCoroutineByName("Run", Str(copy.c_str())); };
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    PlayerLoopHooks m_SavedHooks{};
    std::vector<int> m_GameObjects;
    std::map<std::string, MonoScript*> m_Scripts;
};

// Each wait started during Update: where "after" lands in the markers of the frames that
// follow (F fixed step, U update, L late update, R rendering, | a new frame).
TEST_F(Coroutines, YieldTimingOverThePlayerLoop)
{
    struct Case
    {
        const char* kind;
        float seconds;
        float timeScale;
        const char* expected;
    };
    const Case cases[] = {
        // null: the next frame, in the pass after Update.
        {"null", 0, 1, "|;F;U;before null;L;R;|;F;U;after null;L;R;|;F;U;L;R;"},
        // A zero wait is still due only in the next frame; a negative one the same.
        {"seconds", 0, 1, "|;F;U;before seconds;L;R;|;F;U;after seconds;L;R;|;F;U;L;R;"},
        {"seconds", -1, 1, "|;F;U;before seconds;L;R;|;F;U;after seconds;L;R;|;F;U;L;R;"},
        // 0.05 s from t: frames reach t+0.02, t+0.04, t+0.06: the third frame.
        {"seconds", 0.05f, 1, "|;F;U;before seconds;L;R;|;F;U;L;R;|;F;U;L;R;|;F;U;after seconds;L;R;"},
        // Time scale 2: 0.04 s of game time a frame: t+0.04, t+0.08: the second frame.
        {"seconds", 0.05f, 2, "|;F;F;U;before seconds;L;R;|;F;F;U;L;R;|;F;F;U;after seconds;L;R;|;F;F;U;L;R;"},
        {"fixed", 0, 1, "|;F;U;before fixed;L;R;|;F;after fixed;U;L;R;|;F;U;L;R;"},
        // The same frame, after rendering.
        {"endOfFrame", 0, 1, "|;F;U;before endOfFrame;L;R;after endOfFrame;|;F;U;L;R;|;F;U;L;R;"},
        // Any other object waits like null.
        {"other", 0, 1, "|;F;U;before other;L;R;|;F;U;after other;L;R;|;F;U;L;R;"},
        // Waiting on a running coroutine (two frames of nulls): resumed as soon as it ends.
        {"running", 0, 1, "|;F;U;before running;L;R;|;F;U;L;R;|;F;U;inner done;after running;L;R;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.seconds) + " x" + std::to_string(c.timeScale));
        m_Time->SetTimeScale(c.timeScale);
        SetSeconds(c.seconds);
        MonoBehaviour* behaviour = Waiter();
        Frame(); // Start and the first frame of the behaviour
        Log();
        StartInUpdate(behaviour, c.kind);
        const int frames = c.seconds > 0 ? 4 : 3;
        Frames(frames);
        EXPECT_EQ(Log(), c.expected);
        EXPECT_EQ(behaviour->GetCoroutineCount(), 0u) << "each ended";
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
    m_Time->SetTimeScale(1);
}

// Enumerators other than a yield method's iterator over an object: a hand-written one, whose
// Current must be called each step (it logs and decides the wait), and an iterator of a value
// type, whose boxed elements wait like null.
TEST_F(Coroutines, EnumeratorsOtherThanObjectIteratorsAreAskedForTheirCurrent)
{
    struct Case
    {
        const char* starter;
        const char* expected;
    };
    const Case cases[] = {
        {"StartLogging",
         "|;F;U;move 1;current 1;L;R;move 2;current 2;|;F;U;move 3;L;R;|;F;U;L;R;"},
        {"StartNumbers", "|;F;U;one;L;R;|;F;U;two;L;R;|;F;U;numbers done;L;R;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.starter);
        MonoBehaviour* behaviour = Waiter();
        Frame();
        Log();
        std::string starter = c.starter;
        g_InUpdate = [behaviour, starter] { Call(behaviour, starter.c_str()); };
        Frames(3);
        EXPECT_EQ(Log(), c.expected);
        EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
        EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    }
}

// Start as a coroutine: stepped at once, resumed in the next frame's pass after Update.
TEST_F(Coroutines, ACoroutineStartRunsAndResumes)
{
    GameObject* go = CreateGameObject("Starter", "Transform", nullptr);
    m_GameObjects.push_back(go->GetInstanceID());
    MonoScript* script = ScriptTestScript(m_Scripts, "CoroutineStart");
    std::string error;
    ASSERT_NE(AddComponent(*go, ClassID(MonoBehaviour), script, &error), nullptr) << error;
    Frames(2);
    // Start runs in the frame-start pass, before the first fixed step and Update.
    EXPECT_EQ(Log(), "|;start;F;U;L;R;|;F;U;resumed;L;R;");
}

// A coroutine that already ended: yielding its handle continues in the same pass.
TEST_F(Coroutines, YieldingAFinishedCoroutineContinuesAtOnce)
{
    MonoBehaviour* behaviour = Waiter();
    Frame();
    Log();
    Call(behaviour, "Keep");
    Frames(3);
    EXPECT_EQ(Log(), "|;F;U;L;R;|;F;U;inner done;L;R;|;F;U;L;R;");
    StartInUpdate(behaviour, "kept");
    Frame();
    EXPECT_EQ(Log(), "|;F;U;before kept;after kept;L;R;");
}

TEST_F(Coroutines, ASecondWaiterIsLoggedAndNeverResumed)
{
    MonoBehaviour* behaviour = Waiter();
    Frame();
    Log();
    Call(behaviour, "Keep");
    LogRecorder log;
    behaviour->StartCoroutineByName("Run", Str("kept"));
    behaviour->StartCoroutineByName("Run", Str("kept"));
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    EXPECT_EQ(log.Records()[0].message, "Another coroutine is already waiting for this coroutine!\n"
                                        "Currently only one coroutine can wait for another coroutine!");
    EXPECT_EQ(log.Records()[0].mode, int(kLog));
    EXPECT_EQ(log.Records()[0].instanceID, behaviour->GetInstanceID());
    Frames(4);
    EXPECT_EQ(Log(), "before kept;before kept;|;F;U;L;R;|;F;U;inner done;after kept;L;R;|;F;U;L;R;|;F;U;L;R;")
        << "one after, not two";
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u) << "the refused one holds nothing";
}

TEST_F(Coroutines, StartRefusalsAndCoroutinesThatEndInTheirFirstStep)
{
    MonoBehaviour* inactive = Waiter(false);
    {
        LogRecorder log;
        EXPECT_EQ(Call(inactive, "StartLoopFromEnumerator"), nullptr);
        EXPECT_EQ(inactive->StartCoroutineByName("Loop", Str("x")), nullptr);
        ASSERT_EQ(log.Records().size(), 2u) << log.Messages();
        EXPECT_EQ(log.Records()[0].message, "Coroutine couldn't be started because the the game object 'Waiting' is inactive!");
        EXPECT_EQ(log.Records()[0].mode, int(kError));
        EXPECT_EQ(log.Records()[1].message,
                  "Coroutine 'Loop' couldn't be started because the the game object 'Waiting' is inactive!");
        EXPECT_EQ(inactive->GetCoroutineCount(), 0u);
    }
    MonoBehaviour* behaviour = Waiter();
    {
        LogRecorder log;
        EXPECT_EQ(behaviour->StartCoroutineByName("NoSuchMethod", nullptr), nullptr);
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].message, "Coroutine 'NoSuchMethod' couldn't be started!");
    }
    // Ended in the first step: no handle, nothing left behind.
    EXPECT_EQ(Call(behaviour, "StartEnds"), nullptr);
    EXPECT_EQ(Log(), "ends;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    // A running one from an enumerator has its handle.
    MonoObject* handle = Call(behaviour, "StartLoopFromEnumerator");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(mono_object_get_class(handle), ScriptTestManager().GetCommonClasses().coroutine);
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u);
    // A null enumerator raises before anything else.
    MonoObject* thrown = nullptr;
    Call(behaviour, "StartAutoNull", {}, &thrown);
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(thrown)), "NullReferenceException");
}

TEST_F(Coroutines, AThrowingCoroutineEndsAndItsWaiterIsNeverResumed)
{
    MonoBehaviour* behaviour = Waiter();
    LogRecorder log;
    behaviour->StartCoroutineByName("WaitsForThrower", nullptr);
    Frames(3);
    EXPECT_EQ(Log().find("after thrower"), std::string::npos);
    bool logged = false;
    for (const RecordedLog& r : log.Records())
        logged = logged || r.message.find("coroutine broke") != std::string::npos;
    EXPECT_TRUE(logged) << log.Messages();
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

// A resume whose call would nest past the limit is refused with the error naming MoveNext
// and the owner; the coroutine is let go, and the owner keeps running.
TEST_F(Coroutines, AResumeNestingTooDeeplyIsRefusedAndNamesMoveNextAndTheOwner)
{
    MonoBehaviour* behaviour = Waiter();
    Frame();
    Log();
    StartInUpdate(behaviour, "null");
    Frame();
    EXPECT_EQ(Log(), "|;F;U;before null;L;R;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u);
    std::vector<std::unique_ptr<ScriptCallNesting>> held;
    for (int i = ScriptCallNesting::Depth(); i < kMaxScriptCallNesting; ++i)
        held.push_back(std::make_unique<ScriptCallNesting>(static_cast<MonoMethod*>(nullptr), 0));
    m_Time->Update(); // the next frame
    LogRecorder log;
    m_Calls->Update(DelayedCallManager::kPassFrame);
    held.clear();
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    EXPECT_NE(log.Records()[0].message.find("nest too deeply (1000 levels): MoveNext of \"Waiting\" was not called"),
              std::string::npos)
        << log.Records()[0].message;
    EXPECT_EQ(log.Records()[0].instanceID, behaviour->GetInstanceID());
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    Frame();
    EXPECT_EQ(Log().find("after null"), std::string::npos) << "never resumed";
}

// StopCoroutine stops the named method's frame waits only; StopAllCoroutines stops all,
// also from inside a coroutine's own step.
TEST_F(Coroutines, StopCoroutineByNameAndStopAll)
{
    MonoBehaviour* behaviour = Waiter();
    behaviour->StartCoroutineByName("Loop", Str("a"));
    behaviour->StartCoroutineByName("Ticks", nullptr);
    Call(behaviour, "StartLoopFromEnumerator");
    behaviour->StartCoroutineByName("Run", Str("running")); // waits for Inner
    EXPECT_EQ(behaviour->GetCoroutineCount(), 5u);
    Log();
    Call(behaviour, "StopByName", {Str("Loop")});  // the "auto" loop has no method: kept
    Call(behaviour, "StopByName", {Str("Run")});   // waits for a coroutine: kept
    EXPECT_EQ(behaviour->GetCoroutineCount(), 4u) << "the 'a' loop stopped, the others kept";
    Frame();
    EXPECT_EQ(Log(), "|;F;U;tick1;auto;L;R;");
    Call(behaviour, "StopAllCoroutines");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    Frames(3);
    EXPECT_EQ(Log(), "|;F;U;L;R;|;F;U;L;R;|;F;U;L;R;");

    behaviour->StartCoroutineByName("StopsItself", nullptr);
    Frame();
    EXPECT_EQ(Log(), "stopping;|;F;U;L;R;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
}

TEST_F(Coroutines, DeactivationStopsCoroutinesDisablingDoesNot)
{
    MonoBehaviour* behaviour = Waiter();
    behaviour->StartCoroutineByName("Loop", Str("on"));
    float delay = 0.03f, rate = 0.04f;
    Call(behaviour, "InvokeFor", {Str("Ping"), &delay, &rate});
    Log();
    behaviour->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(Log(), "|;F;U;on;L;R;|;F;ping;U;on;L;R;") << "a disabled behaviour keeps both";
    behaviour->SetEnabled(true);
    behaviour->GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    EXPECT_TRUE(behaviour->IsInvoking(nullptr)) << "invokes survive deactivation";
    behaviour->GetGameObject().Activate();
    Frames(2);
    EXPECT_EQ(Log(), "|;F;U;L;R;|;F;ping;U;L;R;") << "no coroutine, the invoke still runs";

    // A level-switch deactivation keeps them.
    behaviour->StartCoroutineByName("Loop", Str("kept"));
    behaviour->Deactivate(kLevelSwitchDeactivate);
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u);

    // Destruction stops the coroutine at once; the invoke of the dead object is dropped
    // when it falls due (within one repeat interval).
    DestroyObjectImmediateChecked(&behaviour->GetGameObject());
    EXPECT_EQ(m_Calls->GetCallCount(), 1u) << "only the invoke";
    Frames(3);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_EQ(Log(), "kept;|;F;U;L;R;|;F;U;L;R;|;F;U;L;R;") << "neither ran again";
}

TEST_F(Coroutines, InvokeRepeatingCancelAndIsInvoking)
{
    MonoBehaviour* behaviour = Waiter();
    float delay = 0.01f, zero = 0.0f, once = -1.0f, tiny = 0.000001f, rate = 0.04f;
    // Rate 0 behaves like Invoke: one call, then nothing is pending.
    Call(behaviour, "InvokeFor", {Str("Ping"), &delay, &zero});
    EXPECT_TRUE(Bool(Call(behaviour, "Invoking", {Str("Ping")})));
    EXPECT_FALSE(Bool(Call(behaviour, "Invoking", {Str("Pong")})));
    Frames(2);
    EXPECT_EQ(Log(), "|;F;ping;U;L;R;|;F;U;L;R;");
    EXPECT_FALSE(Bool(Call(behaviour, "Invoking", {nullptr})));

    MonoObject* thrown = nullptr;
    Call(behaviour, "InvokeFor", {Str("Ping"), &delay, &tiny}, &thrown);
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(ManagedStringToStdString(mono_object_to_string(thrown, nullptr)).find(
                  "Invoke repeat rate has to be larger than 0.00001F)") != std::string::npos,
              true);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u) << "nothing scheduled";

    Call(behaviour, "InvokeFor", {Str("Ping"), &delay, &rate});
    Call(behaviour, "InvokeFor", {Str("Pong"), &delay, &once});
    EXPECT_TRUE(Bool(Call(behaviour, "Invoking", {nullptr})));
    Call(behaviour, "Cancel", {Str("Pong")});
    EXPECT_FALSE(Bool(Call(behaviour, "Invoking", {Str("Pong")})));
    EXPECT_TRUE(Bool(Call(behaviour, "Invoking", {Str("Ping")})));
    Frames(3);
    // Due at t+0.01, then every 0.04 s: frames at t+0.02 and t+0.06 call it.
    EXPECT_EQ(Log(), "|;F;ping;U;L;R;|;F;U;L;R;|;F;ping;U;L;R;");
    Call(behaviour, "Cancel", {nullptr});
    EXPECT_FALSE(Bool(Call(behaviour, "Invoking", {nullptr})));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

// A level load's operation: resumed by its completion, on the main thread, not by a frame.
TEST_F(Coroutines, WaitingOnAnAsyncOperation)
{
    TestOperation* operation = new TestOperation;
    MonoObject* managed = mono_object_new(mono_domain_get(), ScriptTestClass("TestOperation"));
    mono_runtime_object_init(managed);
    void* pointer = operation;
    mono_field_set_value(managed, mono_class_get_field_from_name(ScriptTestClass("TestOperation"), "m_Ptr"), &pointer);
    SetScriptTestStatic("Waiter", "operation", managed);
    uint32_t keep = mono_gchandle_new(managed, 1);

    MonoBehaviour* behaviour = Waiter();
    behaviour->StartCoroutineByName("Run", Str("operation"));
    EXPECT_TRUE(operation->HasCoroutineCallback());
    EXPECT_EQ(operation->GetRetainCount(), 2) << "the wait holds the operation";
    {
        // A second coroutine on the same operation is told, and goes on next frame.
        LogRecorder log;
        behaviour->StartCoroutineByName("Run", Str("operation"));
        ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
        EXPECT_EQ(log.Records()[0].message, "This asynchronous operation is already being yielded from another "
                                            "coroutine. An asynchronous operation can only be yielded once.");
        EXPECT_EQ(log.Records()[0].mode, int(kError));
    }
    Frames(2);
    EXPECT_EQ(Log(), "before operation;before operation;|;F;U;after operation;L;R;|;F;U;L;R;");
    operation->done = true;
    operation->InvokeCoroutine(); // what the preload manager does once the load is done
    EXPECT_EQ(Log(), "after operation;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    EXPECT_EQ(operation->GetRetainCount(), 1);

    // Already done: it waits only for the next frame.
    behaviour->StartCoroutineByName("Run", Str("operation"));
    Frame();
    EXPECT_EQ(Log(), "before operation;|;F;U;after operation;L;R;");

    // Stopped while waiting: the operation forgets the coroutine and is given back.
    operation->done = false;
    behaviour->StartCoroutineByName("Run", Str("operation"));
    behaviour->StopCoroutine("Run");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u) << "StopCoroutine leaves an operation wait alone";
    behaviour->StopAllCoroutines();
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    EXPECT_EQ(operation->GetRetainCount(), 1);
    operation->InvokeCoroutine();
    EXPECT_EQ(Log(), "before operation;");

    SetScriptTestStatic("Waiter", "operation", nullptr);
    mono_gchandle_free(keep);
    operation->Release();
}

// The Coroutine handles' finalizers run on the collector's thread while coroutines start and
// end on this one: a release reaching engine state from there would be logged as such.
TEST_F(Coroutines, CollectionsWhileCoroutinesStartAndEndTouchNothingOffTheMainThread)
{
    MonoBehaviour* behaviour = Waiter();
    LogRecorder log;
    int count = 200;
    for (int round = 0; round < 5; ++round)
    {
        Call(behaviour, "Churn", {&count});
        Frames(2);
        InvokeScriptTestStatic("Waiter", "Collect", 0, nullptr);
    }
    Frames(4);
    InvokeScriptTestStatic("Waiter", "Collect", 0, nullptr);
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_TRUE(log.Records().empty()) << log.Messages();
}

class ScriptCalls : public Coroutines
{
protected:
    MonoBehaviour* Receiver()
    {
        GameObject* go = CreateGameObject("Receiving", "Transform", nullptr);
        m_GameObjects.push_back(go->GetInstanceID());
        MonoScript* script = ScriptTestScript(m_Scripts, "Receiver");
        std::string error;
        Component* component = AddComponent(*go, ClassID(MonoBehaviour), script, &error);
        EXPECT_NE(component, nullptr) << error;
        return static_cast<MonoBehaviour*>(component);
    }
};

MonoObject* BoxInt(int32_t v)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &v);
}
MonoObject* BoxFloat(float v)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &v);
}
MonoObject* BoxDouble(double v)
{
    return mono_value_box(mono_domain_get(), mono_get_double_class(), &v);
}

// SendMessage's argument against the parameter: numbers converted (toward zero into an int),
// an object parameter taking anything.
TEST_F(ScriptCalls, NumberArgumentsAreConvertedToTheParameterType)
{
    MonoBehaviour* behaviour = Receiver();
    struct Case
    {
        const char* method;
        MonoObject* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"TakeInt", BoxFloat(2.9f), "int 2;"},
        {"TakeInt", BoxFloat(-2.9f), "int -2;"},
        {"TakeInt", BoxDouble(7.99), "int 7;"},
        {"TakeInt", BoxDouble(1e12), "int 2147483647;"},
        {"TakeInt", BoxInt(9), "int 9;"},
        {"TakeFloat", BoxInt(3), "float 3;"},
        {"TakeFloat", BoxDouble(0.25), "float 0.25;"},
        {"TakeDouble", BoxInt(-4), "double -4;"},
        {"TakeDouble", BoxFloat(0.5f), "double 0.5;"},
        {"TakeObject", BoxInt(5), "object 5;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogRecorder log;
        EXPECT_TRUE(SendMessageToGameObject(behaviour->GetGameObject(), c.method, c.argument));
        EXPECT_EQ(Log(), c.expected);
        EXPECT_TRUE(log.Records().empty()) << log.Messages();
    }
    LogRecorder log;
    SendMessageToGameObject(behaviour->GetGameObject(), "TakeInt", nullptr);
    ASSERT_EQ(log.Records().size(), 1u) << log.Messages();
    EXPECT_EQ(log.Records()[0].message, "Failed to call function TakeInt of class Receiver\n"
                                        "Calling function TakeInt with no parameters but the function requires 1.");
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptCalls, AMessageHandledByAnEnumeratorMethodRunsAsACoroutine)
{
    MonoBehaviour* behaviour = Receiver();
    EXPECT_TRUE(SendMessageToGameObject(behaviour->GetGameObject(), "Routine", Str("sent")));
    EXPECT_EQ(Log(), "routine sent;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u);
    Frame();
    EXPECT_EQ(Log(), "|;F;U;routine resumed;L;R;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 0u);
}

// The engine's own messages reach the script with their data; the ones marked so skip a
// disabled behaviour; a handler that is a coroutine runs as one.
TEST_F(ScriptCalls, EngineMessagesReachScriptsWithTheirData)
{
    MonoBehaviour* behaviour = Receiver();
    GameObject& go = behaviour->GetGameObject();
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    m_GameObjects.push_back(other->GetInstanceID());
    go.SendMessage(kLevelWasLoaded, MessageData::Int(3));
    go.SendMessage(kApplicationPause, MessageData::Bool(true));
    go.SendMessage(kJointBreak, MessageData::Float(2.5f));
    go.SendMessage(kParticleCollision, MessageData::Pointer(other, ClassID(GameObject)));
    go.SendMessage(kWillRenderObject);
    EXPECT_EQ(Log(), "level 3;pause True;joint 2.5;particle Other;willRender;");

    behaviour->SetEnabled(false);
    go.SendMessage(kWillRenderObject);
    go.SendMessage(kBecameVisible);
    EXPECT_EQ(Log(), "visible;") << "OnWillRenderObject skips a disabled behaviour";
    behaviour->SetEnabled(true);

    go.SendMessage(kApplicationQuit);
    EXPECT_EQ(Log(), "quit;");
    EXPECT_EQ(behaviour->GetCoroutineCount(), 1u);
    Frame();
    EXPECT_EQ(Log(), "|;F;U;quit resumed;L;R;");
}
}

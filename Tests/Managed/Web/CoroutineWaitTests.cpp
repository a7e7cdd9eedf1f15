// Script coroutines that yield a web request or the on-screen keyboard, run over the player
// loop's delayed-call passes with a virtual clock (0.02 s of game time a frame) and the web
// transfers pumped between frames, as the shell's run loop does.
#include "Common/HostTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/ManagedTestSupport.h"
#include "Host/HostClock.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/Export/DeviceBindings.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include "TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace
{
// Runs coroutines of a C# test behaviour, WebWaiter, frame by frame and follows them through the
// text log that the script keeps. The fixture puts its own time and delayed-call managers into the
// global table and installs a minimal set of player loop hooks, so a frame is one pump of the
// connections followed by one player loop pass. A test starts a coroutine by name, holds back the
// server's reply or keeps the keyboard open, then checks the log before and after the release.
// Tear-down depends on its order: the gate is opened and the transfers are drained while the hooks
// and managers are still in place.
MonoImage* WebTestImage()
{
    static MonoImage* image = [] {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_WEB_TEST_ASSEMBLY);
        return assembly ? mono_assembly_get_image(assembly) : nullptr;
    }();
    return image;
}

MonoClass* WaiterClass()
{
    return WebTestImage() ? mono_class_from_name(WebTestImage(), "TolvuWebTests", "WebWaiter") : nullptr;
}

// Taking also empties the log, so a second call returns only what was written since. Callers that
// wait for output therefore append each result to their own string.
std::string TakeLog()
{
    MonoMethod* take = mono_class_get_method_from_name(WaiterClass(), "TakeLog", 0);
    return ManagedText(mono_runtime_invoke(take, nullptr, nullptr, nullptr));
}

// The script object outlives a single test: it is registered with the Mono manager, and later
// fixtures get it back from FindScriptForClass. A new one needs its identity set before it is
// registered, and its method cache built before a behaviour can use it.
MonoScript* WaiterScript()
{
    MonoManager& manager = GetMonoManager();
    MonoScript* script = manager.FindScriptForClass(WaiterClass());
    if (script == nullptr)
    {
        script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript), 0, nullptr, kCreateDefault));
        Object::AssignNewInstanceID(script);
        script->Reset();
        script->SetClassIdentity("WebWaiter", "TolvuWebTests", "WebTests.dll");
        manager.RegisterScript(script);
        script->BuildMethodCache(WaiterClass(), mono_domain_get(), manager);
    }
    return script;
}

// Suits reference-type fields only, because the runtime writes the field's contents into a single
// object pointer. The field is looked up on the object's runtime class.
MonoObject* Field(MonoObject* object, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

class WebCoroutines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(WaiterClass(), nullptr);
        server.reset(new TestHTTPServer([this](const TestHTTPRequest& r, TestHTTPConnection& c) {
            if (r.target == "/crossdomain.xml")
                c.SendResponse(200, "OK", "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>");
            else if (r.target == "/slow")
            {
                // Blocks this reply until the test opens the gate, or for 20 seconds at most,
                // which is what keeps a request pending for as many frames as a test wants.
                slow.Wait(20.0);
                c.SendResponse(200, "OK", "late");
            }
            else
                c.SendResponse(200, "OK", "hello");
        }));
        ASSERT_TRUE(server->IsRunning());

        StartVirtualHostTime();
        m_Time = NewObject<TimeManager>();
        // A capture rate of 50 fixes the step at 1/50 = 0.02 s, whatever the real time between
        // frames.
        m_Time->SetCaptureFramerate(50);
        m_Calls = NewObject<DelayedCallManager>();
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = m_Calls;
        // A copy is kept because the next lines overwrite the shared hooks in place. Clearing them
        // first leaves delayed calls and behaviour updates as the only two hooks set.
        m_SavedHooks = GetPlayerLoopHooks();
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks = PlayerLoopHooks{};
        hooks.callDelayedCalls = [](int mask) { GetDelayedCallManager().Update(mask); };
        hooks.updateBehaviours = [] { GetBehaviourManager().Update(); };

        std::string error;
        m_GameObject = CreateGameObject("Waiter", "Transform", nullptr);
        Component* component = AddComponent(*m_GameObject, ClassID(MonoBehaviour), WaiterScript(), &error);
        ASSERT_NE(component, nullptr) << error;
        behaviour = static_cast<MonoBehaviour*>(component);
        managed = NativeObjectToManaged(behaviour);
        ASSERT_NE(managed, nullptr);
        // One frame lets the new behaviour start, and the log is then emptied so that tests see
        // only their own coroutine's output.
        Frame();
        TakeLog();
    }

    void TearDown() override
    {
        // Must come first: a handler still waiting at the gate would otherwise hold its connection
        // open and stall the drain below. Tests that have already opened it lose nothing.
        slow.Open();
        EndWhatTheScriptOpened();
        if (m_GameObject)
            DestroyObjectImmediateChecked(m_GameObject);
        // Draining runs whole frames, so it has to happen before the hooks are restored and the
        // managers removed.
        EXPECT_TRUE(Frames(1000, [] { return GetActiveURLConnectionCount() == 0; }));
        GetPlayerLoopHooks() = m_SavedHooks;
        // The table entries are cleared before the objects are destroyed, so the globals do not
        // point at dead managers.
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = nullptr;
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        HostSetClockSource(nullptr);
        server.reset();
    }

    // Ended here as a game ends them: the runtime runs no finalizer at exit, so a request or
    // a keyboard left to the collector would keep its engine record to the end of the process.
    void EndWhatTheScriptOpened()
    {
        // SetUp can stop at a failed assertion before the wrapper exists, and TearDown still runs
        // then.
        if (managed == nullptr)
            return;
        const std::pair<const char*, const char*> ends[] = {{"request", "Dispose"}, {"keyboard", "Destroy"}};
        for (const auto& [field, method] : ends)
        {
            MonoObject* opened = Field(managed, field);
            // A test opens either a request or a keyboard, so the field it did not use is null and
            // is skipped.
            if (opened == nullptr)
                continue;
            MonoMethod* end = mono_class_get_method_from_name(mono_object_get_class(opened), method, 0);
            ASSERT_NE(end, nullptr) << method;
            MonoObject* exception = nullptr;
            mono_runtime_invoke(end, opened, nullptr, &exception);
            EXPECT_EQ(exception, nullptr) << field;
        }
    }

    void Frame()
    {
        PumpURLConnections(0.005);
        PlayerLoop(false, true);
    }

    // Frames until the condition holds, at most count of them.
    bool Frames(int count, const std::function<bool()>& condition)
    {
        // The condition is tested before each frame and once more after the last. With count 20
        // and a condition that is always false, exactly 20 frames run; one that already holds runs
        // none.
        for (int i = 0; i < count; ++i)
        {
            if (condition())
                return true;
            Frame();
        }
        return condition();
    }

    // The coroutine runs up to its first yield inside this call, which is why tests can read
    // "started;" or "opened;" without running a frame.
    void Start(const char* method, const std::string& argument)
    {
        MonoObject* coroutine = behaviour->StartCoroutineByNameManaged(
            method, reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), argument.c_str())));
        ASSERT_NE(coroutine, nullptr);
    }

    // Declared before the server, whose handler waits on it, so that it is destroyed after the
    // server.
    TestGate slow;
    std::unique_ptr<TestHTTPServer> server;
    MonoBehaviour* behaviour = nullptr;
    MonoObject* managed = nullptr;
    GameObject* m_GameObject = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    PlayerLoopHooks m_SavedHooks;
};

TEST_F(WebCoroutines, AYieldedRequestResumesTheCoroutineOnceItIsDone)
{
    Start("WaitForRequest", server->URL("/slow"));
    EXPECT_EQ("started;", TakeLog());
    // Held by the server: the coroutine stays suspended however many frames pass.
    Frames(20, [] { return false; });
    EXPECT_EQ("", TakeLog());
    slow.Open();
    std::string log;
    // The condition has a side effect: each check moves new output into log, and the frames stop
    // at the first output. "late" in the expected text is the body of the held reply.
    ASSERT_TRUE(Frames(1000, [&] { return !(log += TakeLog()).empty(); }));
    EXPECT_EQ("resumed:True::late;", log);
    // Five more frames would expose a second resume, and the zero call count shows that no delayed
    // call is left scheduled.
    Frames(5, [] { return false; });
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}

// Stopping by name cancels only scheduled continue calls: the web wait carries on, resumes
// the coroutine once and releases it once.
TEST_F(WebCoroutines, StopCoroutineByNameLeavesAWebWaitAlone)
{
    Start("WaitForRequest", server->URL("/slow"));
    EXPECT_EQ("started;", TakeLog());
    // The count is compared with itself around the stop, so the test does not depend on how many
    // delayed calls a web wait uses.
    const size_t calls = m_Calls->GetCallCount();
    behaviour->StopCoroutine("WaitForRequest");
    EXPECT_EQ(calls, m_Calls->GetCallCount());
    slow.Open();
    std::string log;
    ASSERT_TRUE(Frames(1000, [&] { return !(log += TakeLog()).empty(); }));
    EXPECT_EQ("resumed:True::late;", log);
    Frames(5, [] { return false; });
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(0u, m_Calls->GetCallCount());
}

TEST_F(WebCoroutines, StopAllCoroutinesEndsAWebWaitWithoutResumingIt)
{
    Start("WaitForRequest", server->URL("/slow"));
    EXPECT_EQ("started;", TakeLog());
    behaviour->StopAllCoroutines();
    // Unlike a stop by name, this removes the wait's delayed calls at once, before the server has
    // answered. The gate is then opened to show that a reply arriving later does not wake the
    // coroutine.
    EXPECT_EQ(0u, m_Calls->GetCallCount());
    slow.Open();
    Frames(30, [] { return false; });
    EXPECT_EQ("", TakeLog());
}

class KeyboardCoroutines : public WebCoroutines
{
protected:
    void SetUp() override
    {
        // The window and the view are fixture members, so the pointers handed out here stay valid
        // through TearDown.
        window.AddSubview(&game);
        SetMainWindow(&window);
        CreateKeyboardViewController();
        WebCoroutines::SetUp();
    }
    void TearDown() override
    {
        // The base tear-down comes first because it calls Destroy on the script's keyboard and
        // removes the behaviour, after which no keyboard wait may remain. Only then are the
        // records, the main window and the keyboard layer let go.
        WebCoroutines::TearDown();
        EXPECT_EQ(0, GetScriptKeyboardWaitCount());
        ReleasePendingKeyboardRecords();
        SetMainWindow(nullptr);
        ReleaseKeyboardLayer();
    }
    HostWindow window;
    HostView game{HostLayerKind::kGLSurface};
};

// The wait lasts while the keyboard is open and ends once it closes.
TEST_F(KeyboardCoroutines, AYieldedKeyboardWaitsWhileItIsOpen)
{
    Start("WaitForKeyboard", "type here");
    EXPECT_EQ("opened;", TakeLog());
    MonoObject* keyboard = Field(managed, "keyboard");
    ASSERT_TRUE(IsScriptKeyboardOpen(keyboard));
    Frames(10, [] { return false; });
    EXPECT_EQ("", TakeLog());
    // The wait is counted natively while the coroutine is suspended, and the count must be back at
    // 0 once it has resumed.
    EXPECT_EQ(1, GetScriptKeyboardWaitCount());
    HideKeyboard();
    std::string log;
    ASSERT_TRUE(Frames(10, [&] { return !(log += TakeLog()).empty(); }));
    EXPECT_EQ("closed:False;", log);
    EXPECT_EQ(0, GetScriptKeyboardWaitCount());
}

// A stopped coroutine is let go when the keyboard closes, neither resumed nor logged.
TEST_F(KeyboardCoroutines, AStoppedKeyboardWaitEndsQuietly)
{
    Start("WaitForKeyboard", "type here");
    EXPECT_EQ("opened;", TakeLog());
    // Capturing starts before the stop, so a message logged by the stop itself, by closing the
    // keyboard or in the five frames after it fails the test.
    LogCapture log;
    behaviour->StopAllCoroutines();
    HideKeyboard();
    Frames(5, [] { return false; });
    EXPECT_EQ("", TakeLog());
    EXPECT_EQ(0u, log.Count()) << (log.Count() ? log.Entries()[0].message : "");
    EXPECT_EQ(0, GetScriptKeyboardWaitCount());
}
} // namespace

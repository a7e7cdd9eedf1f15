// The GUI manager through real behaviours: the passes and their order by depth, the in-game
// windows' place, keyboard focus, the mouse claim, the tab search and failing GUI methods.
#include "GUIScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/ManagedEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kTypeNames[] = {"MouseDown", "MouseUp", "MouseMove", "MouseDrag", "KeyDown", "KeyUp", "ScrollWheel",
                                  "Repaint", "Layout", "DragUpdated", "DragPerform", "Ignore", "Used"};

// The bracket every pass goes through, recorded and then run as the engine runs it.
std::vector<std::string>* g_Calls = nullptr;
std::map<int, std::string>* g_Labels = nullptr;
ScriptGUIHooks g_Engine;

void RecordBegin(MonoObject* event, int skinMode, int instanceID, int useLayout, MonoObject* list)
{
    const InputEvent* record = ManagedEventRecord(event);
    const int type = record ? record->type : -1;
    auto label = g_Labels->find(instanceID);
    g_Calls->push_back("begin " + (label != g_Labels->end() ? label->second : std::to_string(instanceID)) + " " +
                       (type >= 0 && type <= 12 ? kTypeNames[type] : "?") + (useLayout ? "" : " direct"));
    g_Engine.beginGUI(event, skinMode, instanceID, useLayout, list);
}

void RecordEnd(int endLayout, int hostsWindows, MonoObject* list)
{
    if (hostsWindows)
        g_Calls->push_back("windows end");
    g_Engine.endGUI(endLayout, hostsWindows, list);
}

class ScriptedGUI : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGUIManager();
        InitGUIManager();
        g_Engine = GetScriptGUIHooks();
        g_Calls = &m_Calls;
        g_Labels = &m_Labels;
        m_Labels[0] = "windows";
        SetScriptGUIHooks({&RecordBegin, &RecordEnd, g_Engine.endGUIFromException, g_Engine.globalIDList});
        CallProbe("ClearLog", 0, nullptr);
        CallProbe("ResetGUIState", 0, nullptr);
    }

    void TearDown() override
    {
        DestroyGameObjects();
        SetScriptGUIHooks(g_Engine);
        CleanupGUIManager();
        CallProbe("ResetGUIState", 0, nullptr);
        g_Calls = nullptr;
        g_Labels = nullptr;
    }

    void DestroyGameObjects()
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
    }

    // A fresh manager and GUI state, for each of the runs a test compares.
    static void StartRun()
    {
        CleanupGUIManager();
        InitGUIManager();
        CallProbe("ResetGUIState", 0, nullptr);
    }

    // What the log caught, as "type message" lines.
    static void AppendLogged(const LogCapture& log, std::vector<std::string>& logged)
    {
        for (const LogCapture::Entry& entry : log.Entries())
            logged.push_back(std::to_string(entry.logType) + " " + entry.message);
    }

    // A game object with a recorder that leaves this depth in the layout pass.
    MonoBehaviour* Recorder(const std::string& label, int depth)
    {
        GameObject* gameObject = CreateGameObject(label, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        std::string error;
        Component* component = AddComponent(*gameObject, ClassID(MonoBehaviour), GUITestScript("GUIRecorder"), &error);
        EXPECT_NE(component, nullptr) << error;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        m_Labels[behaviour->GetInstanceID()] = label;
        MonoString* text = NewManagedStringFromUtf8(label.c_str());
        void* args[] = {behaviour->GetInstance(), text, &depth};
        CallProbe("Configure", 3, args);
        return behaviour;
    }

    static void SetInt(MonoBehaviour* behaviour, const char* field, int value)
    {
        void* args[] = {behaviour->GetInstance(), NewManagedStringFromUtf8(field), &value};
        CallProbe("SetInt", 3, args);
    }
    static void SetBool(MonoBehaviour* behaviour, const char* field, bool value)
    {
        MonoBoolean flag = value;
        void* args[] = {behaviour->GetInstance(), NewManagedStringFromUtf8(field), &flag};
        CallProbe("SetBool", 3, args);
    }
    static int UseBit(int type) { return 1 << type; }

    static InputEvent Event(int type, float x = 0, float y = 0)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.pressure = 1.0f;
        event.clickCount = 1;
        return event;
    }

    void Send(const InputEvent& event)
    {
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
    }

    // The lines the recorders logged since the last call.
    static std::vector<std::string> Log() { return TakeProbeLog(); }

    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }

    static int KeyboardControl() { return Unboxed<int>(CallProbe("KeyboardControl", 0, nullptr)); }
    static void SetKeyboardControl(int id)
    {
        void* args[] = {&id};
        CallProbe("SetKeyboardControlDirectly", 1, args);
    }
    static bool ManagedMouseUsed() { return Unboxed<MonoBoolean>(CallProbe("MouseUsed", 0, nullptr)) != 0; }

    std::vector<int> m_GameObjects;
    std::vector<std::string> m_Calls;
    std::map<int, std::string> m_Labels;
};

using Lines = std::vector<std::string>;

// Control IDs count on from run to run: the IDs of a run's " ids" lines and its keyboard
// controls are made relative to the first ID it logged (no keyboard control becomes -1000).
void MakeControlIDsRelative(Lines& lines, std::vector<int>& keyboardControls)
{
    int first = 0;
    for (std::string& line : lines)
    {
        const size_t at = line.find(" ids");
        if (at == std::string::npos)
            continue;
        std::istringstream ids(line.substr(at + 4));
        std::string relative = line.substr(0, at + 4);
        for (int id; ids >> id;)
        {
            if (first == 0)
                first = id;
            relative += " " + std::to_string(id - first);
        }
        line = relative;
    }
    for (int& control : keyboardControls)
        control = control == 0 ? -1000 : control - first;
}
} // namespace

// Depths 7, -1, 3 and 3 again, enabled in that order: the layout pass calls them in list
// order (the last hosting the windows' layout), an input event goes front to back with the
// windows in front of the first positive depth, the repaint goes back to front with the
// windows drawn after the behaviour that hosts them; equal depths keep their enabling order.
TEST_F(ScriptedGUI, PassesRunInDepthOrderWithTheWindowsInTheirPlace)
{
    Recorder("P", 7);
    Recorder("Q", -1);
    Recorder("R", 3);
    Recorder("S", 3);

    Send(Event(InputEvent::kMouseDown, 10, 20));
    EXPECT_EQ(Calls(), (Lines{"begin windows Layout", "begin P Layout", "begin Q Layout", "begin R Layout",
                              "begin S Layout", "windows end", "begin Q MouseDown", "begin windows MouseDown",
                              "begin R MouseDown", "windows end", "begin S MouseDown", "begin P MouseDown"}));
    EXPECT_EQ(Log(), (Lines{"P Layout", "Q Layout", "R Layout", "S Layout", "Q MouseDown at 10 20 button 0 clicks 1",
                            "R MouseDown at 10 20 button 0 clicks 1", "S MouseDown at 10 20 button 0 clicks 1",
                            "P MouseDown at 10 20 button 0 clicks 1"}));

    GetGUIManager().Repaint();
    EXPECT_EQ(Calls(), (Lines{"begin windows Layout", "begin P Layout", "begin Q Layout", "begin R Layout",
                              "begin S Layout", "windows end", "begin windows Repaint", "begin P Repaint",
                              "begin S Repaint", "begin R Repaint", "windows end", "begin Q Repaint"}));
    const std::vector<GUIManager::DepthRecord>& depths = GetGUIManager().GetDepthList();
    ASSERT_EQ(depths.size(), 4u);
    EXPECT_EQ(depths[0].depth, -1);
    EXPECT_EQ(depths[3].depth, 7);
}

// With a single behaviour of depth 0 or less the windows sit in front of the backmost one.
TEST_F(ScriptedGUI, WithoutAPositiveDepthTheWindowsSitInFrontOfTheBackmostBehaviour)
{
    Recorder("A", -2);
    Recorder("B", 0);
    Send(Event(InputEvent::kMouseUp));
    Lines calls = Calls();
    calls.erase(calls.begin(), calls.begin() + 4);
    EXPECT_EQ(calls, (Lines{"begin A MouseUp", "begin windows MouseUp", "begin B MouseUp", "windows end"}));
    GetGUIManager().Repaint();
    calls = Calls();
    calls.erase(calls.begin(), calls.begin() + 4);
    EXPECT_EQ(calls, (Lines{"begin windows Repaint", "begin B Repaint", "windows end", "begin A Repaint"}));
}

// A behaviour that uses the event stops it: those behind it never see it.
TEST_F(ScriptedGUI, AUsedEventGoesNoFurther)
{
    Recorder("Back", 5);
    MonoBehaviour* front = Recorder("Front", 1);
    SetInt(front, "useTypes", UseBit(InputEvent::kMouseDown));
    Send(Event(InputEvent::kMouseDown));
    const Lines log = Log();
    EXPECT_EQ(log.back(), "Front MouseDown at 0 0 button 0 clicks 1");
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
}

// Without any behaviour with OnGUI events are still queued and drained, nothing is called and
// the mouse is not used.
TEST_F(ScriptedGUI, WithoutGUIBehavioursEventsDrainAndTheMouseIsNotUsed)
{
    MonoBehaviour* claimer = Recorder("Claimer", 1);
    SetBool(claimer, "claimMouse", true);
    GetGUIManager().Repaint();
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    DestroyObjectImmediateChecked(claimer);
    Calls();
    Log();

    GUIManager& manager = GetGUIManager();
    manager.QueueEvent(Event(InputEvent::kMouseDown));
    manager.QueueEvent(Event(InputEvent::kKeyDown));
    EXPECT_EQ(manager.GetQueuedEventCount(), 2u);
    manager.SendQueuedEvents();
    EXPECT_EQ(manager.GetQueuedEventCount(), 0u);
    EXPECT_FALSE(manager.GetMouseUsed());
    manager.Repaint();
    EXPECT_FALSE(manager.GetMouseUsed());
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Log().empty());
}

// Behaviours that do not use the layout get every event directly, in list order, with no
// layout pass, no windows and no focus fix-up.
TEST_F(ScriptedGUI, BehavioursWithoutLayoutAreCalledDirectly)
{
    MonoBehaviour* first = Recorder("First", 9);
    MonoBehaviour* second = Recorder("Second", 1);
    for (MonoBehaviour* behaviour : {first, second})
    {
        MonoBoolean off = 0;
        void* args[] = {behaviour->GetInstance(), &off};
        CallProbe("SetUseGUILayout", 2, args);
    }
    GetGUIManager().SetKeyboardScriptInstanceID(12345);
    Send(Event(InputEvent::kMouseDown));
    GetGUIManager().Repaint();
    EXPECT_EQ(Calls(), (Lines{"begin First MouseDown direct", "begin Second MouseDown direct",
                              "begin First Repaint direct", "begin Second Repaint direct"}));
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), 12345);
}

// Keyboard focus stays with its behaviour while it takes part; when it is disabled the next
// event gives focus to the frontmost behaviour.
TEST_F(ScriptedGUI, ADisabledFocusOwnerHandsFocusToTheFrontBehaviour)
{
    MonoBehaviour* owner = Recorder("Owner", 5);
    MonoBehaviour* front = Recorder("Front", 2);
    Recorder("Back", 8);
    Send(Event(InputEvent::kKeyUp));
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), front->GetInstanceID()) << "no owner: the front one";
    GetGUIManager().SetKeyboardScriptInstanceID(owner->GetInstanceID());
    Send(Event(InputEvent::kKeyUp));
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), owner->GetInstanceID());
    owner->SetEnabled(false);
    Send(Event(InputEvent::kKeyUp));
    EXPECT_EQ(GetGUIManager().GetKeyboardScriptInstanceID(), front->GetInstanceID());
}

// A press that no control takes clears keyboard control; a release does not; a used press
// leaves it.
TEST_F(ScriptedGUI, AnUnusedPressClearsKeyboardControlAndAnUnusedReleaseDoesNot)
{
    MonoBehaviour* behaviour = Recorder("Only", 1);
    SetKeyboardControl(42);
    Send(Event(InputEvent::kMouseUp));
    EXPECT_EQ(KeyboardControl(), 42);
    Send(Event(InputEvent::kMouseDown));
    EXPECT_EQ(KeyboardControl(), 0);
    SetKeyboardControl(42);
    SetInt(behaviour, "useTypes", UseBit(InputEvent::kMouseDown));
    Send(Event(InputEvent::kMouseDown));
    EXPECT_EQ(KeyboardControl(), 42);
}

// A tab key-down that no control uses moves keyboard focus forward, back with shift; a used
// one does not.
TEST_F(ScriptedGUI, AnUnusedTabMovesKeyboardFocus)
{
    MonoBehaviour* behaviour = Recorder("Fields", 1);
    SetInt(behaviour, "keyboardControls", 3);
    SetBool(behaviour, "logIDs", true);
    GetGUIManager().Repaint();
    const Lines log = Log();
    ASSERT_EQ(log.size(), 4u);
    std::istringstream ids(log[3].substr(std::string("Fields ids ").size()));
    int first = 0, second = 0, third = 0;
    ids >> first >> second >> third;
    ASSERT_EQ(second, first + 1);
    ASSERT_EQ(third, first + 2);

    struct Case
    {
        int modifiers;
        bool used;
        int expected;
    };
    for (const Case& c : {Case{0, false, third}, Case{InputEvent::kShift, false, first}, Case{0, true, second}})
    {
        SCOPED_TRACE(c.modifiers);
        SetInt(behaviour, "useTypes", c.used ? UseBit(InputEvent::kKeyDown) : 0);
        SetKeyboardControl(second);
        InputEvent tab = Event(InputEvent::kKeyDown);
        tab.character = 9;
        tab.keyCode = 9;
        tab.modifiers = c.modifiers;
        Send(tab);
        EXPECT_EQ(KeyboardControl(), c.expected);
    }
}

// Only a repaint may claim the mouse: the claim holds until the next repaint that does not
// make it.
TEST_F(ScriptedGUI, TheMouseIsClaimedOnlyDuringTheRepaint)
{
    MonoBehaviour* claimer = Recorder("Claimer", 1);
    SetBool(claimer, "claimMouse", true);
    Send(Event(InputEvent::kKeyDown));
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    GetGUIManager().Repaint();
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    EXPECT_TRUE(ManagedMouseUsed());
    Send(Event(InputEvent::kMouseUp));
    EXPECT_TRUE(GetGUIManager().GetMouseUsed()) << "an unused release leaves the claim";
    SetBool(claimer, "claimMouse", false);
    GetGUIManager().Repaint();
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

// Moves are not queued: two moves and a press make one event, and the repaint after it is
// made from the press.
TEST_F(ScriptedGUI, MovesOnlyFeedTheNextRepaint)
{
    Recorder("Only", 1);
    GUIManager& manager = GetGUIManager();
    manager.QueueEvent(Event(InputEvent::kMouseMove, 1, 2));
    manager.QueueEvent(Event(InputEvent::kMouseMove, 3, 4));
    InputEvent press = Event(InputEvent::kMouseDown, 50, 60);
    press.button = 1;
    press.clickCount = 2;
    manager.QueueEvent(press);
    manager.QueueEvent(Event(InputEvent::kIgnore, 7, 7));
    EXPECT_EQ(manager.GetQueuedEventCount(), 1u);
    manager.SendQueuedEvents();
    Log();
    manager.Repaint();
    EXPECT_EQ(Log(), (Lines{"Only Layout", "Only Repaint at 50 60 button 1 clicks 2"}));
}

// An exception in OnGUI is logged with its message, the pass is closed and the next behaviour
// runs with a fresh pass; the GUI's own way out is taken silently.
TEST_F(ScriptedGUI, AFailingGUIMethodIsLoggedAndTheNextBehaviourRuns)
{
    MonoBehaviour* failing = Recorder("Failing", 1);
    MonoBehaviour* next = Recorder("Next", 2);
    SetInt(failing, "throwTypes", UseBit(InputEvent::kMouseDown));
    SetInt(failing, "keyboardControls", 1);
    SetInt(next, "keyboardControls", 1);
    SetBool(failing, "logIDs", true);
    SetBool(next, "logIDs", true);
    {
        LogCapture log;
        Send(Event(InputEvent::kMouseDown));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("thrown by Failing")) << log.Entries()[0].message;
    }
    const Lines lines = Log();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "Failing MouseDown at 0 0 button 0 clicks 1");
    EXPECT_EQ(lines[6], "Next MouseDown at 0 0 button 0 clicks 1");
    EXPECT_EQ(lines[3].substr(0, 8), "Next ids");
    EXPECT_EQ(lines[7], lines[3]) << "the next behaviour's IDs come from its own rewound list";

    SetInt(failing, "throwKind", 2);
    {
        LogCapture log;
        Send(Event(InputEvent::kMouseDown));
        EXPECT_EQ(log.Count(), 0u);
    }
    Log();
    EXPECT_FALSE(Unboxed<MonoBoolean>(CallProbe("InsideGUIPass", 0, nullptr)));
}

// With the engine's own hooks a behaviour's GUI call is one managed call (begin, OnGUI and end
// or the unwinding); with hooks of their own it is the three calls. Both give the same passes:
// the same lines in the same order, control IDs, keyboard focus through a tab, mouse claims,
// depths and results, and the same log for a thrown exception and none for the GUI's exit.
TEST_F(ScriptedGUI, TheOneCallPassGivesWhatTheThreeCallsGive)
{
    struct Step
    {
        InputEvent event;
        bool repaint;
    };
    InputEvent tab = Event(InputEvent::kKeyDown);
    tab.character = 9;
    InputEvent backTab = tab;
    backTab.modifiers = InputEvent::kShift;
    const Step steps[] = {
        {Event(InputEvent::kMouseDown, 10, 20), false}, {Event(InputEvent::kMouseUp, 10, 20), false},
        {Event(InputEvent::kMouseDown, 5, 5), true},    {tab, false},
        {tab, false},                                   {backTab, true},
        {Event(InputEvent::kKeyUp), false},             {Event(InputEvent::kMouseDrag, 1, 2), true},
    };
    struct Outcome
    {
        Lines lines;
        Lines logged;
        std::vector<int> depths;
        std::vector<int> keyboardControls;
        std::vector<int> mouseUsed;
        std::vector<int> bound;
        bool insideAfter;
    };
    const ScriptGUIHooks recording = GetScriptGUIHooks();
    auto run = [&](bool engineHooks) {
        StartRun();
        SetScriptGUIHooks(engineHooks ? g_Engine : recording);
        Outcome outcome;
        MonoBehaviour* front = Recorder("Front", -1);
        MonoBehaviour* failing = Recorder("Failing", 3);
        MonoBehaviour* exiting = Recorder("Exiting", 3);
        MonoBehaviour* back = Recorder("Back", 7);
        SetInt(front, "useTypes", UseBit(InputEvent::kMouseUp));
        SetInt(front, "keyboardControls", 2);
        SetInt(failing, "throwTypes", UseBit(InputEvent::kMouseDown) | UseBit(InputEvent::kKeyUp));
        SetInt(failing, "keyboardControls", 1);
        SetBool(failing, "logIDs", true);
        SetInt(exiting, "throwTypes", UseBit(InputEvent::kKeyDown) | UseBit(InputEvent::kRepaint));
        SetInt(exiting, "throwKind", 2);
        SetInt(back, "keyboardControls", 3);
        SetBool(back, "logIDs", true);
        SetBool(back, "claimMouse", true);
        Log();
        for (const Step& step : steps)
        {
            LogCapture log;
            Send(step.event);
            if (step.repaint)
                GetGUIManager().Repaint();
            AppendLogged(log, outcome.logged);
            for (const GUIManager::DepthRecord& record : GetGUIManager().GetDepthList())
                outcome.depths.push_back(record.depth);
            outcome.keyboardControls.push_back(KeyboardControl());
            outcome.mouseUsed.push_back(GetGUIManager().GetMouseUsed() ? 1 : 0);
        }
        outcome.lines = Log();
        MakeControlIDsRelative(outcome.lines, outcome.keyboardControls);
        for (MonoBehaviour* behaviour : {front, failing, exiting, back})
        {
            void* args[] = {behaviour->GetGUIIDList()};
            outcome.bound.push_back(Unboxed<MonoBoolean>(CallProbe("HasBoundGUIMethod", 1, args)) ? 1 : 0);
        }
        outcome.insideAfter = Unboxed<MonoBoolean>(CallProbe("InsideGUIPass", 0, nullptr)) != 0;
        DestroyGameObjects();
        Calls();
        return outcome;
    };

    const Outcome three = run(false);
    const Outcome one = run(true);
    EXPECT_EQ(three.bound, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(one.bound, (std::vector<int>{1, 1, 1, 1})) << "the engine's hooks take the one-call pass";
    EXPECT_EQ(one.lines, three.lines);
    EXPECT_EQ(one.logged, three.logged);
    EXPECT_EQ(one.depths, three.depths);
    EXPECT_EQ(one.keyboardControls, three.keyboardControls);
    EXPECT_EQ(one.mouseUsed, three.mouseUsed);
    EXPECT_FALSE(one.insideAfter);
    EXPECT_FALSE(three.insideAfter);
    // What the passes did, so that agreeing is not agreeing on nothing.
    EXPECT_EQ(std::count_if(one.logged.begin(), one.logged.end(),
                            [](const std::string& line) { return line.find("thrown by Failing") != std::string::npos; }),
              3);
    EXPECT_NE(std::find(one.lines.begin(), one.lines.end(), "Back Repaint at 5 5 button 0 clicks 1"), one.lines.end());
    EXPECT_EQ(std::set<int>(one.keyboardControls.begin(), one.keyboardControls.end()).size() > 1, true)
        << "the tabs move keyboard focus";
}

// A started behaviour's one-call pass is armed: later calls take what the first one found and
// test only that the instance and the list still live. Armed or looking everything up each
// time, the passes are the same, also where the state they found changes between events:
// hooks of their own put in and taken out again (their calls must then be made, and the
// armed calls found again), a behaviour destroyed, an exception thrown and the GUI's exit.
TEST_F(ScriptedGUI, ArmedGUICallsGiveWhatCallsThatLookEverythingUpGive)
{
    enum Action
    {
        kNothing,
        kOwnHooks,
        kEngineHooks,
        kDestroyExiting,
    };
    struct Step
    {
        InputEvent event;
        bool repaint;
        Action before;
    };
    InputEvent tab = Event(InputEvent::kKeyDown);
    tab.character = 9;
    const Step steps[] = {
        {Event(InputEvent::kMouseDown, 10, 20), false, kNothing},
        {Event(InputEvent::kMouseUp, 10, 20), true, kNothing},
        {tab, false, kNothing},
        {Event(InputEvent::kKeyUp), true, kOwnHooks},
        {Event(InputEvent::kMouseDown, 5, 5), false, kNothing},
        {Event(InputEvent::kMouseUp, 5, 5), true, kEngineHooks},
        {tab, true, kNothing},
        {Event(InputEvent::kKeyUp), true, kDestroyExiting},
        {Event(InputEvent::kMouseDrag, 1, 2), true, kNothing},
    };
    struct Outcome
    {
        Lines lines;
        Lines calls;
        Lines logged;
        std::vector<int> depths;
        std::vector<int> keyboardControls;
        std::vector<int> mouseUsed;
        std::vector<int> armed;
        bool insideAfter;
    };
    const ScriptGUIHooks recording = GetScriptGUIHooks();
    auto run = [&](bool arming) {
        StartRun();
        SetScriptGUICallArming(arming);
        SetScriptGUIHooks(g_Engine);
        Outcome outcome;
        MonoBehaviour* front = Recorder("Front", -1);
        MonoBehaviour* failing = Recorder("Failing", 3);
        MonoBehaviour* exiting = Recorder("Exiting", 3);
        MonoBehaviour* back = Recorder("Back", 7);
        const int exitingObject = m_GameObjects[2];
        SetInt(front, "useTypes", UseBit(InputEvent::kMouseUp));
        SetInt(front, "keyboardControls", 2);
        SetInt(failing, "throwTypes", UseBit(InputEvent::kMouseDown) | UseBit(InputEvent::kKeyUp));
        SetInt(failing, "keyboardControls", 1);
        SetBool(failing, "logIDs", true);
        SetInt(exiting, "throwTypes", UseBit(InputEvent::kKeyDown) | UseBit(InputEvent::kRepaint));
        SetInt(exiting, "throwKind", 2);
        SetInt(back, "keyboardControls", 3);
        SetBool(back, "logIDs", true);
        SetBool(back, "claimMouse", true);
        Log();
        Calls();
        for (const Step& step : steps)
        {
            if (step.before == kOwnHooks)
                SetScriptGUIHooks(recording);
            else if (step.before == kEngineHooks)
                SetScriptGUIHooks(g_Engine);
            else if (step.before == kDestroyExiting)
                DestroyObjectImmediateChecked(PPtr<GameObject>::FromInstanceID(exitingObject));
            LogCapture log;
            Send(step.event);
            if (step.repaint)
                GetGUIManager().Repaint();
            AppendLogged(log, outcome.logged);
            for (const GUIManager::DepthRecord& record : GetGUIManager().GetDepthList())
                outcome.depths.push_back(record.depth);
            outcome.keyboardControls.push_back(KeyboardControl());
            outcome.mouseUsed.push_back(GetGUIManager().GetMouseUsed() ? 1 : 0);
            int armed = 0;
            for (MonoBehaviour* behaviour : {front, failing, back})
                armed += behaviour->IsGUICallArmed() ? 1 : 0;
            outcome.armed.push_back(armed);
            for (const std::string& call : Calls())
                outcome.calls.push_back(call);
        }
        outcome.lines = Log();
        MakeControlIDsRelative(outcome.lines, outcome.keyboardControls);
        outcome.insideAfter = Unboxed<MonoBoolean>(CallProbe("InsideGUIPass", 0, nullptr)) != 0;
        DestroyGameObjects();
        SetScriptGUICallArming(true);
        SetScriptGUIHooks(recording);
        return outcome;
    };

    const Outcome lookedUp = run(false);
    const Outcome armed = run(true);
    EXPECT_EQ(lookedUp.armed, (std::vector<int>(std::size(steps), 0)));
    // Armed after each event with the engine's hooks, disarmed by hooks of their own until the
    // engine's come back and a call finds everything again.
    EXPECT_EQ(armed.armed, (std::vector<int>{3, 3, 3, 0, 0, 3, 3, 3, 3}));
    EXPECT_EQ(armed.lines, lookedUp.lines);
    EXPECT_EQ(armed.calls, lookedUp.calls);
    EXPECT_EQ(armed.logged, lookedUp.logged);
    EXPECT_EQ(armed.depths, lookedUp.depths);
    EXPECT_EQ(armed.keyboardControls, lookedUp.keyboardControls);
    EXPECT_EQ(armed.mouseUsed, lookedUp.mouseUsed);
    EXPECT_FALSE(armed.insideAfter);
    EXPECT_FALSE(lookedUp.insideAfter);
    // What the passes did, so that agreeing is not agreeing on nothing: the own hooks saw
    // every behaviour's begin in both of their events, the failures were logged, the
    // destroyed behaviour is gone from the later passes.
    for (const char* label : {"Front", "Failing", "Exiting", "Back"})
        EXPECT_EQ(std::count(armed.calls.begin(), armed.calls.end(), std::string("begin ") + label + " MouseDown"), 1)
            << label;
    EXPECT_EQ(std::count_if(armed.logged.begin(), armed.logged.end(),
                            [](const std::string& line) { return line.find("thrown by Failing") != std::string::npos; }),
              4);
    EXPECT_EQ(std::count_if(armed.lines.begin(), armed.lines.end(),
                            [](const std::string& line) { return line.rfind("Exiting Repaint at 1 2", 0) == 0; }),
              0);
    EXPECT_NE(std::find(armed.lines.begin(), armed.lines.end(), "Back Repaint at 1 2 button 0 clicks 1"),
              armed.lines.end());
}

// The one-call pass begins its clip before its managed call and ends it after: passes that
// leave a group open, disable the GUI, use the event or throw must end their clips (and log
// what is unbalanced) as the pass's three managed calls do, which the pass takes without the
// GUI's clip hooks.
TEST_F(ScriptedGUI, TheOneCallPassBeginsAndEndsItsClipAsThePassesThreeCallsDo)
{
    struct Outcome
    {
        Lines lines;
        Lines logged;
        std::vector<int> mouseUsed;
        int armed = 0;
    };
    const ScriptGUIHooks recording = GetScriptGUIHooks();
    const int press = UseBit(InputEvent::kMouseDown), release = UseBit(InputEvent::kMouseUp);
    const int key = UseBit(InputEvent::kKeyDown), repaint = UseBit(InputEvent::kRepaint);
    auto run = [&](bool clipHooks) {
        StartRun();
        SetScriptGUIHooks(g_Engine);
        if (!clipHooks)
            SetScriptGUIClipHooks({nullptr, nullptr});
        Outcome outcome;
        MonoBehaviour* front = Recorder("Front", 1);
        MonoBehaviour* middle = Recorder("Middle", 2);
        MonoBehaviour* back = Recorder("Back", 3);
        SetInt(front, "openGroupTypes", press | release | key | repaint);
        SetInt(middle, "openGroupTypes", release | key);
        SetInt(middle, "disableTypes", key);
        SetInt(middle, "useTypes", release);
        SetInt(back, "openGroupTypes", key);
        SetInt(back, "throwTypes", key);
        SetBool(back, "claimMouse", true);
        Log();
        for (const InputEvent& event : {Event(InputEvent::kMouseDown, 5, 5), Event(InputEvent::kMouseDown, 20, 30),
                                        Event(InputEvent::kKeyDown), Event(InputEvent::kMouseUp, 20, 30),
                                        Event(InputEvent::kScrollWheel, 1, 2)})
        {
            LogCapture log;
            Send(event);
            GetGUIManager().Repaint();
            AppendLogged(log, outcome.logged);
            outcome.mouseUsed.push_back(GetGUIManager().GetMouseUsed() ? 1 : 0);
        }
        for (MonoBehaviour* behaviour : {front, middle, back})
            outcome.armed += behaviour->IsGUICallArmed() ? 1 : 0;
        outcome.lines = Log();
        DestroyGameObjects();
        InstallGUIManager();
        SetScriptGUIHooks(recording);
        return outcome;
    };

    const Outcome threeCalls = run(false);
    const Outcome oneCall = run(true);
    EXPECT_EQ(oneCall.lines, threeCalls.lines);
    EXPECT_EQ(oneCall.logged, threeCalls.logged);
    EXPECT_EQ(oneCall.mouseUsed, threeCalls.mouseUsed);
    EXPECT_EQ(oneCall.armed, 3);
    EXPECT_EQ(threeCalls.armed, 0);
    // What the clips did. The group moved the mouse. Each repaint's open group was logged; so
    // was the press's inside the group, but not the one outside it, which the pass's end saw
    // as ignored. Of the key-down's groups only the one of the front behaviour was logged (it
    // hosts the windows, whose end enables the GUI again): the pass that disabled the GUI
    // ended as ignored, the one that threw ended no clip. Of the release's, the used one was
    // not logged.
    EXPECT_NE(std::find(oneCall.lines.begin(), oneCall.lines.end(), "Front in group MouseDown at 10 20"),
              oneCall.lines.end());
    EXPECT_NE(std::find(oneCall.lines.begin(), oneCall.lines.end(), "Front in group Ignore at -5 -5"),
              oneCall.lines.end());
    const auto unbalanced = [&](int type) {
        return std::count(oneCall.logged.begin(), oneCall.logged.end(),
                          "0 GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                          "balanced (type:" + std::to_string(type) + ")");
    };
    EXPECT_EQ(unbalanced(InputEvent::kRepaint), 5);
    EXPECT_EQ(unbalanced(InputEvent::kMouseDown), 1);
    EXPECT_EQ(unbalanced(InputEvent::kKeyDown), 1);
    EXPECT_EQ(unbalanced(InputEvent::kMouseUp), 1);
    EXPECT_EQ(oneCall.logged.size(), 9u);
}

// Without a window, and for anything but a press, the windows' part of a pass is left out:
// every behaviour must see what it sees when that part runs whole, as windows come, take the
// focus through a press, and go again.
TEST_F(ScriptedGUI, TheWindowsPassLeftOutWithoutWindowsChangesNothingTheBehavioursSee)
{
    enum Action
    {
        kNothing,
        kShowWindow,
        kHideWindow,
    };
    struct Step
    {
        InputEvent event;
        bool repaint;
        Action before;
    };
    InputEvent tab = Event(InputEvent::kKeyDown);
    tab.character = 9;
    const Step steps[] = {
        {Event(InputEvent::kKeyUp), true, kNothing},
        {Event(InputEvent::kMouseDown, 10, 20), false, kNothing},
        {Event(InputEvent::kMouseUp, 10, 20), true, kNothing},
        {Event(InputEvent::kKeyUp), true, kShowWindow},
        {Event(InputEvent::kMouseDown, 10, 12), false, kNothing},
        {Event(InputEvent::kMouseDrag, 12, 14), false, kNothing},
        {Event(InputEvent::kMouseUp, 12, 14), true, kNothing},
        {tab, true, kNothing},
        {Event(InputEvent::kKeyUp), true, kHideWindow},
        {Event(InputEvent::kScrollWheel, 3, 4), false, kNothing},
        {Event(InputEvent::kMouseDown, 50, 60), true, kNothing},
        {tab, true, kNothing},
    };
    struct Outcome
    {
        Lines lines;
        Lines logged;
        std::vector<int> depths;
        std::vector<int> keyboardControls;
        std::vector<int> focusedWindows;
        std::vector<int> mouseUsed;
        bool insideAfter;
        int leftOut;
    };
    const ScriptGUIHooks recording = GetScriptGUIHooks();
    auto run = [&](bool skip) {
        StartRun();
        MonoBoolean skipping = skip;
        void* skipArgs[] = {&skipping};
        CallProbe("SkipEmptyWindowsPass", 1, skipArgs);
        SetScriptGUIHooks(g_Engine);
        Outcome outcome;
        MonoBehaviour* front = Recorder("Front", -1);
        MonoBehaviour* host = Recorder("Host", 3);
        MonoBehaviour* back = Recorder("Back", 7);
        SetInt(front, "useTypes", UseBit(InputEvent::kScrollWheel));
        SetInt(host, "keyboardControls", 1);
        SetBool(host, "logIDs", true);
        SetInt(back, "keyboardControls", 2);
        SetBool(back, "logIDs", true);
        SetBool(back, "claimMouse", true);
        Log();
        const int leftOutBefore = Unboxed<int>(CallProbe("LeftOutWindowsPasses", 0, nullptr));
        for (const Step& step : steps)
        {
            if (step.before != kNothing)
                SetBool(host, "showWindow", step.before == kShowWindow);
            LogCapture log;
            Send(step.event);
            if (step.repaint)
                GetGUIManager().Repaint();
            AppendLogged(log, outcome.logged);
            for (const GUIManager::DepthRecord& record : GetGUIManager().GetDepthList())
                outcome.depths.push_back(record.depth);
            outcome.keyboardControls.push_back(KeyboardControl());
            outcome.focusedWindows.push_back(Unboxed<int>(CallProbe("FocusedWindow", 0, nullptr)));
            outcome.mouseUsed.push_back(GetGUIManager().GetMouseUsed() ? 1 : 0);
        }
        outcome.leftOut = Unboxed<int>(CallProbe("LeftOutWindowsPasses", 0, nullptr)) - leftOutBefore;
        outcome.lines = Log();
        // The windows' list keeps its IDs from run to run, the behaviours' lists are new: the
        // window's control is named as such rather than made relative.
        const int windowControl = Unboxed<int>(CallProbe("WindowControl", 0, nullptr));
        const std::vector<int> controls = outcome.keyboardControls;
        MakeControlIDsRelative(outcome.lines, outcome.keyboardControls);
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i] == windowControl)
                outcome.keyboardControls[i] = -2000;
        outcome.insideAfter = Unboxed<MonoBoolean>(CallProbe("InsideGUIPass", 0, nullptr)) != 0;
        DestroyGameObjects();
        skipping = true;
        CallProbe("SkipEmptyWindowsPass", 1, skipArgs);
        SetScriptGUIHooks(recording);
        return outcome;
    };

    const Outcome whole = run(false);
    const Outcome leftOut = run(true);
    EXPECT_EQ(leftOut.lines, whole.lines);
    EXPECT_EQ(leftOut.logged, whole.logged);
    EXPECT_EQ(leftOut.depths, whole.depths);
    EXPECT_EQ(leftOut.keyboardControls, whole.keyboardControls);
    EXPECT_EQ(leftOut.focusedWindows, whole.focusedWindows);
    EXPECT_EQ(leftOut.mouseUsed, whole.mouseUsed);
    EXPECT_FALSE(leftOut.insideAfter);
    EXPECT_FALSE(whole.insideAfter);
    // Each event's layout pass and event pass, and each repaint's, has one windows' part. It is
    // left out where no window is there yet or any more (windows come with the layout pass of
    // step 4 and go with the one of step 9), but never for a press.
    EXPECT_EQ(whole.leftOut, 0);
    EXPECT_EQ(leftOut.leftOut, 4 + 1 + 4 + 1 + 0 + 0 + 0 + 0 + 3 + 1 + 3 + 4);
    // The window ran: it took the press inside it and the focus, which the press outside it
    // dropped again, and its control took the keyboard from the first tab.
    EXPECT_NE(std::find(whole.lines.begin(), whole.lines.end(), "Host window 42 MouseDown at 5 7 focused 42"),
              whole.lines.end());
    EXPECT_EQ(whole.focusedWindows, (std::vector<int>{-1, -1, -1, -1, 42, 42, 42, 42, 42, 42, -1, -1}));
    EXPECT_EQ(whole.keyboardControls[7], -2000);
}

// The windows' list is read without the handle table: it must be the object its handle holds,
// also once an assembly load made it anew, and the windows' pass must get that one.
TEST_F(ScriptedGUI, TheWindowsListIsTheObjectItsHandleHoldsAlsoWhenMadeAnew)
{
    Recorder("Only", 1);
    MonoObject* seen = nullptr;
    static MonoObject** s_Seen = nullptr;
    s_Seen = &seen;
    static ScriptGUIHooks s_Recording;
    s_Recording = GetScriptGUIHooks();
    ScriptGUIHooks hooks = s_Recording;
    hooks.beginGUI = [](MonoObject* event, int skinMode, int instanceID, int layout, MonoObject* list) {
        if (instanceID == 0)
            *s_Seen = list;
        s_Recording.beginGUI(event, skinMode, instanceID, layout, list);
    };
    SetScriptGUIHooks(hooks);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        const GlobalGUIState& global = GetGlobalGUIState();
        MonoObject* before = GetInGameWindowsIDList();
        if (round > 0)
            RecreateInGameWindowsIDList(GetMonoManager());
        ASSERT_NE(global.windowsIDListHandle, 0u);
        MonoObject* list = GetInGameWindowsIDList();
        EXPECT_EQ(list, mono_gchandle_get_target(global.windowsIDListHandle));
        if (round > 0)
            EXPECT_NE(list, before) << "a new list";
        LogCapture log;
        seen = nullptr;
        Send(Event(InputEvent::kKeyUp));
        EXPECT_EQ(seen, list);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(Log(), (Lines{"Only Layout", "Only KeyUp"}));
    }
    SetScriptGUIHooks(s_Recording);
}

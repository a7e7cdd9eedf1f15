// GUIUtility: control IDs through managed lists, state objects, keyboard focus and its
// listeners, named controls, the tab search, and the ends of a pass.
#include "GUIScriptSupport.h"

#include "Common/LogCapture.h"

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A native list with the managed list the engine would make for it, dropped afterwards.
class ManagedList
{
public:
    ManagedList()
    {
        MonoManager& manager = GetMonoManager();
        m_Handle = manager.CreateIDList(&m_Native, manager.GetCommonClasses().idList);
    }
    ~ManagedList() { mono_gchandle_free(m_Handle); }
    MonoObject* Object() const { return mono_gchandle_get_target(m_Handle); }
    NativeIDList& Native() { return m_Native; }

private:
    NativeIDList m_Native;
    uint32_t m_Handle = 0;
};

MonoArray* Ints(const std::vector<int>& values)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        mono_array_set(array, int32_t, i, values[i]);
    return array;
}

std::string Pass(ManagedList& list, int type, const std::vector<int>& hints)
{
    void* args[] = {list.Object(), &type, Ints(hints)};
    return ManagedText(CallProbe("Pass", 3, args));
}

const int kLayout = 8, kKeyDown = 4, kRepaint = 7;

// The manager answers the keyboard direction and owner the managed side sets.
class ScriptedControlIDs : public ::testing::Test
{
protected:
    void SetUp() override { InitGUIManager(); }
    void TearDown() override { CleanupGUIManager(); }
};
const int A = 11, B = 22, C = 33, X = 44;
} // namespace

// IDs come from one counter in request order; a pass with a request inserted gets new IDs
// from there on, and repeating it repeats them; a used event gives -1 without moving on.
TEST_F(ScriptedControlIDs, PassesWithTheSameRequestsGetTheSameIDs)
{
    ManagedList list;
    GetGlobalGUIState().nextControlID = 1;
    EXPECT_EQ(Pass(list, kLayout, {A, B, C}), "1 2 3");
    EXPECT_EQ(Pass(list, kRepaint, {A, B, C}), "1 2 3");
    EXPECT_EQ(Pass(list, kLayout, {A, X, B, C}), "1 4 5 6");
    EXPECT_EQ(Pass(list, kKeyDown, {A, X, B, C}), "1 4 5 6");
    // Once the event is used every request gets -1 and the cursor stays: the next pass
    // finds the same IDs again.
    EXPECT_EQ(Pass(list, kLayout, {A, -1, X, B}), "1 -1 -1");
    EXPECT_EQ(Pass(list, kLayout, {A, X, B, C}), "1 4 5 6");
    // The used request of X did not move the cursor past it: B is found right after A.
    EXPECT_EQ(Pass(list, kLayout, {A, -1, X, -2, B}), "1 -1 2");
    EXPECT_EQ(list.Native().GetEntries().size(), 6u);
}

// A stable pass's request is answered inline; every other goes the list's whole way. Run
// through the requests and run with every request going the whole way, the same passes hand
// out the same IDs and leave the same keyboard control, focus list, kept rects and names:
// over insertions, drops and growth of the list, repeated hints, used events and their types
// given back, key-down passes with and without the GUI enabled, tab searches, changes of the
// keyboard control, named controls, skips and requests without a hint.
TEST_F(ScriptedControlIDs, TheInlineAnswerOfAStablePassGivesWhatTheWholeWayGives)
{
    struct Case
    {
        std::string script;
        int firstID = 1;
    };
    const std::vector<Case> cases = {
        {"Layout 11 22 33;Repaint 11 22 33;Layout 11 22 33"},
        {"Layout 11 22 33;Layout 11 44 22 33;Repaint 11 44 22 33;Layout 11 22 33;Repaint 11 22 33"},
        {"Layout 11;Repaint 11 22;Layout 11 22 33 44;Repaint 11 22 33 44 55;Repaint 11 22 33 44 55"},
        {"Layout 33 22 11;Repaint 11 22 33;Layout 22;Repaint 22 11"},
        {"Layout 11 11 11;Repaint 11 11 11;Repaint 11 11;Layout 11 11 11 11"},
        {"Layout 11 22 33;MouseDown 11 use 22 type 33;Layout 11 22 33;Used 11 22;MouseUp 11 use 22 33"},
        {"Layout 11 22 33;MouseDown 11 use 44 type 22 as:KeyDown 33 as:Used 11;Repaint 11 22 33"},
        {"Layout 11 22/r 33/p 44/n;KeyDown 11 22/r 33/p 44/n;Repaint 11 22/r 33/p 44/n;KeyDown 11 55/r 22/r"},
        {"Layout 11/r 22/r;KeyDown off 11/r on 22/r;Repaint 11/r 22/r;KeyDown 11/r 22/r"},
        {"Layout 11 22 33;Tab+ 11 22 33;Tab+ 11 22 33;Tab- 11 22 33;Repaint 11 22 33"},
        {"Layout 11 key 22;Repaint 11 22 key;KeyDown 11 22 key 33;Layout 11 22 33 key"},
        {"Layout 11 name:a 22 33;Repaint name:b use 11 type 22 33;Layout 11 name:c 22;Repaint 11 22"},
        {"Layout 11 22 33 44;Repaint 11 skip:4 44;Repaint skip:3 33 44;Layout 11 22 33 44"},
        {"Layout z zr 11 z;Repaint z zr 11 z;KeyDown z zr 11 z;Repaint zr z"},
        {"MouseMove 11 22;ScrollWheel 11 22;DragUpdated 11 22;Ignore 11 22;KeyUp 11 22;MouseDrag 22 11"},
        {"Repaint;Layout 11;Repaint;Repaint 11"},
        // IDs past the counter's wrap, and an entry with the ID 0 from a counter set to 0 by
        // hand, which both ways skip.
        {"Layout 11 22 33;Repaint 11 22 33;Layout 11 44 22", INT32_MAX - 1},
        {"Layout 11 22;Repaint 11 22;Layout 22 11;Repaint 11 22", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        std::string results[2];
        for (int way = 0; way < 2; ++way)
        {
            ManagedList list;
            GetGlobalGUIState().nextControlID = c.firstID;
            MonoBoolean wholeWay = way == 1;
            void* args[] = {list.Object(), mono_string_new(mono_domain_get(), c.script.c_str()), &wholeWay};
            results[way] = ManagedText(CallProbe("RequestScript", 3, args));
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_FALSE(results[0].empty());
    }
    GetGlobalGUIState().nextControlID = 1;
}

// The word that lets a request be answered at the cursor follows every input it stands for:
// whichever way the current event changes (its type set either way, used, another event made
// current, none), the pending name set and taken, it is on exactly outside key-down passes and
// used events with no name pending, and a request made while it is off takes the whole way,
// as its focus list entry, its -1, its named control or its null reference shows. Changing an
// event that is not current, a copy, or the GUI's enabled state leaves it as it is. Each case
// runs over the IDs 1-4 of the hints 11, 22, 33 and 44.
TEST_F(ScriptedControlIDs, EveryChangeOfTheWordsInputsSendsTheNextRequestTheWayItsPassAsks)
{
    struct Case
    {
        int passType;
        std::string script, expected;
    };
    const int kUsed = 12;
    const std::vector<Case> cases = {
        {kRepaint, "r11 r22 r33 r44", "+ 1 2 3 4 | focus | named"},
        {kRepaint, "r11 type:KeyDown r22 r33", "+ 1 - 2 3 | focus 2 3 | named"},
        {kRepaint, "r11 raw:KeyDown r22", "+ 1 - 2 | focus 2 | named"},
        {kRepaint, "r11 cur:KeyDown r22", "+ 1 - 2 | focus 2 | named"},
        {kRepaint, "r11 use r22 r33", "+ 1 - -1 -1 | focus | named"},
        {kRepaint, "r11 type:Used r22", "+ 1 - -1 | focus | named"},
        {kRepaint, "r11 raw:Used r22", "+ 1 - -1 | focus | named"},
        {kRepaint, "r11 use type:Repaint r22", "+ 1 - + 2 | focus | named"},
        {kRepaint, "r11 type:KeyDown raw:MouseDown r22", "+ 1 - + 2 | focus | named"},
        // Every type: only key-down and used turn it off.
        {kRepaint,
         "raw:MouseDown raw:MouseUp raw:MouseMove raw:MouseDrag raw:KeyDown raw:KeyUp raw:ScrollWheel raw:Repaint "
         "raw:Layout raw:DragUpdated raw:DragPerform raw:Ignore raw:Used raw:Repaint",
         "+ + + + + - + + + + + + + - + | focus | named"},
        {kRepaint, "r11 name:n r22 w r33", "+ 1 - 2 + 3 | focus | named n=2"},
        {kRepaint, "r11 pending:n r22 w", "+ 1 - 2 + | focus | named n=2"},
        {kRepaint, "r11 name:n unname r22", "+ 1 - + 2 | focus | named"},
        {kRepaint, "r11 type:KeyDown name:n type:Repaint r22 w", "+ 1 - - - 2 + | focus | named n=2"},
        {kRepaint, "r11 null r22 pass r22", "+ 1 - null-ref + 2 | focus | named"},
        {kRepaint, "r11 other:KeyDown w r22 curother r33 pass r44", "+ 1 + + 2 - 3 + 4 | focus 3 | named"},
        {kRepaint, "r11 cur:KeyDown cur:Repaint r22", "+ 1 - + 2 | focus | named"},
        {kRepaint, "r11 copy:KeyDown r22", "+ 1 + 2 | focus | named"},
        {kRepaint, "off r11 r22 on r33", "+ + 1 2 + 3 | focus | named"},
        {kKeyDown, "r11 type:Repaint r22 type:KeyDown r33", "- 1 + 2 - 3 | focus 1 3 | named"},
        {kKeyDown, "off r11 on r22", "- - 1 - 2 | focus 2 | named"},
        {kUsed, "r11 type:Layout r22", "- -1 + 2 | focus | named"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        ManagedList list;
        GetGlobalGUIState().nextControlID = 1;
        ASSERT_EQ(Pass(list, kLayout, {A, B, C, X}), "1 2 3 4");
        int type = c.passType;
        void* args[] = {list.Object(), &type, mono_string_new(mono_domain_get(), c.script.c_str())};
        EXPECT_EQ(ManagedText(CallProbe("WordScript", 3, args)), c.expected);
    }
    GetGlobalGUIState().nextControlID = 1;
}

// Once the engine lets go of a list, its rewind, a request that a stable pass would find at
// the cursor, and a skip each raise the null reference that names the operation.
TEST_F(ScriptedControlIDs, AReleasedListRaisesTheNullReferenceOfEachOperation)
{
    ManagedList list;
    void* args[] = {list.Object()};
    EXPECT_EQ(ManagedText(CallProbe("ReleasedList", 1, args)),
              "ResetIDx accessing GUI state from destroyed monobehaviour\n"
              "CalculateNextFromHintList accessing GUI state from destroyed monobehaviour\n"
              "SkipToControlID accessing GUI state from destroyed monobehaviour\n");
}

// Every pass begins untinted and enabled, in the managed GUI and in the engine's drawing
// state, whatever the pass before left; a tint stays in the engine until the next pass.
TEST_F(ScriptedControlIDs, EveryPassBeginsUntintedAndEnabled)
{
    ManagedList list;
    const std::string untinted = "RGBA(1.000, 1.000, 1.000, 1.000) RGBA(1.000, 1.000, 1.000, 1.000) "
                                 "RGBA(1.000, 1.000, 1.000, 1.000) True";
    for (int round = 0; round < 2; ++round)
    {
        MonoBoolean tint = 1;
        void* args[] = {list.Object(), &tint};
        EXPECT_EQ(ManagedText(CallProbe("PassState", 2, args)), untinted);
        EXPECT_EQ(GetGUIColor(), ColorRGBA(1, 0, 0, 1));
        EXPECT_FALSE(GetGUIEnabled());
        tint = 0;
        EXPECT_EQ(ManagedText(CallProbe("PassState", 2, args)), untinted);
        EXPECT_EQ(GetGUIColor(), ColorRGBA(1, 1, 1, 1));
        EXPECT_TRUE(GetGUIEnabled());
        EXPECT_EQ(ManagedText(CallProbe("PassState", 2, args)), untinted);
    }
}

// The end of a pass ends the clip with the type the pass's controls see at that moment: a
// pushed clip left over is then silently dropped for an ignored or used event and otherwise
// logged with that type, whether the GUI was left enabled or not.
TEST_F(ScriptedControlIDs, TheClipEndsWithTheTypeTheControlsSeeAtTheEnd)
{
    ManagedList list;
    const int kIgnore = 11, kUsed = 12;
    const int types[] = {InputEvent::kMouseDown, InputEvent::kMouseUp,     InputEvent::kMouseDrag, kKeyDown,
                         InputEvent::kKeyUp,     InputEvent::kScrollWheel, kRepaint,               kLayout,
                         InputEvent::kDragUpdated, kUsed};
    for (int type : types)
        for (MonoBoolean enabled : {MonoBoolean(1), MonoBoolean(0)})
        {
            LogCapture log;
            void* args[] = {list.Object(), &type, &enabled};
            const int seen = Unboxed<int32_t>(CallProbe("UnbalancedClipPass", 3, args));
            std::vector<std::string> errors;
            for (const LogCapture::Entry& entry : log.Entries())
                errors.push_back(entry.message);
            if (seen == kIgnore || seen == kUsed)
                EXPECT_TRUE(errors.empty()) << type << " " << int(enabled);
            else
            {
                ASSERT_EQ(errors.size(), 1u) << type << " " << int(enabled);
                EXPECT_NE(errors[0].find("pushing more GUIClips than you are popping"), std::string::npos);
                EXPECT_NE(errors[0].find("(type:" + std::to_string(seen) + ")"), std::string::npos)
                    << type << " " << int(enabled) << ": " << errors[0];
            }
        }
}

// A state object is made once per control and class, replaced by one of another class; the
// existing one is found by any class it derives from or interface it implements.
TEST_F(ScriptedControlIDs, StateObjectsAreFoundByTypeAndID)
{
    ManagedList list;
    void* args[] = {list.Object()};
    EXPECT_EQ(ManagedText(CallProbe("StateObjects", 1, args)), "True True True True True");
}

// Setting the keyboard control tells the listener it lost focus and then gained it, also when
// the control keeps it.
TEST_F(ScriptedControlIDs, ReSettingTheKeyboardControlNotifiesLostThenGained)
{
    ManagedList list;
    CallProbe("ClearLog", 0, nullptr);
    void* args[] = {list.Object()};
    CallProbe("NotifyFocus", 1, args);
    EXPECT_EQ(ManagedText(CallProbe("Log", 0, nullptr)), "gained\nagain\nlost\ngained\naway\nlost\n");
    CallProbe("ClearLog", 0, nullptr);
}

// A name waits through a used event for the next ID handed out; focusing it by name makes it
// the keyboard control; unknown names do nothing.
TEST_F(ScriptedControlIDs, NamedControls)
{
    ManagedList list;
    void* args[] = {list.Object()};
    EXPECT_EQ(ManagedText(CallProbe("NamedControls", 1, args)), "-1 '' 'field' True True");
}

// The tab search over focusable controls 10, 11 and 12.
TEST_F(ScriptedControlIDs, TheTabSearchMovesFocusForwardAndBack)
{
    struct Case
    {
        std::vector<int> hints;
        int focusIndex, direction, expected;
    };
    const std::vector<Case> cases = {
        {{A, B, C}, 1, 1, 12},  {{A, B, C}, 1, -1, 10}, {{A, B, C}, 2, 1, 10},
        {{A, B, C}, 0, -1, 12}, {{A, B}, 0, -1, 0},      {{A, B, C}, -1, 1, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.focusIndex) + " " + std::to_string(c.direction));
        ManagedList list;
        GetGlobalGUIState().nextControlID = 10;
        int focusIndex = c.focusIndex, direction = c.direction;
        void* args[] = {list.Object(), Ints(c.hints), &focusIndex, &direction};
        EXPECT_EQ(Unboxed<int>(CallProbe("TabSearch", 4, args)), c.expected);
    }
}

// Moving focus through the focus list of the last key-down pass, wrapping or handing over to
// the next behaviour.
TEST_F(ScriptedControlIDs, MovingKeyboardFocusWrapsOrHandsOver)
{
    struct Case
    {
        std::vector<int> hints;
        int current;
        bool forward, handOver;
        const char* expected; // keyboard control and direction
    };
    const std::vector<Case> cases = {
        {{A, B, C}, 21, true, false, "22 0"}, {{A, B, C}, 22, true, false, "20 0"},
        {{A, B, C}, 22, true, true, "22 1"},  {{A, B, C}, 20, false, true, "20 -1"},
        {{A, B, C}, 20, false, false, "22 0"}, {{A, B, C}, -1, true, false, "20 0"},
        {{}, 5, true, false, "5 0"},          {{}, 5, true, true, "5 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.current) + " " + std::to_string(c.forward) + " " + std::to_string(c.handOver));
        ManagedList list;
        GetGlobalGUIState().nextControlID = 20;
        int current = c.current;
        MonoBoolean forward = c.forward, handOver = c.handOver;
        void* args[] = {list.Object(), Ints(c.hints), &current, &forward, &handOver};
        EXPECT_EQ(ManagedText(CallProbe("MoveFocus", 5, args)), c.expected);
    }
}

// Only the GUI's own exit, thrown directly or wrapped once, ends a pass silently.
TEST_F(ScriptedControlIDs, EndGUIFromExceptionTakesTheGUIExitOneLevelDeep)
{
    EXPECT_EQ(ManagedText(CallProbe("EndFromExceptions", 0, nullptr)), "True False True False False False True");
}

// Outside a pass GUI operations refuse: RequireInsideGUI with an argument exception, ID
// requests without a list with a null reference.
TEST_F(ScriptedControlIDs, OutsideAPassGUIOperationsThrow)
{
    MonoObject* exception = nullptr;
    CallProbe("RequireInside", 0, nullptr, &exception);
    EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
    exception = nullptr;
    CallProbe("NextOutsidePass", 0, nullptr, &exception);
    EXPECT_EQ(ExceptionClassName(exception), "System.NullReferenceException");
}

// Sliders, scrollbars, groups, scroll views and windows through real GUI passes: a behaviour
// (MoveProbe) holds the controls of one kind and logs, per pass but the layout, what they made
// of their values; the paging and repeat times are set by the test.
#include "GUIScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIDrawRecorder.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

MonoObject* CallMoving(const char* name, int argCount = 0, void** args = nullptr)
{
    return CallProbeClass("MovingProbes", name, argCount, args);
}

class ScriptedMovingControls : public GUIBehaviourTest
{
protected:
    void SetUp() override
    {
        GUIBehaviourTest::SetUp();
        CallMoving("ForgetWindows");
    }

    void TearDown() override
    {
        GUIBehaviourTest::TearDown();
        CallMoving("ReleaseTime");
        CallMoving("ForgetWindows");
    }

    void Probe(const char* kind)
    {
        m_Probe = AddBehaviour("Moving", "MoveProbe");
        ASSERT_NE(m_Probe, nullptr);
        Set("kind", kind);
    }

    void Set(const char* field, const std::string& value)
    {
        void* args[] = {m_Probe, NewManagedStringFromUtf8(field), NewManagedStringFromUtf8(value.c_str())};
        CallMoving("Set", 3, args);
    }

    static void At(double seconds)
    {
        void* args[] = {&seconds};
        CallMoving("SetTime", 1, args);
    }

    static void Send(int type, float x, float y, float dx = 0, float dy = 0)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.delta[0] = dx;
        event.delta[1] = dy;
        event.pressure = 1.0f;
        event.clickCount = 1;
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
    }
    static void Down(float x, float y) { Send(InputEvent::kMouseDown, x, y); }
    static void Up(float x, float y) { Send(InputEvent::kMouseUp, x, y); }
    static void Drag(float x, float y) { Send(InputEvent::kMouseDrag, x, y); }
    static void Paint() { GetGUIManager().Repaint(); }

    // The log's lines; with a prefix only the lines that start with it.
    static Lines Log(const std::string& prefix = "")
    {
        Lines lines;
        for (const std::string& line : TakeProbeLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // The behaviour's own lines, not its windows'.
    static Lines HostLog()
    {
        Lines lines;
        for (const std::string& line : Log())
            if (line.find(" in window ") == std::string::npos)
                lines.push_back(line);
        return lines;
    }

    MonoObject* m_Probe = nullptr;
};

// What the styles drew: the names of the textures of the quads that cover a point.
class TextureNames : public GUIDrawRecorder
{
public:
    void Quad(const Rectf& rect, Texture* texture, const ColorRGBA&) override
    {
        if (texture != nullptr)
            quads.push_back({rect, texture->GetName()});
    }
    void Text(const Rectf&, TextMeshGenerator2&, const ColorRGBA&) override {}
    std::string At(float x, float y) const
    {
        std::string names;
        for (const auto& [rect, name] : quads)
            if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height)
                names += (names.empty() ? "" : ",") + name;
        return names;
    }
    std::vector<std::pair<Rectf, std::string>> quads;
};
} // namespace

// 0 ... 100 over 100 px with a 10 px thumb and no padding: 0.9 px a value. A press at 50 (off
// the thumb at 0) jumps to (50 - 5) / 0.9 = 50 and drags from there: 9 px more are 10 more.
TEST_F(ScriptedMovingControls, ASliderJumpsToThePressAndDragsByPixelsPerValue)
{
    Probe("slider");
    Down(50, 10);
    Drag(59, 10);
    Up(59, 10);
    EXPECT_EQ(Log(), (Lines{"MouseDown 50", "MouseDrag 60", "MouseUp 60"}));
}

// A 4 px thumb at 0 is grabbed within 12 px around it ([-4, 8)): no jump; at 9 the press jumps
// to (9 - 2) / 0.96 = 7.29. A slider without a range ignores presses.
TEST_F(ScriptedMovingControls, AThinThumbIsGrabbedWithinTwelvePixelsAndAnEmptyRangeIgnoresPresses)
{
    Probe("slider");
    Set("thumbWidth", "4");
    Down(7, 10);
    Up(7, 10);
    Down(9, 10);
    Up(9, 10);
    Set("start", "50");
    Set("end", "50");
    Set("value", "50");
    Down(60, 10);
    Paint();
    EXPECT_EQ(Log(), (Lines{"MouseDown 0", "MouseUp 0", "MouseDown 7.29", "MouseUp 7.29", "MouseDown 50",
                            "Repaint 50"}));
}

// Forward, value v sits at 0.9 v; reversed (100 ... 0) 100 is at the left and the thumb moves
// left as the value grows.
TEST_F(ScriptedMovingControls, AReversedSliderPutsItsStartAtTheLeft)
{
    struct Case
    {
        float start, end, value;
        const char* x;
    };
    const Case cases[] = {{0, 100, 0, "0"}, {0, 100, 50, "45"}, {100, 0, 100, "0"}, {100, 0, 50, "45"}, {100, 0, 0, "90"}};
    for (const Case& c : cases)
    {
        float start = c.start, end = c.end, value = c.value;
        void* args[] = {&start, &end, &value};
        EXPECT_EQ(ManagedText(CallMoving("ThumbX", 3, args)), c.x) << c.start << " " << c.value;
    }
}

// The skin's scrollbar (132 px, 16 px buttons): a trough of 100 px for 0 ... 100, 1 px a value,
// thumb 20. A press at 76 (60 into the trough, beyond the thumb) pages +18 at once, again 250 ms
// later, then every 30 ms, and stops once the thumb (54 ... 74 of the trough) is under it.
TEST_F(ScriptedMovingControls, ATroughPressPagesAtOnceAfter250MsThenEvery30UntilTheThumbArrives)
{
    Probe("scrollbar");
    At(10);
    Down(76, 8);
    At(10.1);
    Paint();
    At(10.25);
    Paint();
    At(10.27);
    Paint();
    At(10.28);
    Paint();
    At(10.31);
    Paint();
    At(10.5);
    Paint();
    EXPECT_EQ(Log(), (Lines{"MouseDown 18 scrollControl 0", "Repaint 18 scrollControl 0", "Repaint 36 scrollControl 0",
                            "Repaint 36 scrollControl 0", "Repaint 54 scrollControl 0", "Repaint 54 scrollControl 0",
                            "Repaint 54 scrollControl 0"}));
    Drag(90, 8); // no longer hot: no drag
    EXPECT_EQ(Log(), (Lines{"MouseDrag 54 scrollControl 0"}));
}

// The right end button steps 10 in the repaint after the press, again after 250 ms, then every
// 30 ms; its used release clears scrollControl. Values are held to [0, 100 - 20].
TEST_F(ScriptedMovingControls, AnEndButtonStepsAfterThePressThenAfter250MsThenEvery30)
{
    Probe("scrollbar");
    At(20);
    Down(124, 8);
    Paint();
    At(20.1);
    Paint();
    At(20.26);
    Paint();
    At(20.3);
    Paint();
    Up(124, 8);
    EXPECT_EQ(Log(), (Lines{"MouseDown 0 scrollControl 0", "Repaint 10 scrollControl 1", "Repaint 10 scrollControl 1",
                            "Repaint 20 scrollControl 1", "Repaint 30 scrollControl 1", "MouseUp 30 scrollControl 0"}));
    Set("value", "95");
    Paint();
    Set("value", "-5");
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint 80 scrollControl 0", "Repaint 0 scrollControl 0"}));
}

// A group at (50, 60): the mouse at (65, 75) is (15, 15) inside it, over its button at (10, 10).
TEST_F(ScriptedMovingControls, ControlsInAGroupArePlacedFromItsTopLeftCorner)
{
    Probe("group");
    Down(65, 75);
    Up(65, 75);
    Down(15, 15);
    Up(15, 15);
    EXPECT_EQ(Log(), (Lines{"MouseDown 15 15 False", "MouseUp 15 15 True", "MouseDown -35 -45 False",
                            "MouseUp -35 -45 False"}));
}

// A 100 x 100 view with the skin's bars (16 px and a 1 px margin: 17 each), scrolled (30, 30):
// content 80 x 80 needs no bar and scrolls nowhere; 150 x 50 a horizontal one; 150 x 90 also a
// vertical one, as 90 is taller than the 83 the horizontal bar leaves (scroll y held to 90 - 83).
TEST_F(ScriptedMovingControls, AScrollViewShowsTheBarsItsContentNeeds)
{
    struct Case
    {
        const char* width;
        const char* height;
        const char* expected;
    };
    const Case cases[] = {{"80", "80", "Repaint clip 100 100 scroll 0 0"},
                          {"150", "50", "Repaint clip 100 83 scroll 30 0"},
                          {"150", "90", "Repaint clip 83 83 scroll 30 7"},
                          {"50", "150", "Repaint clip 83 100 scroll 0 30"}};
    Probe("scrollview");
    for (const Case& c : cases)
    {
        Set("viewWidth", c.width);
        Set("viewHeight", c.height);
        Set("scrollX", "30");
        Set("scrollY", "30");
        Paint();
        EXPECT_EQ(Log(), (Lines{c.expected})) << c.width << " x " << c.height;
    }
}

// One wheel notch down over the view is used and scrolls 20 at the next pass. ScrollTo a rect at
// 90 ... 100 below the 83 px visible area scrolls 17, until the bottom edges meet; from there one
// at 120 ... 130 scrolls to 130 - 83 = 47.
TEST_F(ScriptedMovingControls, TheWheelScrolls20AndScrollToMeetsTheBottomEdge)
{
    Probe("scrollview");
    Set("viewHeight", "300");
    Send(InputEvent::kScrollWheel, 50, 50, 0, 1);
    Paint();
    const Lines wheel = Log();
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_NE(wheel[0].find(" used"), std::string::npos) << wheel[0];
    EXPECT_EQ(wheel[1], "Repaint clip 83 100 scroll 0 20");
    Set("scrollY", "0");
    Paint();
    Set("scrollTo", "true");
    Set("scrollToY", "90");
    Paint();
    Paint();
    Set("scrollTo", "true");
    Set("scrollToY", "120");
    Paint();
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint clip 83 100 scroll 0 0", "Repaint clip 83 100 scroll 0 0",
                            "Repaint clip 83 100 scroll 0 17", "Repaint clip 83 100 scroll 0 17",
                            "Repaint clip 83 100 scroll 0 47"}));
}

// Windows 1, 2, 3 at (10, 10), (60, 60), (110, 110), 100 px square, made in that order (depths
// 0, 1, 2). A press only window 3 covers focuses it and brings it to 0; the others keep their
// order. A press where 1 and 2 overlap goes to 1, in front. A press outside all unfocuses and
// keeps the depths. A window left out of a layout pass is forgotten and comes back new.
TEST_F(ScriptedMovingControls, WindowsTakeFocusAndDepthByPressesAndAreForgottenWhenNotCalled)
{
    Probe("windows");
    Paint();
    EXPECT_EQ(HostLog(), (Lines{"Repaint 1:0 2:1 3:2 focus -1 r1 10 10"}));
    Down(200, 200);
    Up(200, 200);
    EXPECT_EQ(HostLog(), (Lines{"MouseDown 1:1 2:2 3:0 focus 3 r1 10 10", "MouseUp 1:1 2:2 3:0 focus 3 r1 10 10"}));
    Down(80, 80); // window 1's DragWindow takes the press
    EXPECT_EQ(Log(), (Lines{"MouseDown in window 1 focus shown True"}));
    Up(80, 80);
    Down(300, 400);
    EXPECT_EQ(HostLog(), (Lines{"MouseDown 1:0 2:2 3:1 focus -1 r1 10 10"}));
    Set("hideIndex", "0");
    Paint();
    Set("hideIndex", "-1");
    Paint();
    EXPECT_EQ(HostLog(), (Lines{"Repaint 2:2 3:1 focus -1 r1 10 10", "Repaint 1:2 2:2 3:1 focus -1 r1 10 10"}));
}

// A button in window 1 (at 20 ... 80, 40 ... 60 on the screen) holds the mouse: the drag and the
// release outside the window still go to window 1. Key events reach only the focused window,
// and none without one.
TEST_F(ScriptedMovingControls, TheFocusedWindowGetsTheHeldMouseAndTheKeys)
{
    Probe("windows");
    Paint();
    Log();
    Down(30, 45);
    Drag(300, 300);
    Up(300, 300);
    Send(InputEvent::kKeyDown, 5, 5);
    EXPECT_EQ(Log(), (Lines{"MouseDown in window 1 focus shown True", "MouseDrag in window 1 focus shown True",
                            "MouseUp in window 1 focus shown True", "KeyDown in window 1 focus shown True",
                            "KeyDown 1:0 2:1 3:2 focus 1 r1 10 10"}));
    Down(300, 400);
    Send(InputEvent::kKeyDown, 5, 5);
    EXPECT_EQ(Log(), (Lines{"MouseDown 1:0 2:1 3:2 focus -1 r1 10 10", "KeyDown 1:0 2:1 3:2 focus -1 r1 10 10"}));
}

// The focused window's frame is drawn with its on look and only its controls show keyboard
// focus; a window of style none has no frame and still runs its function.
TEST_F(ScriptedMovingControls, TheFocusedWindowsFrameIsOnAndAFramelessWindowStillRuns)
{
    Probe("windows");
    Set("styleNone", "true");
    Down(30, 30);
    Up(30, 30);
    Log();
    TextureNames names;
    SetGUIDrawRecorder(&names);
    Paint();
    SetGUIDrawRecorder(nullptr);
    EXPECT_EQ(names.At(15, 15), "frame on");
    EXPECT_EQ(names.At(100, 150), "frame off");
    EXPECT_EQ(names.At(200, 200), "");
    EXPECT_EQ(Log(), (Lines{"Repaint 1:0 2:1 3:2 focus 1 r1 10 10", "Repaint in window 3 focus shown False",
                            "Repaint in window 2 focus shown False", "Repaint in window 1 focus shown True"}));
}

// DragWindow moves window 1 with the mouse mapped back through its matrix (scale 2: 40 x 30 on
// the screen are 20 x 15), keeping its size; Window gives the dragged rect in the next pass even
// to a caller that passes its old rect, and that old rect again after.
TEST_F(ScriptedMovingControls, DragWindowMovesTheWindowThroughItsMatrixAndWindowReturnsTheDraggedRect)
{
    Probe("windows");
    Set("scaled", "true");
    Set("keepRects", "false");
    Set("logLayout", "true");
    Paint();
    Down(30, 30);
    Drag(70, 60);
    Log();
    Paint();
    Paint();
    EXPECT_EQ(HostLog(), (Lines{"Layout 1:0 2:1 3:2 focus 1 r1 30 25", "Repaint 1:0 2:1 3:2 focus 1 r1 10 10",
                                "Layout 1:0 2:1 3:2 focus 1 r1 10 10", "Repaint 1:0 2:1 3:2 focus 1 r1 10 10"}));
    Up(70, 60);
}

// RaiseWindow of an unknown window logs and changes nothing; DragWindow outside a window
// function logs and takes one control ID.
TEST_F(ScriptedMovingControls, UnknownWindowsAndDragsOutsideWindowsAreLogged)
{
    Probe("windows");
    Paint();
    Log();
    LogCapture log;
    Set("raise", "99");
    Set("dragOutside", "true");
    Paint();
    EXPECT_EQ(log.CountContaining("There is no GUI window with the ID 99"), 1u);
    EXPECT_EQ(log.CountContaining("DragWindow can only be called within a window function"), 1u);
    const Lines lines = Log();
    ASSERT_EQ(lines.size(), 5u);
    std::istringstream words(lines[0]);
    std::string ids, after, drag, one, id;
    int dragStep = 0, oneStep = 0;
    words >> ids >> after >> drag >> dragStep >> after >> one >> id >> oneStep;
    EXPECT_EQ(dragStep, oneStep) << lines[0];
    EXPECT_EQ(lines[1], "Repaint 1:0 2:1 3:2 focus -1 r1 10 10");
}

// A window function that throws is logged; the clip group is popped, keyboard focus shows again
// and the next pass runs as usual.
TEST_F(ScriptedMovingControls, AnExceptionInAWindowFunctionIsLoggedAndTheNextPassRuns)
{
    Probe("windows");
    Paint();
    Log();
    {
        LogCapture log;
        Set("throwInWindow", "true");
        Paint();
        EXPECT_GE(log.CountContaining("the window function failed"), 1u);
    }
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(CallMoving("ShowKeyboardFocus"))));
    Set("throwInWindow", "false");
    Log();
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint 1:0 2:1 3:2 focus -1 r1 10 10", "Repaint in window 3 focus shown False",
                            "Repaint in window 2 focus shown False", "Repaint in window 1 focus shown False"}));
}

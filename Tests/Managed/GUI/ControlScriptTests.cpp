// The stand-alone GUI controls through real GUI passes: a behaviour holds one control at
// (10, 10, 100, 40) and logs what it returned per pass; DrawTexture's placement, the control
// hints and calls outside a pass.
#include "GUIScriptSupport.h"

#include "Common/HostTestSupport.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Runtime/Export/DeviceBindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIManager.h"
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

MonoObject* CallControls(const char* name, int argCount = 0, void** args = nullptr)
{
    return CallProbeClass("ControlProbes", name, argCount, args);
}

class ScriptedControls : public GUIBehaviourTest
{
protected:
    void SetUp() override
    {
        GUIBehaviourTest::SetUp();
    }

    void TearDown() override
    {
        GUIBehaviourTest::TearDown();
    }

    void Control(const char* kind, bool disabled = false, const char* tip = "")
    {
        MonoObject* behaviour = AddBehaviour("Control", "ControlProbe");
        ASSERT_NE(behaviour, nullptr);
        MonoBoolean off = disabled;
        void* args[] = {behaviour, NewManagedStringFromUtf8(kind), &off, NewManagedStringFromUtf8(tip)};
        CallControls("Configure", 4, args);
    }

    static void Send(int type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.pressure = 1.0f;
        event.clickCount = 1;
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
    }
    static void Down(float x, float y) { Send(InputEvent::kMouseDown, x, y); }
    static void Up(float x, float y) { Send(InputEvent::kMouseUp, x, y); }
    static void Drag(float x, float y) { Send(InputEvent::kMouseDrag, x, y); }
    static void Paint() { GetGUIManager().Repaint(); }

};

// Text fields open the on-screen keyboard, which needs a main window.
class ScriptedTextFields : public ScriptedControls
{
protected:
    void SetUp() override
    {
        ScriptedControls::SetUp();
        StartVirtualHostTime();
        m_Window.AddSubview(&m_Game);
        SetMainWindow(&m_Window);
        CreateKeyboardViewController();
    }
    void TearDown() override
    {
        ScriptedControls::TearDown();
        ReleasePendingKeyboardRecords();
        SetMainWindow(nullptr);
        ReleaseKeyboardLayer();
    }
    void Field(const char* kind, const char* text, int maxLength = -1)
    {
        Control(kind);
        GameObject* gameObject = PPtr<GameObject>::FromInstanceID(m_GameObject);
        MonoBehaviour* behaviour = gameObject->QueryComponent<MonoBehaviour>();
        void* args[] = {behaviour->GetInstance(), NewManagedStringFromUtf8(text), &maxLength};
        CallControls("SetText", 3, args);
    }
    static HostTextInput& Input()
    {
        RunHostLoop();
        return *GetKeyboardLayer().GetTextField();
    }

    HostWindow m_Window;
    HostView m_Game{HostLayerKind::kGLSurface};
};
} // namespace

// Pressed inside and released outside: false, and no control stays hot; pressed and released
// inside: true in that release only.
TEST_F(ScriptedControls, AButtonIsTrueOnceWhenReleasedOverItAndFalseWhenReleasedOutside)
{
    Control("button");
    Down(50, 30);
    Up(200, 200);
    Paint();
    EXPECT_EQ(Log(), (Lines{"MouseDown False hot 1 changed False", "MouseUp False hot 0 changed False",
                            "Repaint False hot 0 changed False"}));
    Down(50, 30);
    Drag(60, 30);
    Up(60, 30);
    Paint();
    Up(60, 30);
    EXPECT_EQ(Log(), (Lines{"MouseDown False hot 1 changed False", "MouseDrag False hot 1 changed False",
                            "MouseUp True hot 0 changed False", "Repaint False hot 0 changed False",
                            "MouseUp False hot 0 changed False"}));
}

// A disabled button ignores the press but still draws.
TEST_F(ScriptedControls, ADisabledButtonIgnoresPressesAndStillDraws)
{
    Control("button", true);
    Down(50, 30);
    Up(50, 30);
    Paint();
    EXPECT_EQ(Log(), (Lines{"MouseDown False hot 0 changed False", "MouseUp False hot 0 changed False",
                            "Repaint False hot 0 changed False"}));
}

// Held over it the repeat button is true in every repaint, not while dragged off, and once in
// the release over it.
TEST_F(ScriptedControls, ARepeatButtonIsTrueInEachRepaintWhileHeldOverItAndOnceOnRelease)
{
    Control("repeat");
    Paint();
    Down(50, 30);
    Paint();
    Paint();
    Drag(300, 300);
    Send(InputEvent::kMouseMove, 300, 300);
    Paint();
    Drag(50, 30);
    Send(InputEvent::kMouseMove, 50, 30);
    Up(50, 30);
    Paint();
    const Lines log = Log();
    Lines interesting;
    for (const std::string& line : log)
        if (line.rfind("MouseDrag", 0) != 0 && line.rfind("MouseMove", 0) != 0)
            interesting.push_back(line);
    EXPECT_EQ(interesting, (Lines{"Repaint False hot 0 changed False", "MouseDown False hot 1 changed False",
                                  "Repaint True hot 1 changed False", "Repaint True hot 1 changed False",
                                  "Repaint False hot 1 changed False", "MouseUp True hot 0 changed False",
                                  "Repaint False hot 0 changed False"}));
}

// The toggle flips only in the release over it, and sets changed in that pass alone; a
// release outside keeps the value.
TEST_F(ScriptedControls, AToggleFlipsOnlyInTheReleaseOverItAndSetsChangedThen)
{
    Control("toggle");
    Down(50, 30);
    Up(50, 30);
    Paint();
    Down(50, 30);
    Up(5, 5);
    Paint();
    EXPECT_EQ(Log(), (Lines{"MouseDown False hot 1 changed False", "MouseUp True hot 0 changed True",
                            "Repaint True hot 0 changed False", "MouseDown True hot 1 changed False",
                            "MouseUp True hot 0 changed False", "Repaint True hot 0 changed False"}));
}

// A label's tooltip is GUI.tooltip in the repaint with the mouse over the label, and not with
// the mouse elsewhere (mouse moves only move the mouse).
TEST_F(ScriptedControls, ALabelsTooltipUnderTheMouseBecomesTheGUITooltip)
{
    Control("label", false, "Your name");
    Send(InputEvent::kMouseMove, 20, 20);
    Paint();
    Send(InputEvent::kMouseMove, 300, 20);
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint 'Your name' hot 0 changed False", "Repaint '' hot 0 changed False"}));
}

// A box takes no input.
TEST_F(ScriptedControls, ABoxTakesNoInput)
{
    Control("box");
    Down(50, 30);
    Up(50, 30);
    Paint();
    EXPECT_EQ(Log(), (Lines{"MouseDown  hot 0 changed False", "MouseUp  hot 0 changed False",
                            "Repaint  hot 0 changed False"}));
}

// A toolbar of A, B, C (selected B) at (10, 10, 100, 40) in the skin's button style (margins 4):
// buttons [10, 40.7), [44.7, 75.3), [79.3, 110). Released far right of the pressed grid it selects
// the nearest button, C, and sets changed; a press outside the grid does nothing.
TEST_F(ScriptedControls, AToolbarReleasedOutsideSelectsTheNearestButtonAndAPressOutsideDoesNothing)
{
    Control("toolbar");
    Down(50, 30);
    Up(300, 30);
    Paint();
    Down(5, 5);
    Up(5, 5);
    EXPECT_EQ(Log(), (Lines{"MouseDown 1 hot 1 changed False", "MouseUp 2 hot 0 changed True",
                            "Repaint 2 hot 0 changed False", "MouseDown 2 hot 0 changed False",
                            "MouseUp 2 hot 0 changed False"}));
    Down(42, 30); // the gap between A and B: the nearest, A
    Up(42, 30);
    EXPECT_EQ(Log(), (Lines{"MouseDown 2 hot 1 changed False", "MouseUp 0 hot 0 changed True"}));
}

// Buttons as (x y w h). Three segments whose facing margins are first right 3 | middle left 5,
// middle right 2 | last left 4 leave gaps of 5 and 4: in 301 px each is 292 / 3 = 97.33 wide,
// at 10, 112.33, 213.67, snapped to 10-107, 112-210, 214-311 (97 + 98 + 97 = 292). From 10.5 in
// 300 px each is 97: edges 10.5, 107.5 | 112.5, 209.5 | 213.5, 310.5 go to the even neighbour.
// Five in two columns of one style (margins 4): 3 rows of (100 - 8) / 3 high, 48 wide.
TEST(ScriptedButtonGrids, ButtonsShareTheRectLessTheMarginGapsSnappedWithHalvesToEven)
{
    struct Case
    {
        float x, width, height;
        int count, columns;
        bool segmented;
        const char* expected;
    };
    const Case cases[] = {
        {10, 301, 40, 3, 3, true, "(10 0 97 40) (112 0 98 40) (214 0 97 40)"},
        {10.5f, 300, 40, 3, 3, true, "(10 0 98 40) (112 0 98 40) (214 0 96 40)"},
        {0, 100, 100, 5, 2, false,
         "(0 0 48 30.67) (52 0 48 30.67) (0 34.67 48 30.67) (52 34.67 48 30.67) (0 69.33 48 30.67)"},
        {0, 100, 40, 1, 1, true, "(0 0 100 40)"},
    };
    for (const Case& c : cases)
    {
        float x = c.x, width = c.width, height = c.height;
        int count = c.count, columns = c.columns, firstRight = 3, middleLeft = 5, middleRight = 2, lastLeft = 4;
        MonoBoolean segmented = c.segmented;
        void* args[] = {&x, &width, &height, &count, &columns, &segmented, &firstRight, &middleLeft, &middleRight,
                        &lastLeft};
        EXPECT_EQ(ManagedText(CallControls("GridRects", 10, args)), c.expected) << c.x << " " << c.count;
    }
}

// The password field shows "***" for "abc" in the repaint, opens a secure keyboard on the real
// password, and gives the typed password only once the keyboard is done.
TEST_F(ScriptedTextFields, APasswordFieldShowsTheMaskAndHandsTheKeyboardTheRealPassword)
{
    Field("password", "abc");
    Paint();
    Down(50, 30);
    Up(50, 30);
    HostTextInput& input = Input();
    EXPECT_TRUE(input.GetTraits().secureTextEntry);
    EXPECT_EQ(input.GetText(), "abc");
    input.InsertText("de");
    Paint();
    input.PressReturn();
    Paint();
    Paint();
    EXPECT_EQ(Log(), (Lines{"Repaint abc shown - hot 0 changed False", "MouseDown abc shown *** hot 1 changed False",
                            "MouseUp abc shown abc hot 0 changed False", "Repaint abc shown *** hot 0 changed False",
                            "Repaint abcde shown *** hot 0 changed True",
                            "Repaint abcde shown ***** hot 0 changed False"}));
}

// A text field of at most 5 characters takes the keyboard's text cut to 5 while typing, and sets
// changed once, when the keyboard is done; then the field keeps the text.
TEST_F(ScriptedTextFields, ATextFieldTakesTheKeyboardsTextCutToItsMaximumAndChangesWhenDone)
{
    Field("textfield", "hi", 5);
    Down(50, 30);
    Up(50, 30);
    HostTextInput& input = Input();
    EXPECT_FALSE(input.GetTraits().secureTextEntry);
    EXPECT_EQ(input.GetText(), "hi");
    input.InsertText(" there");
    Paint();
    input.PressReturn();
    Paint();
    Paint();
    EXPECT_EQ(Log(), (Lines{"MouseDown hi hot 1 changed False", "MouseUp hi hot 0 changed False",
                            "Repaint hi th hot 0 changed False", "Repaint hi th hot 0 changed True",
                            "Repaint hi th hot 0 changed False"}));
}

// A 200 x 100 image (aspect 2) in a 100 x 100 rect at (10, 20): Fit draws it 100 x 50 at y
// 20 + 25; Crop shows its middle half (u 0.25 to 0.75); a 1 x 2 image (aspect 0.5) fits as
// 50 x 100 at x 10 + 25 and crops to v 0.25 to 0.75; Stretch is the rect; mode 3 draws nothing.
TEST(ScriptedDrawTexture, TheScaleModesPlaceAndCutTheImageByItsAspect)
{
    struct Case
    {
        float aspect;
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {2, 2, "(10 45 100 50) (0 0 1 1)"},
        {2, 1, "(10 20 100 100) (0.25 0 0.5 1)"},
        {0.5f, 2, "(35 20 50 100) (0 0 1 1)"},
        {0.5f, 1, "(10 20 100 100) (0 0.25 1 0.5)"},
        {2, 0, "(10 20 100 100) (0 0 1 1)"},
        {2, 3, "none"},
    };
    for (const Case& c : cases)
    {
        float x = 10, y = 20, w = 100, h = 100, aspect = c.aspect;
        int mode = c.mode;
        void* args[] = {&x, &y, &w, &h, &aspect, &mode};
        EXPECT_EQ(ManagedText(CallControls("Fit", 6, args)), c.expected) << c.aspect << " " << c.mode;
    }
}

// Eight different hints; "ab" hashes to 31 * 97 + 98 = 3105, the empty name to 0.
TEST(ScriptedControlHints, TheEightHintsDifferAndAreStringHashes)
{
    EXPECT_EQ(ManagedText(CallControls("Hints")), "8 3105 0");
}

TEST(ScriptedControlHints, AControlOutsideAPassThrowsTheArgumentException)
{
    EXPECT_EQ(ManagedText(CallControls("OutsideAPass")), "You can only call GUI functions from inside OnGUI.");
}

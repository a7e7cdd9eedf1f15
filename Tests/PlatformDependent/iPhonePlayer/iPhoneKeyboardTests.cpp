/*
 * Runs the on-screen keyboard against a simulated host with virtual time, a settable keyboard
 * frame and a run loop that is pumped by hand. Constructing an OnScreenKeyboard opens it: text and
 * settings go into a KeyboardLayer's one-line field or multi-line view, and the layer then reports
 * flags, area and frames. Focus and the active flag change at once, but visibility and layout
 * follow only after RunHostLoop, so checks before and after a pump expect different answers. The
 * main window, the focused input and the player-wide layer are global, so they have to be put back
 * when a test ends.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneKeyboard.h"
#include "Host/HostKeyboard.h"
#include "Host/HostRunLoop.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Common/HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The window lists the game view and the layer's view by pointer. Members are destroyed in reverse
// order, so the layer goes first and the window last. Tests use this private layer, not the
// player-wide one from GetKeyboardLayer.
class KeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartVirtualHostTime();
        // A portrait screen of 320 by 480. The frames expected in the tests follow from this size
        // unless a test sets another one.
        HostSetKeyboardFrame(HostKeyboardFrameForScreen(320.0f, 480.0f));
        window.AddSubview(&game);
        SetMainWindow(&window);
        // The main window must be set by now, because a view created without one is not attached
        // until it is restored later.
        layer.CreateViewController();
    }
    void TearDown() override
    {
        // Clears the global pointer while the window still exists; the members are destroyed only
        // after TearDown.
        SetMainWindow(nullptr);
        ReleaseKeyboardLayer();
        HostRunLoopReset();
    }
    // Shortens the common case: the flag after the type is true, the two after multiline are
    // false, and the placeholder is empty. The object opens at once, so calling this already moves
    // the focus.
    OnScreenKeyboard Open(const std::string& text, int type, bool multiline = false)
    {
        return OnScreenKeyboard(text, type, true, multiline, false, false, "", layer);
    }
    bool ViewInWindow(const HostView* view) const
    {
        for (const HostView* v : window.GetSubviews())
            if (v == view)
                return true;
        return false;
    }
    HostWindow window;
    HostView game{HostLayerKind::kGLSurface};
    KeyboardLayer layer;
};

// The full closed state, checked on both sides: the layer's flags and area, and the host's focus
// and keyboard. It has to hold directly after closing, with no pump in between.
void ExpectClosed(const KeyboardLayer& layer)
{
    EXPECT_TRUE(layer.IsDone());
    EXPECT_FALSE(layer.IsActive());
    EXPECT_FALSE(layer.IsVisible());
    EXPECT_EQ(layer.GetArea(), Rectf());
    EXPECT_TRUE(layer.IsViewHidden());
    EXPECT_EQ(HostGetFirstResponder(), nullptr);
    EXPECT_FALSE(HostIsKeyboardUp());
}
}

// Uses the free functions and the player-wide layer, so it builds its own window instead of taking
// the fixture.
TEST(Keyboard, StartUpMakesTheHiddenViewInTheWindowOrLaterWhenThereIsOne)
{
    HostWindow window;
    HostView game(HostLayerKind::kGLSurface);
    window.AddSubview(&game);
    SetMainWindow(&window);
    CreateKeyboardViewController();
    KeyboardLayer& layer = GetKeyboardLayer();
    ASSERT_NE(layer.GetView(), nullptr);
    ASSERT_EQ(window.GetSubviews().size(), 2u);
    // Later subviews lie in front, so the keyboard view is above the game and must start hidden to
    // leave the game visible.
    EXPECT_EQ(window.GetSubviews()[1], layer.GetView());
    EXPECT_EQ(GetGLView(), &game);
    EXPECT_TRUE(layer.IsViewHidden());
    EXPECT_TRUE(layer.IsCreated());
    EXPECT_FALSE(IsKeyboardActive());
    // Never opened is not the same as closed: done becomes true only after an open keyboard has
    // been closed.
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_EQ(GetKeyboardArea(), Rectf());
    CreateKeyboardViewController();  // made once
    EXPECT_EQ(window.GetSubviews().size(), 2u);

    // A movie takes the view away and puts it back.
    RemoveKeyboardView();
    EXPECT_EQ(window.GetSubviews().size(), 1u);
    RestoreKeyboardView();
    EXPECT_EQ(window.GetSubviews().back(), layer.GetView());
    ReleaseKeyboardLayer();
    EXPECT_EQ(window.GetSubviews().size(), 1u);

    // Without a window the view waits for one.
    SetMainWindow(nullptr);
    CreateKeyboardViewController();
    // Created means that the view was made, not that it is in a window.
    EXPECT_TRUE(GetKeyboardLayer().IsCreated());
    SetMainWindow(&window);
    RestoreKeyboardView();
    EXPECT_EQ(window.GetSubviews().back(), GetKeyboardLayer().GetView());
    // The main window is cleared before the release this time, yet the view must still leave the
    // window it was put in.
    SetMainWindow(nullptr);
    ReleaseKeyboardLayer();
    EXPECT_EQ(window.GetSubviews().size(), 1u);
}

TEST_F(KeyboardTest, OpeningShowsTheOneLineInputWithTheObjectsSettings)
{
    // Every setting differs from what Open passes, so one that was dropped on the way to the field
    // would show. The false after the type is what gives autocorrection type 1 below.
    OnScreenKeyboard keyboard("hello", kKeyboardTypeURL, false, false, true, true, "address", layer);
    HostTextInput* field = layer.GetTextField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(layer.GetInputInUse(), field);
    EXPECT_TRUE(field->IsFirstResponder());
    EXPECT_EQ(field->GetText(), "hello");
    EXPECT_EQ(field->GetPlaceholder(), "address");
    EXPECT_EQ(field->GetTraits().keyboardType, kKeyboardTypeURL);
    EXPECT_EQ(field->GetTraits().autocorrectionType, 1);
    EXPECT_TRUE(field->GetTraits().secureTextEntry);
    EXPECT_EQ(field->GetTraits().keyboardAppearance, 1);
    EXPECT_EQ(field->GetTraits().returnKeyType, 0);
    EXPECT_EQ(window.GetSubviews().back(), layer.GetView());  // brought to the front
    // Open, but the system keyboard is not on screen yet.
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_FALSE(keyboard.IsDone());
    EXPECT_FALSE(layer.IsVisible());
    EXPECT_EQ(layer.GetArea(), Rectf());

    RunHostLoop();
    EXPECT_TRUE(layer.IsVisible());
    // The keyboard is 216 high at the bottom of a 480 high screen, so it starts at 480 - 216 =
    // 264.
    EXPECT_EQ(layer.GetArea(), Rectf(0.0f, 264.0f, 320.0f, 216.0f));
    const KeyboardViewFrame* bar = layer.GetToolbarInUse();
    ASSERT_NE(bar, nullptr);
    // The bar is 48 high and sits directly on the keyboard: 264 - 48 = 216.
    EXPECT_EQ(bar->frame, Rectf(0.0f, 216.0f, 320.0f, 48.0f));
    EXPECT_FALSE(bar->hidden);
    EXPECT_TRUE(bar->inKeyboardView);
    // This frame is relative to the bar, not the screen. The field takes 234 of the 320 width and
    // leaves 86 of the bar free.
    EXPECT_EQ(layer.GetTextFieldFrame(), Rectf(0.0f, 0.0f, 234.0f, 30.0f));
    EXPECT_FALSE(layer.IsViewHidden());
    // The field's y of 0 inside the bar plus the bar's top at 216.
    EXPECT_EQ(field->GetScreenRect().y, 216.0f);
}

TEST_F(KeyboardTest, AMultiLineKeyboardUsesTheTextViewAboveItsBar)
{
    // Landscape, set before opening so that the layout uses it. Stacked up from the bottom: the
    // keyboard at 320 - 162 = 158, the bar at 158 - 48 = 110, the text view at 110 - 100 = 10.
    HostSetKeyboardFrame(HostKeyboardFrameForScreen(480.0f, 320.0f));
    OnScreenKeyboard keyboard("line", kKeyboardTypeDefault, true, true, false, false, "ignored", layer);
    HostTextInput* view = layer.GetTextView();
    EXPECT_EQ(layer.GetInputInUse(), view);
    EXPECT_TRUE(view->IsFirstResponder());
    EXPECT_EQ(view->GetText(), "line");
    // The placeholder reaches only the one-line field; the text view drops it.
    EXPECT_EQ(view->GetPlaceholder(), "");
    EXPECT_TRUE(layer.GetTextViewFrame()->inKeyboardView);
    // Already attached on opening but kept hidden, since its place is known only once the keyboard
    // is up.
    EXPECT_TRUE(layer.GetTextViewFrame()->hidden);
    RunHostLoop();
    EXPECT_EQ(layer.GetArea(), Rectf(0.0f, 158.0f, 480.0f, 162.0f));
    EXPECT_EQ(layer.GetToolbarInUse()->frame, Rectf(0.0f, 110.0f, 480.0f, 48.0f));
    EXPECT_EQ(layer.GetTextViewFrame()->frame, Rectf(0.0f, 10.0f, 480.0f, 100.0f));
    EXPECT_FALSE(layer.GetTextViewFrame()->hidden);

    // Closing detaches and hides both the text view and the bar at once, without a pump.
    keyboard.SetActive(false);
    EXPECT_FALSE(layer.GetTextViewFrame()->inKeyboardView);
    EXPECT_FALSE(layer.GetToolbarInUse()->inKeyboardView);
    EXPECT_TRUE(layer.GetTextViewFrame()->hidden);
}

TEST_F(KeyboardTest, DoneClosesTheKeyboardAndKeepsWhatWasTyped)
{
    // Both kinds run on the same layer, so the second round also shows that the first left nothing
    // behind.
    for (bool multiline : {false, true})
    {
        OnScreenKeyboard keyboard("ab", kKeyboardTypeDefault, true, multiline, false, false, "", layer);
        RunHostLoop();
        ASSERT_TRUE(layer.IsVisible());
        HostTextInput* input = HostGetFirstResponder();
        ASSERT_EQ(input, multiline ? layer.GetTextView() : layer.GetTextField());
        // The trace is "ab", then "a", then "axyz".
        input->DeleteBackward();
        input->InsertText("xyz");
        EXPECT_EQ(keyboard.GetText(), "axyz");  // polled while typing
        // In the multi-line view too, Return closes the keyboard and adds no line break to the
        // text.
        input->PressReturn();                   // the host's Return: Done
        ExpectClosed(layer);
        EXPECT_EQ(keyboard.GetText(), "axyz");
    }
}

TEST_F(KeyboardTest, ClosingFromTheScriptAlsoEndsInDoneAndReopeningStartsAgain)
{
    OnScreenKeyboard keyboard = Open("text", kKeyboardTypeDefault);
    RunHostLoop();
    keyboard.SetActive(false);
    ExpectClosed(layer);
    // Reopening has to clear done again, or a script waiting for it would think the new input had
    // already ended.
    keyboard.SetActive(true);
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_FALSE(keyboard.IsDone());
    RunHostLoop();
    EXPECT_TRUE(layer.IsVisible());

    // Closed before the keyboard came up: it never shows.
    keyboard.SetActive(false);
    keyboard.SetActive(true);
    keyboard.SetActive(false);
    // Gives anything the brief opening may have queued a chance to run; the layer must stay closed
    // afterwards.
    RunHostLoop();
    ExpectClosed(layer);
}

// The two objects are of different kinds, so the focus has to move from the text view to the
// field.
TEST_F(KeyboardTest, OpeningAnotherObjectClosesTheOpenOneAndTheLastIsShown)
{
    OnScreenKeyboard first = Open("first", kKeyboardTypeDefault, true);
    RunHostLoop();
    OnScreenKeyboard second = Open("second", kKeyboardTypeEmailAddress, false);
    EXPECT_FALSE(layer.GetTextView()->IsFirstResponder());
    EXPECT_TRUE(layer.GetTextField()->IsFirstResponder());
    EXPECT_EQ(layer.GetTextField()->GetTraits().keyboardType, kKeyboardTypeEmailAddress);
    // One pump handles both the closing of the first and the opening of the second; the layer must
    // end up visible, not closed.
    RunHostLoop();
    // The flags are shared by every object.
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    EXPECT_TRUE(layer.IsVisible());
}

TEST_F(KeyboardTest, TextGoesToTheInputOfTheObjectsKind)
{
    OnScreenKeyboard single = Open("", kKeyboardTypeDefault, false);
    single.SetText("for the field");
    EXPECT_EQ(layer.GetTextField()->GetText(), "for the field");
    EXPECT_FALSE(layer.GetTextView()->HasText());
    EXPECT_EQ(single.GetText(), "for the field");

    OnScreenKeyboard multi = Open("", kKeyboardTypeDefault, true);
    multi.SetText("for the view");
    EXPECT_EQ(layer.GetTextView()->GetText(), "for the view");
    // Opening a multi-line object leaves the field's text alone, so the earlier one-line object
    // can still be read.
    EXPECT_EQ(layer.GetTextField()->GetText(), "for the field");
    EXPECT_EQ(multi.GetText(), "for the view");
    EXPECT_EQ(single.GetText(), "for the field");
}

// Hiding needs three things: the layer's setting, a one-line input and a type that allows it. A
// one-line keyboard of type 0 is hidden and gets return key type 9; a multi-line one of type 0
// stays shown.
TEST_F(KeyboardTest, HiddenInputOnlyWhereTheKeyboardHasAReturnKey)
{
    layer.SetHideInput(true);
    EXPECT_TRUE(layer.GetHideInput());
    for (int type = 0; type <= 7; ++type)
    {
        for (bool multiline : {false, true})
        {
            OnScreenKeyboard keyboard = Open("", type, multiline);
            const bool hidden = !multiline && type != kKeyboardTypeNumberPad && type != kKeyboardTypePhonePad &&
                                type != kKeyboardTypeNamePhonePad;
            EXPECT_EQ(layer.IsInputHidden(), hidden) << type << " " << multiline;
            // Looks at the type alone, so the answer is the same for both values of multiline.
            EXPECT_EQ(KeyboardTypeAllowsHiddenInput(type), type < 4 || type == 7);
            if (!multiline)
            {
                EXPECT_EQ(layer.GetTextField()->GetTraits().returnKeyType, hidden ? 9 : 0) << type;
            }
            RunHostLoop();
            // The input line with its Done button stays on screen unless hidden.
            EXPECT_EQ(layer.IsViewHidden(), hidden) << type << " " << multiline;
            // Closes this keyboard so that the next combination starts from a closed layer.
            keyboard.SetActive(false);
        }
    }
    // The setting takes effect for the keyboard opened next.
    layer.SetHideInput(false);
    OnScreenKeyboard keyboard = Open("", kKeyboardTypeDefault);
    EXPECT_FALSE(layer.IsInputHidden());
}

// All flags start as true. Setting one to false affects its own orientation, and flag 0 also
// answers for values without a flag of their own, such as 5.
TEST_F(KeyboardTest, AutorotationFlagsAnswerTheViewsOrientationQuestion)
{
    for (int orientation = 0; orientation <= 6; ++orientation)
        EXPECT_TRUE(layer.ShouldAutorotateToInterfaceOrientation(orientation)) << orientation;
    layer.SetAutorotate(2, false);
    EXPECT_FALSE(layer.GetAutorotate(2));
    EXPECT_FALSE(layer.ShouldAutorotateToInterfaceOrientation(2));
    EXPECT_TRUE(layer.ShouldAutorotateToInterfaceOrientation(1));
    layer.SetAutorotate(0, false);
    EXPECT_FALSE(layer.ShouldAutorotateToInterfaceOrientation(5));  // others use flag 0
    EXPECT_TRUE(layer.ShouldAutorotateToInterfaceOrientation(3));
    layer.SetAutorotate(9, false);  // out of range: not stored
    // Reading out of range gives false as well, so this alone does not show that the write was
    // refused; flag 4 below is still true.
    EXPECT_FALSE(layer.GetAutorotate(9));
    EXPECT_FALSE(layer.GetAutorotate(-1));
    EXPECT_TRUE(layer.GetAutorotate(4));
}

TEST_F(KeyboardTest, WithoutAWindowTheObjectExistsButNothingOpens)
{
    // Takes away the window the fixture set. Opening then has no effect: the object is neither
    // active nor done, but it keeps its text.
    SetMainWindow(nullptr);
    OnScreenKeyboard keyboard = Open("kept", kKeyboardTypeDefault);
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_FALSE(keyboard.IsDone());
    EXPECT_EQ(HostGetFirstResponder(), nullptr);
    EXPECT_EQ(keyboard.GetText(), "kept");
    // A later attempt to open is refused in the same way while there is no window.
    keyboard.SetActive(true);
    EXPECT_FALSE(keyboard.IsActive());
}

TEST(Keyboard, ALevelSwitchClosesAnOpenKeyboardAndOnlyThen)
{
    StartVirtualHostTime();
    HideKeyboardIfCreated();  // nothing made yet: nothing happens
    // The layer can be asked for before its view exists, and asking does not create the view.
    EXPECT_FALSE(GetKeyboardLayer().IsCreated());
    EXPECT_FALSE(IsKeyboardDone());

    HostWindow window;
    SetMainWindow(&window);
    CreateKeyboardViewController();
    {
        // No layer is passed, so the object uses the player-wide one that the free functions
        // report on. The inner scope ends the object before that layer is released.
        OnScreenKeyboard keyboard("", kKeyboardTypeDefault, true, false, false, false, "");
        RunHostLoop();
        EXPECT_TRUE(IsKeyboardVisible());
        HideKeyboardIfCreated();
        EXPECT_TRUE(IsKeyboardDone());
        EXPECT_FALSE(IsKeyboardActive());
        EXPECT_FALSE(IsKeyboardVisible());
    }
    SetKeyboardHideInput(true);
    EXPECT_TRUE(GetKeyboardHideInput());
    SetKeyboardAutorotate(3, false);
    EXPECT_FALSE(GetKeyboardAutorotate(3));
    SetMainWindow(nullptr);
    ReleaseKeyboardLayer();
    // Releasing the layer also drops its settings: hide input was true above and is back to false.
    EXPECT_FALSE(GetKeyboardHideInput());
    HostRunLoopReset();
}

TEST_F(KeyboardTest, EveryPollReadsTheInputAsItStandsNow)
{
    // Each step types into the focused input, then the script polls.
    enum Op { kType, kDelete, kReturnKeyInText };
    // The typed text is used only by kType; a delete takes nothing from it.
    struct Step
    {
        Op op;
        const char* typed;
        const char* polled;
    };
    // The rows build on each other, so their order matters: each one starts from the text the row
    // before left. Polled is the whole text, not the change.
    const Step steps[] = {
        {kType, "", "caf"},            // before any typing: the opening text
        {kType, "\xC3\xA9", "caf\xC3\xA9"},
        {kType, " \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {kDelete, "", "caf\xC3\xA9 "},  // a three-byte character goes whole
        {kDelete, "", "caf\xC3\xA9"},
        {kDelete, "", "caf"},           // and a two-byte one
        {kDelete, "", "ca"},
        {kDelete, "", "c"},
        {kDelete, "", ""},              // emptied: the poll does not bring back the old text
        {kDelete, "", ""},
        {kType, "new", "new"},
    };
    for (bool multiline : {false, true})
    {
        SCOPED_TRACE(multiline);
        OnScreenKeyboard keyboard("caf", kKeyboardTypeDefault, true, multiline, false, false, "", layer);
        RunHostLoop();
        HostTextInput* input = HostGetFirstResponder();
        ASSERT_NE(input, nullptr);
        for (const Step& step : steps)
        {
            if (step.op == kType)
                input->InsertText(step.typed);
            else
                input->DeleteBackward();
            EXPECT_EQ(keyboard.GetText(), step.polled);
            EXPECT_EQ(keyboard.GetText(), step.polled);  // polling leaves it as it was
            EXPECT_TRUE(keyboard.IsActive());
            EXPECT_FALSE(keyboard.IsDone());
        }
        // The script's own text replaces what was typed, and typing goes on from there.
        keyboard.SetText("set");
        // Typing continues at the end of the text just set, giving "set!" and not "!set".
        input->InsertText("!");
        EXPECT_EQ(keyboard.GetText(), "set!");
        input->PressReturn();
        ExpectClosed(layer);
        EXPECT_EQ(keyboard.GetText(), "set!");
    }
}

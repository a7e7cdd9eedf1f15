/*
 * Checks the host's on-screen keyboard and its text inputs without a real back end or a real
 * clock. Each fixture test gives a HostTextInput the focus, lets the run loop deliver what was
 * queued, and compares two logs: the observer's events and the calls made to the text input back
 * end. Focus and the keyboard's state change at once, while the show notice waits for RunHostLoop,
 * so where the loop runs in a test is part of what it checks. Observer, back end and frame are
 * process-wide, which is why the fixture installs them.
 */
#include "Host/HostKeyboard.h"
#include "Host/HostRunLoop.h"
#include "Common/HostTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Plays both roles, keyboard observer and text input delegate, and writes to one list, so a test
// can check the order of events across the two.
struct RecordingObserver : HostKeyboardObserver, HostTextInputDelegate
{
    std::vector<std::string> events;
    void KeyboardDidShow(const HostKeyboardFrame& frame) override
    {
        events.push_back("show " + std::to_string(int(frame.centerY)) + " " + std::to_string(int(frame.height)));
    }
    void KeyboardWillHide() override { events.push_back("hide"); }
    void TextInputDidReturn(HostTextInput& input) override { events.push_back("return " + input.GetText()); }
};

// At namespace scope because the back end's callbacks capture nothing. It outlives a test, so
// SetUp empties it.
std::vector<std::string> g_BackEndCalls;

class HostKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartVirtualHostTime();
        HostAddKeyboardObserver(&observer);
        g_BackEndCalls.clear();
        HostTextInputBackEnd backEnd;
        backEnd.start = [] { g_BackEndCalls.push_back("start"); };
        backEnd.stop = [] { g_BackEndCalls.push_back("stop"); };
        backEnd.setInputRect = [](const HostRect& r) {
            g_BackEndCalls.push_back("rect " + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)));
        };
        HostSetTextInputBackEnd(&backEnd);
        // This frame is where the "show 372 216" expected below comes from: center 480 - 216 / 2,
        // height 216.
        HostSetKeyboardFrame(HostKeyboardFrameForScreen(320.0f, 480.0f));
    }
    void TearDown() override
    {
        // The observer is registered by address and dies with the fixture, so it has to be taken
        // out here.
        HostRemoveKeyboardObserver(&observer);
        HostSetTextInputBackEnd(nullptr);
        HostRunLoopReset();
    }
    RecordingObserver observer;
};
}

TEST(HostKeyboardFrame, APhoneKeyboardAlongTheBottom)
{
    const HostKeyboardFrame upright = HostKeyboardFrameForScreen(320.0f, 480.0f);
    EXPECT_EQ(upright.centerX, 160.0f);
    EXPECT_EQ(upright.centerY, 372.0f);  // 480 - 216 / 2
    EXPECT_EQ(upright.width, 320.0f);
    EXPECT_EQ(upright.height, 216.0f);
    const HostKeyboardFrame lying = HostKeyboardFrameForScreen(480.0f, 320.0f);
    EXPECT_EQ(lying.centerY, 239.0f);
    EXPECT_EQ(lying.height, 162.0f);
}

TEST_F(HostKeyboardTest, TheKeyboardShowsOnTheRunLoopAndHidesAtOnce)
{
    HostTextInput field(false);
    field.SetScreenRect(HostRect{0.0f, 216.0f, 234.0f, 30.0f});
    field.BecomeFirstResponder();
    EXPECT_TRUE(field.IsFirstResponder());
    EXPECT_TRUE(HostIsKeyboardUp());
    EXPECT_TRUE(observer.events.empty());
    // The rectangle comes before the start, so the back end knows where the input lies when it
    // begins.
    EXPECT_EQ(g_BackEndCalls, (std::vector<std::string>{"rect 216 234", "start"}));
    RunHostLoop();
    EXPECT_EQ(observer.events, (std::vector<std::string>{"show 372 216"}));

    field.ResignFirstResponder();
    EXPECT_FALSE(HostIsKeyboardUp());
    EXPECT_EQ(HostGetFirstResponder(), nullptr);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"show 372 216", "hide"}));
    EXPECT_EQ(g_BackEndCalls.back(), "stop");
}

// The destructor gives up the focus, which withdraws the queued show. The hide is still reported,
// although no show came before it.
TEST_F(HostKeyboardTest, LettingTheFocusGoBeforeTheKeyboardShowedCancelsTheShow)
{
    {
        HostTextInput field(false);
        field.BecomeFirstResponder();
    }  // destroyed with the focus
    RunHostLoop();
    EXPECT_EQ(observer.events, (std::vector<std::string>{"hide"}));
    EXPECT_EQ(HostGetFirstResponder(), nullptr);
}

// Moving the focus straight from one input to another gives neither a hide nor a second show.
TEST_F(HostKeyboardTest, HandingTheFocusOverKeepsTheKeyboardUp)
{
    HostTextInput a(false), b(true);
    a.BecomeFirstResponder();
    RunHostLoop();
    b.BecomeFirstResponder();
    RunHostLoop();
    EXPECT_FALSE(a.IsFirstResponder());
    EXPECT_TRUE(b.IsFirstResponder());
    EXPECT_EQ(observer.events, (std::vector<std::string>{"show 372 216"}));
    a.ResignFirstResponder();  // no longer has the focus: nothing happens
    EXPECT_TRUE(HostIsKeyboardUp());
}

// HasText tells whether a text was set, not whether it has characters: it turns true after an
// empty SetText. Deleting removes a whole UTF-8 character, so the 8 bytes shrink to 4, then to 2.
TEST_F(HostKeyboardTest, TypingEditsTheTextCharacterByCharacter)
{
    HostTextInput field(false);
    EXPECT_FALSE(field.HasText());
    field.SetText("");
    EXPECT_TRUE(field.HasText());
    field.InsertText("Ab");
    field.InsertText("\xC3\xA9");          // é: two bytes
    field.InsertText("\xF0\x9F\x98\x80");  // an emoji: four bytes
    EXPECT_EQ(field.GetText(), "Ab\xC3\xA9\xF0\x9F\x98\x80");
    field.DeleteBackward();
    EXPECT_EQ(field.GetText(), "Ab\xC3\xA9");
    field.DeleteBackward();
    EXPECT_EQ(field.GetText(), "Ab");
    field.DeleteBackward();
    field.DeleteBackward();
    field.DeleteBackward();  // nothing left to delete
    EXPECT_EQ(field.GetText(), "");
}

TEST_F(HostKeyboardTest, ReturnGoesToTheDelegateElseBreaksAMultiLineInput)
{
    HostTextInput field(false), view(true);
    field.SetText("one");
    field.SetDelegate(&observer);
    field.PressReturn();
    EXPECT_EQ(observer.events, (std::vector<std::string>{"return one"}));
    view.SetText("a");
    view.PressReturn();
    EXPECT_EQ(view.GetText(), "a\n");
    // With neither a delegate nor several lines, return leaves the text as it was.
    HostTextInput lone(false);
    lone.SetText("x");
    lone.PressReturn();
    EXPECT_EQ(lone.GetText(), "x");
}

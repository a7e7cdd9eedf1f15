/*
 * Feeds made-up host touches and accelerometer samples to the input layer and checks the touches,
 * mouse state and GUI events that come out. Send plays one host callback and keeps the set of
 * fingers the host says are down; Frame then ends the old input frame and begins a new one.
 * Results are read after Frame, because touch events gather in the slots and become visible at the
 * frame step. The GUI queue is a plain function, so its events pass through a global pointer that
 * SetUp aims at the fixture's vector.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Host/HostDevice.h"
#include "Host/HostWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"

#include "Common/LogCapture.h"
#include "Runtime/Input/InputManagerFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<InputEvent>* g_QueuedEvents = nullptr;

// Valid only between the fixture's SetUp and TearDown, while g_QueuedEvents points at a vector.
void RecordEvent(const InputEvent& event)
{
    g_QueuedEvents->push_back(event);
}

// Both the present and the previous location are given because movement is measured between them;
// a began touch here passes the same point twice.
PlatformTouch MakeTouch(PlatformTouchID id, int phase, float x, float y, float px, float py, double time,
                        int taps = 1)
{
    PlatformTouch t;
    t.id = id;
    t.phase = phase;
    t.location[0] = x;
    t.location[1] = y;
    t.previousLocation[0] = px;
    t.previousLocation[1] = py;
    t.tapCount = taps;
    t.timestamp = time;
    return t;
}

class TouchInput : public ::testing::Test
{
protected:
    ScopedInputManager scoped;
    InputManager& input = *scoped;
    ScreenManager* screen = nullptr;
    std::vector<InputEvent> events;     // what reached the GUI queue
    std::vector<PlatformTouchID> down;  // what the host reports as all its touches

    // Each test starts from a 320 by 480 portrait screen at scale 1, so an untransformed y of 20
    // shows up as 480 - 20 = 460.
    void SetUp() override
    {
        screen = new ScreenManager;
        SetScreenManager(screen);
        SetScreen(320, 480, kPortrait);
        g_QueuedEvents = &events;
        SetGUIEventQueue(&RecordEvent);
        SetTouchContentScaleFactor(1.0f);
        InitializePlatformInput();
    }
    void TearDown() override
    {
        // The queue is taken away before the pointer is cleared, so no event can reach RecordEvent
        // with a null pointer.
        SetGUIEventQueue(nullptr);
        g_QueuedEvents = nullptr;
        ReleaseScreenManager();
    }

    void SetScreen(int width, int height, int orientation)
    {
        screen->SetCurrentResolution(width, height);
        screen->SetScreenOrientation(orientation);
    }

    // One host touch callback; began adds the touch to the host's set, ended and cancelled remove it.
    void Send(std::vector<PlatformTouch> touches)
    {
        for (const PlatformTouch& t : touches)
        {
            if (t.phase == kTouchBegan)
                down.push_back(t.id);
        }
        // An ending touch is still in the set during its own callback and leaves it afterwards.
        // Removed earlier, it would be a held finger missing from the host's set, which is how a
        // stale touch is recognised.
        ProcessTouches(touches, down);
        for (const PlatformTouch& t : touches)
            if (t.phase == kTouchEnded || t.phase == kTouchCancelled)
                std::erase(down, t.id);
    }
    void Send(const PlatformTouch& t) { Send(std::vector<PlatformTouch>{t}); }

    // The frame entry's touch step, then the player loop's end of frame.
    void Frame()
    {
        // The old frame ends first, so the key and button changes made by BeginInputFrame are
        // still there for the test to read.
        input.InputEndFrame();
        BeginInputFrame();
    }

    std::vector<Touch> Touches()
    {
        std::vector<Touch> result;
        for (int i = 0; i < GetActiveTouchCount(); ++i)
        {
            Touch t;
            EXPECT_TRUE(GetTouch(i, t));
            result.push_back(t);
        }
        // Asking one past the last active touch must be refused, so each use of this helper checks
        // the upper bound too.
        Touch t;
        EXPECT_FALSE(GetTouch(GetActiveTouchCount(), t));
        return result;
    }
};
}

// For the point (10, 20): orientation 1 flips y to 480 - 20 = 460, 2 flips x to 320 - 10 = 310, 3
// swaps the axes, and 4 swaps and flips both, giving 480 - 20 and 320 - 10. Orientation 0 is
// treated as 4.
TEST_F(TouchInput, OrientationTurnsPositions)
{
    const struct
    {
        int width, height, orientation;
        float x, y;
        float expected[2];
    } cases[] = {
        {320, 480, 1, 10, 20, {10, 460}},
        {320, 480, 2, 10, 20, {310, 20}},
        {480, 320, 3, 10, 20, {20, 10}},
        {480, 320, 4, 10, 20, {460, 310}},
        {480, 320, 0, 10, 20, {460, 310}},
    };
    for (const auto& c : cases)
    {
        SetScreen(c.width, c.height, c.orientation);
        float p[2];
        TransformTouchPosition(c.x, c.y, p);
        EXPECT_EQ(p[0], c.expected[0]) << c.orientation;
        EXPECT_EQ(p[1], c.expected[1]) << c.orientation;
    }

    // Through the touch path, with points scaled to pixels first.
    SetScreen(480, 320, kLandscapeRight);
    // Scaling comes before turning: (10, 20) becomes (20, 40) pixels, and landscape right then
    // gives (480 - 40, 320 - 20). In the other order the offsets would be wrong.
    SetTouchContentScaleFactor(2.0f);
    Send(MakeTouch(1, kTouchBegan, 10, 20, 10, 20, 1.0));
    Frame();
    std::vector<Touch> t = Touches();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].position[0], 480 - 40);
    EXPECT_EQ(t[0].position[1], 320 - 20);
    SetTouchContentScaleFactor(1.0f);
}

// An end that arrives before the beginning was shown is held back one frame, so a very short tap
// still has a frame with kTouchBegan.
TEST_F(TouchInput, BeganAndEndedBetweenTwoFramesIsSeenInTwoFrames)
{
    Send(MakeTouch(7, kTouchBegan, 10, 20, 10, 20, 1.0));
    Send(MakeTouch(7, kTouchEnded, 10, 20, 10, 20, 1.01));
    EXPECT_EQ(GetActiveTouchCount(), 0); // nothing shows before the frame step

    Frame();
    std::vector<Touch> t = Touches();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, kTouchBegan);
    EXPECT_EQ(t[0].fingerId, 0);
    EXPECT_EQ(t[0].position[0], 10);
    EXPECT_EQ(t[0].position[1], 460);

    Frame();
    t = Touches();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, kTouchEnded);
    EXPECT_EQ(t[0].deltaPosition[0], 0.0f);

    Frame();
    EXPECT_TRUE(Touches().empty());
    // The slot is no longer held once the end has been shown for its frame.
    EXPECT_EQ(GetHeldTouchCount(), 0);
}

TEST_F(TouchInput, HeldStillIsStationaryWithNoMovement)
{
    Send(MakeTouch(1, kTouchBegan, 50, 50, 50, 50, 2.0));
    Frame();
    EXPECT_EQ(Touches()[0].phase, kTouchBegan);
    // The time difference is 2.05 - 2.0 = 0.05, and this value stays on the touch while it is
    // stationary.
    Send(MakeTouch(1, kTouchMoved, 53, 54, 50, 50, 2.05, 1));
    Frame();
    Touch t = Touches()[0];
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_EQ(t.deltaPosition[0], 3.0f);
    EXPECT_EQ(t.deltaPosition[1], -4.0f); // y turns upward in portrait
    for (int f = 0; f < 3; ++f)
    {
        Frame();
        std::vector<Touch> touches = Touches();
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].phase, kTouchStationary);
        EXPECT_EQ(touches[0].deltaPosition[0], 0.0f);
        EXPECT_EQ(touches[0].deltaPosition[1], 0.0f);
        EXPECT_EQ(touches[0].position[0], 53.0f); // position and time are kept
        EXPECT_EQ(touches[0].position[1], 480.0f - 54.0f);
        EXPECT_NEAR(touches[0].deltaTime, 0.05f, 1e-6f);
    }
    // Moving again after standing still.
    Send(MakeTouch(1, kTouchMoved, 60, 54, 53, 54, 2.25, 1));
    Frame();
    t = Touches()[0];
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_EQ(t.deltaPosition[0], 7.0f);
    // Measured from the last event at 2.05, not from the last frame: 2.25 - 2.05 = 0.2.
    EXPECT_NEAR(t.deltaTime, 0.2f, 1e-6f);
}

// The x steps 2 and 3 add up to 5, the y steps 0 and 1 to 1 (negative once y is flipped), and the
// times 0.01 and 0.02 to 0.03. The position is that of the last event.
TEST_F(TouchInput, TwoMovesInOneFrameSumDeltasAndTimes)
{
    Send(MakeTouch(1, kTouchBegan, 0, 0, 0, 0, 1.0));
    Frame();
    Send(MakeTouch(1, kTouchMoved, 2, 0, 0, 0, 1.01));
    Send(MakeTouch(1, kTouchMoved, 5, 1, 2, 0, 1.03));
    Frame();
    Touch t = Touches()[0];
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_EQ(t.deltaPosition[0], 5.0f);
    EXPECT_EQ(t.deltaPosition[1], -1.0f);
    EXPECT_NEAR(t.deltaTime, 0.03f, 1e-6f);
    EXPECT_EQ(t.position[0], 5.0f);

    // Began and moved in one frame: still began, with the movement counted.
    Send(MakeTouch(2, kTouchBegan, 100, 100, 100, 100, 1.1));
    Send(MakeTouch(2, kTouchMoved, 104, 100, 100, 100, 1.12));
    Frame();
    std::vector<Touch> touches = Touches();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[1].phase, kTouchBegan);
    EXPECT_EQ(touches[1].deltaPosition[0], 4.0f);
    EXPECT_NEAR(touches[1].deltaTime, 0.02f, 1e-6f);
    // The first finger had no event since the last frame step, so it turns stationary while the
    // second is reported as new.
    EXPECT_EQ(touches[0].phase, kTouchStationary);
}

// The end replaces the move as the phase, but the movement already gathered is kept: 3 from the
// move and 0 from the end.
TEST_F(TouchInput, MovedThenEndedInOneFrameShowsEnded)
{
    Send(MakeTouch(1, kTouchBegan, 0, 0, 0, 0, 1.0));
    Frame();
    Send(MakeTouch(1, kTouchMoved, 3, 0, 0, 0, 1.01));
    Send(MakeTouch(1, kTouchEnded, 3, 0, 3, 0, 1.02));
    Frame();
    Touch t = Touches()[0];
    EXPECT_EQ(t.phase, kTouchEnded);
    EXPECT_EQ(t.deltaPosition[0], 3.0f);
    Frame();
    EXPECT_TRUE(Touches().empty());
}

TEST_F(TouchInput, TapCountsAreCopied)
{
    Send(MakeTouch(1, kTouchBegan, 0, 0, 0, 0, 1.0, 2));
    Frame();
    EXPECT_EQ(Touches()[0].tapCount, 2);
    Send(MakeTouch(1, kTouchEnded, 0, 0, 0, 0, 1.1, 2));
    // The first finger's slot is still needed to show its end in this frame, so the new touch
    // takes the next slot and gets fingerId 1.
    Send(MakeTouch(2, kTouchBegan, 0, 0, 0, 0, 1.2, 3));
    Frame();
    std::vector<Touch> t = Touches();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].tapCount, 2);
    EXPECT_EQ(t[0].phase, kTouchEnded);
    EXPECT_EQ(t[1].tapCount, 3);
    EXPECT_EQ(t[1].fingerId, 1);
}

// Host identities 100 to 115 take slots 0 to 15 in order of arrival, and a slot's index is its
// fingerId. Touch 116 finds no free slot and is dropped.
TEST_F(TouchInput, SixteenSlotsDropTheSeventeenthFingerAndReuseIDs)
{
    std::vector<PlatformTouch> fingers;
    for (int i = 0; i < 17; ++i)
        fingers.push_back(MakeTouch(100 + i, kTouchBegan, float(i), 0, float(i), 0, 1.0));
    Send(fingers);
    Frame();
    std::vector<Touch> t = Touches();
    ASSERT_EQ(t.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(t[i].fingerId, i);
        EXPECT_EQ(t[i].position[0], float(i));
    }
    EXPECT_EQ(GetHeldTouchCount(), 16);

    // The seventeenth finger stays unknown even when it moves.
    Send(MakeTouch(116, kTouchMoved, 1, 1, 0, 0, 1.1));
    // An unknown touch that moves would take a slot if one were free; here all sixteen are held,
    // so the move is dropped as well.
    Frame();
    EXPECT_EQ(Touches().size(), 16u);

    // Lift finger 3; its slot is freed by the next callback and reused by a new finger.
    Send(MakeTouch(103, kTouchEnded, 3, 0, 3, 0, 1.2));
    Frame();
    Send(MakeTouch(200, kTouchBegan, 50, 0, 50, 0, 1.3));
    Frame();
    t = Touches();
    ASSERT_EQ(t.size(), 16u);
    // Touch 200 takes over the freed slot and with it fingerId 3, so a fingerId names a slot and
    // not one finger for good.
    EXPECT_EQ(t[3].fingerId, 3);
    EXPECT_EQ(t[3].phase, kTouchBegan);
    EXPECT_EQ(t[3].position[0], 50.0f);
}

TEST_F(TouchInput, StaleTouchIsCancelledAndLogged)
{
    LogCapture log;
    Send(MakeTouch(1, kTouchBegan, 0, 0, 0, 0, 1.0));
    Send(MakeTouch(2, kTouchBegan, 5, 0, 5, 0, 1.0));
    Frame();
    ASSERT_EQ(Touches().size(), 2u);

    // Touch 1 moves, then the host forgets it (its end was lost): it was updated
    // since the frame step, so the next frame reports it cancelled.
    Send(MakeTouch(1, kTouchMoved, 1, 0, 0, 0, 1.1));
    std::erase(down, PlatformTouchID(1));
    // Touch 1 sends nothing itself. Any callback compares the held slots with the host's set, so
    // the event for touch 2 brings the loss to light.
    Send(MakeTouch(2, kTouchMoved, 6, 0, 5, 0, 1.1));
    EXPECT_EQ(log.CountContaining("Stale touch detected!"), 1u);
    // The message is logged as an error, and it is the first entry in the log.
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    Frame();
    std::vector<Touch> t = Touches();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].phase, kTouchCancelled);
    EXPECT_EQ(t[1].phase, kTouchMoved);

    // Touch 2 is forgotten without an event since the frame step: cancelled, never reported.
    Frame();
    std::erase(down, PlatformTouchID(2));
    // A callback with no touches still makes the comparison. Touch 2 has not been updated since
    // the frame step, so there is nothing left to show in the next frame.
    ProcessTouches({}, down);
    EXPECT_EQ(log.CountContaining("Stale touch detected!"), 2u);
    Frame();
    EXPECT_TRUE(Touches().empty());
    EXPECT_EQ(GetHeldTouchCount(), 0);
    ProcessTouches({}, down);
    EXPECT_EQ(log.CountContaining("Stale touch detected!"), 2u); // logged once
    // A touch value of 0 marks the slot as free.
    EXPECT_EQ(GetTouchSlot(1).touch, 0u);
}

// An empty set means that no finger is down, so the held touch is cancelled in its slot at once,
// before the next frame step.
TEST_F(TouchInput, EmptyAllTouchesCancelsEveryTouch)
{
    LogCapture log;
    Send(MakeTouch(1, kTouchBegan, 0, 0, 0, 0, 1.0));
    Frame();
    ProcessTouches({}, {});
    EXPECT_EQ(log.CountContaining("Stale touch detected!"), 1u);
    EXPECT_EQ(GetTouchSlot(0).phase, kTouchCancelled);
}

TEST_F(TouchInput, BadHostInputIsHandledWithoutHarm)
{
    LogCapture log;
    // A touch never seen to begin takes a slot with the phase it reports.
    down.push_back(9);
    // Send adds only began touches to the host's set, so 9 was put there by hand; otherwise it
    // would count as stale.
    Send(MakeTouch(9, kTouchMoved, 10, 10, 8, 10, 500.0));
    Frame();
    std::vector<Touch> t = Touches();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, kTouchMoved);
    EXPECT_EQ(t[0].deltaPosition[0], 2.0f);
    EXPECT_EQ(t[0].deltaTime, 0.0f); // measured from its own first event
    EXPECT_EQ(GetHeldTouchCount(), 1);

    // Time running backwards adds nothing.
    Send(MakeTouch(9, kTouchMoved, 12, 10, 10, 10, 499.0));
    Frame();
    EXPECT_EQ(Touches()[0].deltaTime, 0.0f);
    // The earlier time still became the new reference, so this step is 499.5 - 499.0 = 0.5 and not
    // a difference from 500.
    Send(MakeTouch(9, kTouchMoved, 13, 10, 12, 10, 499.5));
    Frame();
    EXPECT_NEAR(Touches()[0].deltaTime, 0.5f, 1e-6f);

    // An end for a touch that holds no slot: shown ended for one frame, then gone.
    Send(MakeTouch(10, kTouchEnded, 30, 30, 30, 30, 501.0));
    Frame();
    t = Touches();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].phase, kTouchEnded);
    // The ended touch uses a slot for display but is not held, so only touch 9 is counted.
    EXPECT_EQ(GetHeldTouchCount(), 1);
    Frame();
    EXPECT_EQ(Touches().size(), 1u);

    // No identity or an unknown phase: refused with a message, nothing changes.
    log.Clear();
    // Identity 0 cannot be a touch because it marks a free slot. The phases 9 and -1 lie on either
    // side of the valid range.
    Send(MakeTouch(0, kTouchBegan, 1, 1, 1, 1, 502.0));
    Send(MakeTouch(11, 9, 1, 1, 1, 1, 502.0));
    Send(MakeTouch(11, -1, 1, 1, 1, 1, 502.0));
    EXPECT_EQ(log.CountContaining("ignored"), 3u);
    Frame();
    EXPECT_EQ(Touches().size(), 1u);
    EXPECT_EQ(GetHeldTouchCount(), 1);
}

TEST_F(TouchInput, OneFingerIsMouseButtonZero)
{
    Send(MakeTouch(1, kTouchBegan, 10, 20, 10, 20, 1.0, 1));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(kMouseButton0));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_FALSE(input.GetKey(kMouseButton0 + 1));
    // The input manager's mouse y runs upward, 480 - 20 = 460, while the GUI events below count
    // from the top and carry 20.
    EXPECT_EQ(input.GetMousePosition(0), 10.0f);
    EXPECT_EQ(input.GetMousePosition(1), 460.0f);
    // The axis takes its value from the held button only when the input is processed, so this call
    // comes before GetAxis.
    input.InputProcess(1.0f / 30.0f);
    EXPECT_EQ(input.GetAxis("Fire1"), 1.0f);

    // Mouse down for button 0 at the touch, y back from the top; a first position
    // counts as movement from the origin, so a drag comes first.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[1].type, InputEvent::kMouseDown);
    EXPECT_EQ(events[1].button, 0);
    EXPECT_EQ(events[1].mousePosition[0], 10.0f);
    EXPECT_EQ(events[1].mousePosition[1], 20.0f);
    EXPECT_EQ(events[1].pressure, 1.0f);
    EXPECT_EQ(events[1].clickCount, 1);
    events.clear();

    Frame(); // held still: no event, button still held
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButtonDown("Fire1"));

    Send(MakeTouch(1, kTouchEnded, 10, 20, 10, 20, 1.2, 1));
    Frame(); // the frame that shows the end still holds nothing
    EXPECT_TRUE(input.GetKeyUp(kMouseButton0));
    EXPECT_FALSE(input.GetKey(kMouseButton0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseUp);
    EXPECT_EQ(events[0].button, 0);
    Frame();
    EXPECT_FALSE(input.GetKeyUp(kMouseButton0));
}

// The number of fingers sets how many buttons are held, and the mouse sits at their mean: x is (10
// + 30) / 2 = 20, and y is (10 + 50) / 2 = 30 from the top.
TEST_F(TouchInput, TwoFingersHoldTwoButtonsAndDragWithButtonOne)
{
    Send({MakeTouch(1, kTouchBegan, 10, 10, 10, 10, 1.0, 1), MakeTouch(2, kTouchBegan, 30, 50, 30, 50, 1.0, 2)});
    Frame();
    EXPECT_TRUE(input.GetKey(kMouseButton0));
    EXPECT_TRUE(input.GetKey(kMouseButton0 + 1));
    EXPECT_FALSE(input.GetKey(kMouseButton0 + 2));
    EXPECT_EQ(input.GetMousePosition(0), 20.0f);
    EXPECT_EQ(input.GetMousePosition(1), 480.0f - 30.0f);
    events.clear();

    // Both moves go in one callback and give one drag: the mean x goes from 20 to 24, so the delta
    // is 4. The event carries button 1, the highest held by two fingers.
    Send({MakeTouch(1, kTouchMoved, 14, 10, 10, 10, 1.1, 1), MakeTouch(2, kTouchMoved, 34, 50, 30, 50, 1.1, 2)});
    Frame();
    EXPECT_EQ(input.GetMouseDelta(0), 4.0f);
    EXPECT_EQ(input.GetMouseDelta(1), 0.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::kMouseDrag);
    EXPECT_EQ(events[0].button, 1);
    EXPECT_EQ(events[0].mousePosition[0], 24.0f);
    EXPECT_EQ(events[0].mousePosition[1], 30.0f);
    EXPECT_EQ(events[0].clickCount, 2); // the largest tap count of the held touches

    // A third finger holds button 2; lifting all three releases them together.
    Send(MakeTouch(3, kTouchBegan, 0, 0, 0, 0, 1.2));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(kMouseButton0 + 2));
    Send({MakeTouch(1, kTouchEnded, 14, 10, 14, 10, 1.3), MakeTouch(2, kTouchEnded, 34, 50, 34, 50, 1.3),
          MakeTouch(3, kTouchEnded, 0, 0, 0, 0, 1.3)});
    // The ended touches are still visible in this frame but hold no button, so the three buttons
    // come up together.
    Frame();
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(input.GetKeyUp(kMouseButton0 + b)) << b;
}

// This test stays outside the fixture, which would create an input manager. Touch slots must work
// when there is no manager to receive mouse state.
TEST(TouchInputAlone, WorksWithoutAnInputManager)
{
    InitializePlatformInput();
    ASSERT_EQ(GetInputManagerPtr(), nullptr);
    const PlatformTouchID down[] = {1};
    const PlatformTouch t = MakeTouch(1, kTouchBegan, 1, 1, 1, 1, 1.0);
    ProcessTouches({&t, 1}, down);
    BeginInputFrame();
    EXPECT_EQ(GetActiveTouchCount(), 1);
    ShutdownPlatformInput();
}

// Samples count as soon as they arrive, with no frame step between, and GetAcceleration gives the
// latest one.
TEST_F(TouchInput, AccelerometerSamplesPerFrame)
{
    float a[3];
    Frame();
    OnAcceleration(0.1f, 0.2f, -1.0f, 10.0);
    OnAcceleration(0.2f, 0.3f, -0.9f, 10.0 + 1.0 / 60.0);
    ASSERT_EQ(GetAccelerationEventCount(), 2);
    AccelerationEvent e;
    ASSERT_TRUE(GetAccelerationEvent(0, e));
    EXPECT_EQ(e.acc[0], 0.1f);
    EXPECT_EQ(e.acc[2], -1.0f);
    EXPECT_EQ(e.deltaTime, 0.0f); // no earlier sample
    ASSERT_TRUE(GetAccelerationEvent(1, e));
    EXPECT_NEAR(e.deltaTime, 1.0f / 60.0f, 1e-6f);
    GetAcceleration(a);
    EXPECT_EQ(a[0], 0.2f);
    EXPECT_EQ(a[1], 0.3f);
    EXPECT_EQ(a[2], -0.9f);

    // A frame without samples still sees the last frame's.
    Frame();
    // Old samples are dropped by the first sample of a later frame, not by the frame step.
    EXPECT_EQ(GetAccelerationEventCount(), 2);

    // The first sample of a new frame drops them; time runs on from the last sample.
    Frame();
    OnAcceleration(0.0f, 1.0f, 0.0f, 10.0 + 3.0 / 60.0);
    ASSERT_EQ(GetAccelerationEventCount(), 1);
    ASSERT_TRUE(GetAccelerationEvent(0, e));
    // The gap is taken from the last sample two frames back: 3/60 - 1/60 = 2/60 of a second.
    EXPECT_NEAR(e.deltaTime, 2.0f / 60.0f, 1e-6f);
    EXPECT_EQ(e.acc[1], 1.0f);

    EXPECT_FALSE(GetAccelerationEvent(1, e));
    EXPECT_FALSE(GetAccelerationEvent(-1, e));
    EXPECT_EQ(e.acc[1], 1.0f); // unchanged by the refusals

    ClearAccelerationEvents();
    EXPECT_EQ(GetAccelerationEventCount(), 0);
    GetAcceleration(a);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
}

TEST_F(TouchInput, LifeCycle)
{
    // Initialisation leaves the frame count at 1, and each frame step adds one.
    EXPECT_EQ(GetInputFrameCount(), 1u);
    for (int i = 0; i < kTouchSlotCount; ++i)
    {
        EXPECT_EQ(GetTouchSlot(i).fingerId, i);
        EXPECT_EQ(GetTouchSlot(i).phase, kTouchCancelled);
        EXPECT_EQ(GetTouchSlot(i).touch, 0u);
    }
    Frame();
    EXPECT_EQ(GetInputFrameCount(), 2u);

    // Orientation notifications start with the first question and stop at shutdown.
    HostEndGeneratingDeviceOrientationNotifications();
    HostSetDeviceOrientation(3);
    // With notifications off the host reports 0 even though an orientation was set.
    // GetDeviceOrientation turns them on first and so reads 3.
    EXPECT_EQ(HostGetDeviceOrientation(), 0);
    EXPECT_EQ(GetDeviceOrientation(), 3);
    EXPECT_TRUE(HostIsGeneratingDeviceOrientationNotifications());

    // Multiple touch is a setting of the OpenGL view; without one it reads false.
    EXPECT_FALSE(IsMultiTouchEnabled());
    SetMultiTouchEnabled(true);
    HostWindow window;
    HostView view(HostLayerKind::kGLSurface);
    window.AddSubview(&view);
    SetMainWindow(&window);
    // The setting made while there was no view is not remembered, so it has to be made again now.
    EXPECT_FALSE(IsMultiTouchEnabled());
    SetMultiTouchEnabled(true);
    EXPECT_TRUE(view.IsMultipleTouchEnabled());
    EXPECT_TRUE(IsMultiTouchEnabled());
    // The window is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    SetMainWindow(nullptr);

    Send(MakeTouch(1, kTouchBegan, 0, 0, 0, 0, 1.0));
    OnAcceleration(1, 0, 0, 2.0);
    // A held touch and a sample are in place at this point, so the checks below show that shutdown
    // drops both.
    ShutdownPlatformInput();
    EXPECT_FALSE(HostIsGeneratingDeviceOrientationNotifications());
    EXPECT_EQ(GetHeldTouchCount(), 0);
    EXPECT_EQ(GetAccelerationEventCount(), 0);
}

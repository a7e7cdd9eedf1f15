/*
 * Drives single animation states through chosen global times and checks their time, weight, events
 * and stopping. The fixture builds a short clip, starts a state on it at global time 0 and
 * installs a dispatch function that records event times in static storage shared by the states of
 * a test. Tests then call UpdateAnimation with growing global times, from which the state works
 * out the elapsed time, scales it by its speed and wraps it into the clip's range. Handlers can
 * change the state while its events are being fired, and several tests pin down what then remains
 * of the update.
 */
#include "Runtime/Animation/AnimationState.h"
#include "ClipTestSupport.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Every event the states deliver, with what the state's handler (if any) does then.
struct EventRecorder
{
    // Dispatch is installed as a plain function pointer and has no object to write to, so the
    // record and the handler are static. SetUp resets them, or one test's events would show up in
    // the next.
    static inline std::vector<float> times;
    static inline std::function<void(AnimationEvent&, AnimationState&)> handler;
    static void Dispatch(AnimationEvent& event, AnimationState& state, Animation*)
    {
        EXPECT_EQ(event.stateSender, &state);
        // The time is recorded before the handler runs, so an event counts as fired even when its
        // handler stops or reverses the state.
        times.push_back(event.time);
        if (handler)
            handler(event, state);
    }
};

class StateTest : public ClipTest
{
protected:
    void SetUp() override
    {
        ClipTest::SetUp();
        EventRecorder::times.clear();
        EventRecorder::handler = nullptr;
        SetAnimationEventDispatch(&EventRecorder::Dispatch);
        // This hook lets a later edit or the destruction of a clip reach states that already play
        // it.
        SetClipChangedCallback(&AnimationState::OnClipChanged);
    }
    void TearDown() override
    {
        // The states go first, while the dispatch function and the base fixture are still in
        // place.
        m_States.clear();
        SetAnimationEventDispatch(nullptr);
        ClipTest::TearDown();
    }

    // A clip of range (0, 1) with events at the given times.
    AnimationClip& ClipWithEvents(std::vector<float> eventTimes)
    {
        AnimationClip& clip = NewClip();
        // The two keys give the clip its range. Event times count towards it as well, so a time
        // above 1 would lengthen the clip and shift its loop point.
        AnimationCurve curve = MakeCurve({MakeKey(0.0f, 0.0f), MakeKey(1.0f, 1.0f)});
        clip.SetCurve("", 108, PPtr<MonoScript>(), "m_Intensity", &curve);
        for (float t : eventTimes)
        {
            AnimationEvent event;
            event.time = t;
            event.functionName = "OnStep";
            clip.AddEvent(event);
        }
        return clip;
    }

    // Playing from global time 0.
    AnimationState& Play(AnimationClip& clip, WrapMode mode)
    {
        // States are held by pointer, so references returned earlier stay valid when the vector
        // grows; several tests play more than one state.
        m_States.emplace_back(new AnimationState());
        AnimationState& state = *m_States.back();
        state.Init("state", &clip, 0.0, int(mode), false);
        state.SetEnabled(true, 0.0);
        state.SetWeightImmediate(1.0f, false);
        return state;
    }

    std::vector<std::unique_ptr<AnimationState>> m_States;
};
}

TEST(AnimationStateWrap, TimeByWrapMode)
{
    // Loop takes the remainder, also below zero: −0.25 becomes 0.75, and the end itself becomes
    // the start. PingPong runs back after the end, so 1.25 gives 1 − 0.25 = 0.75, and at 2.25 it
    // is going forwards again at 0.25. Default leaves the time as it is.
    struct
    {
        float t;
        float start, end;
        WrapMode mode;
        float expected;
    } cases[] = {
        {1.9f, 0, 1, WrapMode::Loop, 0.9f},     {1.0f, 0, 1, WrapMode::Loop, 0.0f},
        {-0.25f, 0, 1, WrapMode::Loop, 0.75f},  {1.5f, 0, 1, WrapMode::Once, 1.0f},
        {-0.5f, 0, 1, WrapMode::Once, 0.0f},    {3.0f, 0, 1, WrapMode::HoldAtEnd, 1.0f},
        {1.25f, 0, 1, WrapMode::PingPong, 0.75f}, {2.25f, 0, 1, WrapMode::PingPong, 0.25f},
        {1.5f, 0, 1, WrapMode::Default, 1.5f},  {0.5f, 0, 1, WrapMode::Loop, 0.5f},
        // A range of no length: every time maps to its start.
        {3.0f, 0.5f, 0.5f, WrapMode::Loop, 0.5f}, {3.0f, 0.5f, 0.5f, WrapMode::PingPong, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WrapTime(c.t, {c.start, c.end}, int(c.mode)), c.expected, 1e-6)
            << c.t << " mode " << int(c.mode);
}

TEST_F(StateTest, UpdatesAdvanceTheTimeUnderEachWrapMode)
{
    // The state keeps two times. The plain one is elapsed time × speed and is not wrapped, so Loop
    // at 1.9 reports 1.9 next to a wrapped 0.9, and speed −1 after 0.25 s reports −0.25 next to
    // 0.75.
    struct
    {
        WrapMode mode;
        float speed;
        double at;
        float wrapped;
        double time;
    } cases[] = {
        {WrapMode::Loop, 1, 1.9, 0.9f, 1.9},          {WrapMode::Loop, 1, 1.0, 0.0f, 1.0},
        {WrapMode::Once, 1, 0.75, 0.75f, 0.75},       {WrapMode::HoldAtEnd, 1, 2.5, 1.0f, 2.5},
        {WrapMode::PingPong, 1, 1.25, 0.75f, 1.25},   {WrapMode::Default, 1, 0.5, 0.5f, 0.5},
        {WrapMode::Loop, -1, 0.25, 0.75f, -0.25},     {WrapMode::Once, 2, 0.25, 0.5f, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        AnimationClip& clip = ClipWithEvents({});
        AnimationState& state = Play(clip, c.mode);
        state.SetSpeed(c.speed);
        state.UpdateAnimation(c.at, nullptr);
        EXPECT_NEAR(state.GetWrappedTime(), c.wrapped, 1e-5);
        EXPECT_NEAR(state.GetTime(), c.time, 1e-6);
    }

    // Past the end Once clamps and Default does not; both stop there (a fade of no length),
    // keeping that time for their last sample.
    for (WrapMode mode : {WrapMode::Once, WrapMode::Default})
    {
        AnimationClip& clip = ClipWithEvents({});
        AnimationState& state = Play(clip, mode);
        // A true result says that the state stopped in this update and is due one last sample.
        // BeginFinalSample and EndFinalSample must then be called as a pair around that sample.
        EXPECT_TRUE(state.UpdateAnimation(1.5, nullptr));
        state.BeginFinalSample();
        EXPECT_EQ(state.GetWrappedTime(), mode == WrapMode::Once ? 1.0f : 1.5f);
        state.EndFinalSample();
    }

    // A clip of no length loops and ping-pongs at its start, without dividing by zero.
    for (WrapMode mode : {WrapMode::Loop, WrapMode::PingPong})
    {
        AnimationClip& clip = NewClip();
        // Both keys lie at 0.5, so the range starts and ends there. ClipWithEvents cannot be used
        // because its curve spans 0 to 1.
        AnimationCurve flat = MakeCurve({MakeKey(0.5f, 1.0f), MakeKey(0.5f, 1.0f)});
        clip.SetCurve("", 108, PPtr<MonoScript>(), "v", &flat);
        AnimationState& state = Play(clip, mode);
        state.UpdateAnimation(2.75, nullptr);
        EXPECT_EQ(state.GetWrappedTime(), 0.5f);
    }
}

TEST_F(StateTest, StopTimesAndEnablingInTheSameFrame)
{
    AnimationClip& clip = ClipWithEvents({});
    AnimationState& once = Play(clip, WrapMode::Once);
    // The stop time is the end of the range the state is heading for: 1 when playing forwards, 0
    // when playing backwards. A looping state has no such end, so it gives infinity with the sign
    // of its speed.
    EXPECT_EQ(once.GetStopTime(), 1.0f);
    once.SetSpeed(-1.0f);
    EXPECT_EQ(once.GetStopTime(), 0.0f);
    AnimationState& loop = Play(clip, WrapMode::Loop);
    EXPECT_EQ(loop.GetStopTime(), kInfinity);
    loop.SetSpeed(-0.5f);
    EXPECT_EQ(loop.GetStopTime(), -kInfinity);

    AnimationState& late = Play(clip, WrapMode::Loop);
    // Play enabled the state at time 0, so it is switched off and on again at 5. The update in
    // that same frame must see no elapsed time; counting from 0 would put the state at 5.
    late.SetEnabled(false, 0.0);
    late.SetEnabled(true, 5.0);
    late.UpdateAnimation(5.0, nullptr);
    EXPECT_EQ(late.GetTime(), 0.0);
}

TEST_F(StateTest, AnEventFiresOncePerLoopAlsoAcrossTheEnd)
{
    AnimationClip& clip = ClipWithEvents({0.5f});
    AnimationState& state = Play(clip, WrapMode::Loop);
    // The event lies at 0.5, 1.5 and 2.5 of unwrapped time. The step from 1.7 to 2.6 crosses the
    // end and has a smaller wrapped time after it (0.7 to 0.6), yet it moves forwards past 2.5 and
    // must fire once.
    const struct
    {
        double at;
        size_t fired;
    } steps[] = {{0.3, 0}, {0.6, 1}, {1.2, 1}, {1.7, 2}, {2.6, 3}, {2.65, 3}};
    for (const auto& s : steps)
    {
        state.UpdateAnimation(s.at, nullptr);
        EXPECT_EQ(EventRecorder::times.size(), s.fired) << s.at;
    }
}

TEST_F(StateTest, BackwardsPastTheStartFiresBelowTheOldTimeThenFromTheEnd)
{
    AnimationClip& clip = ClipWithEvents({0.2f, 0.5f, 0.8f});
    AnimationState& state = Play(clip, WrapMode::Loop);
    // The update covers 0.7 s from global time 0, so at speed −1 the state goes from 0.6 to −0.1.
    // Events come in the order they are passed, 0.5 before 0.2. After the wrap it gets from 1 down
    // to 0.9, which does not reach 0.8 until the next update.
    state.SetTime(0.6);
    state.SetSpeed(-1.0f);
    state.UpdateAnimation(0.7, nullptr);  // 0.6 → −0.1, that is 0.9
    EXPECT_EQ(EventRecorder::times, (std::vector<float>{0.5f, 0.2f}));
    EXPECT_NEAR(state.GetWrappedTime(), 0.9f, 1e-5);
    state.UpdateAnimation(0.9, nullptr);  // 0.9 → 0.7
    EXPECT_EQ(EventRecorder::times, (std::vector<float>{0.5f, 0.2f, 0.8f}));
}

TEST_F(StateTest, APingPongTurningPointFiresOncePerBounce)
{
    AnimationClip& clip = ClipWithEvents({1.0f});
    AnimationState& state = Play(clip, WrapMode::PingPong);
    // The turning points at the end are 1 and 3. From 0.8 to 1.2 the wrapped time is 0.8 both
    // before and after, so comparing wrapped times alone would miss the event. The turn at 2 is at
    // the start of the clip and fires nothing.
    const struct
    {
        double at;
        size_t fired;
    } steps[] = {{0.8, 0}, {1.2, 1}, {1.6, 1}, {2.4, 1}, {2.9, 1}, {3.3, 2}, {3.9, 2}};
    for (const auto& s : steps)
    {
        state.UpdateAnimation(s.at, nullptr);
        EXPECT_EQ(EventRecorder::times.size(), s.fired) << s.at;
    }
}

TEST_F(StateTest, AHandlerThatReversesItsStateStopsTheFiringThere)
{
    AnimationClip& clip = ClipWithEvents({0.3f, 0.6f});
    AnimationState& state = Play(clip, WrapMode::Loop);
    // The state is left at the event that reversed it: 0.6 is not fired and the rest of the step
    // to 0.8 is dropped.
    EventRecorder::handler = [](AnimationEvent&, AnimationState& s) { s.SetSpeed(-1.0f); };
    state.UpdateAnimation(0.8, nullptr);
    EXPECT_EQ(EventRecorder::times, std::vector<float>{0.3f});
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.3f);
    EXPECT_NEAR(state.GetTime(), 0.3, 1e-6);
    EventRecorder::handler = nullptr;
    // 0.1 s at speed −1 leads from 0.3 to 0.2. The event at 0.3, where this step starts, has
    // already fired and must not fire again.
    state.UpdateAnimation(0.9, nullptr);
    EXPECT_NEAR(state.GetWrappedTime(), 0.2f, 1e-5);
    EXPECT_EQ(EventRecorder::times.size(), 1u);
}

TEST_F(StateTest, AHandlerThatSetsTheTimeOrStopsKeepsIt)
{
    AnimationClip& clip = ClipWithEvents({0.3f, 0.6f});
    AnimationState& moved = Play(clip, WrapMode::Loop);
    // The time set by the handler has to survive the update: the state stays at 0.1, neither
    // moving on to 0.8 nor going back to the event's 0.3.
    EventRecorder::handler = [](AnimationEvent&, AnimationState& s) { s.SetTime(0.1); };
    moved.UpdateAnimation(0.8, nullptr);
    EXPECT_EQ(EventRecorder::times, std::vector<float>{0.3f});
    EXPECT_FLOAT_EQ(moved.GetWrappedTime(), 0.1f);

    // The record is shared between states, so the first state's event is cleared before the second
    // one plays.
    EventRecorder::times.clear();
    AnimationState& stopped = Play(clip, WrapMode::Loop);
    EventRecorder::handler = [](AnimationEvent&, AnimationState& s) { s.Stop(); };
    stopped.UpdateAnimation(0.8, nullptr);
    EXPECT_EQ(EventRecorder::times, std::vector<float>{0.3f});
    EXPECT_FALSE(stopped.GetEnabled());
    EXPECT_EQ(stopped.GetTime(), 0.0);
    EXPECT_EQ(stopped.GetWrappedTime(), 0.0f);
}

TEST_F(StateTest, SetWeightImmediateCancelsAFade)
{
    AnimationClip& clip = ClipWithEvents({});
    AnimationState& state = Play(clip, WrapMode::Loop);
    state.SetWeightImmediate(0.0f, false);
    // The fade goes from 0 to 1 in 1 s, so 0.25 s brings the weight to 0.25. Setting a weight
    // directly ends the fade, and the next update leaves 0.5 alone.
    state.Fade(1.0f, 1.0f, false);
    EXPECT_TRUE(state.IsFading());
    state.UpdateAnimation(0.25, nullptr);
    EXPECT_NEAR(state.GetWeight(), 0.25f, 1e-6);
    state.SetWeightImmediate(0.5f, false);
    EXPECT_FALSE(state.IsFading());
    state.UpdateAnimation(0.5, nullptr);
    EXPECT_EQ(state.GetWeight(), 0.5f);
}

TEST_F(StateTest, AOnceStateFadesOutBeforeItsEndStopsAndIsSampledOnceMore)
{
    AnimationClip& clip = ClipWithEvents({});
    AnimationState& state = Play(clip, WrapMode::Once);
    state.SetFadeOutLength(0.3f);
    EXPECT_FALSE(state.UpdateAnimation(0.5, nullptr));
    EXPECT_FALSE(state.IsFading());
    // 0.75 is past 1 − 0.3: the fade to 0 over 0.3 s starts and runs for this frame's 0.25 s.
    EXPECT_FALSE(state.UpdateAnimation(0.75, nullptr));
    EXPECT_TRUE(state.IsFading());
    // 1 − 0.25 / 0.3 is about 0.167, so the fade is still running after this frame.
    EXPECT_NEAR(state.GetWeight(), 1.0f - 0.25f / 0.3f, 1e-5);
    // 1.2 is past both the end of the fade and the end of the clip. Stopping resets the state to
    // disabled, weight 0 and time 0.
    EXPECT_TRUE(state.UpdateAnimation(1.2, nullptr));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetTime(), 0.0);

    // For the last sample the state is enabled again for a moment, with a tiny weight above zero
    // and the time at which it stopped. EndFinalSample puts the stopped values back, so skipping
    // it would leave the state enabled.
    state.BeginFinalSample();
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 1.001e-4f);
    EXPECT_EQ(state.GetWrappedTime(), 1.0f);  // where it stopped
    state.EndFinalSample();
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
    EXPECT_EQ(state.GetWrappedTime(), 0.0f);
}

TEST_F(StateTest, ClipChangesReachTheirStates)
{
    AnimationClip& clip = ClipWithEvents({});
    AnimationState& state = Play(clip, WrapMode::Loop);
    // The flag is cleared first so that finding it set later can be put down to the event being
    // added.
    state.ClearDirty(AnimationState::kRebindDirty);
    EXPECT_FALSE(state.ClipHasEvents());
    AnimationEvent event;
    // 2 lies beyond the last curve key at 1, so adding this event also has to stretch the state's
    // range to (0, 2).
    event.time = 2.0f;
    clip.AddEvent(event);
    EXPECT_TRUE(state.ClipHasEvents());
    EXPECT_EQ(state.GetRange(), AnimationState::Range(0.0f, 2.0f));
    EXPECT_TRUE(state.GetDirtyMask() & AnimationState::kRebindDirty);
    // The clip reference must not be used after this call. The state learns of the destruction and
    // drops its pointer.
    DestroySingleObject(&clip);
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_FALSE(state.ClipHasEvents());
    // Nothing fires or breaks without a clip.
    state.UpdateAnimation(3.0, nullptr);
    EXPECT_TRUE(EventRecorder::times.empty());
}

TEST_F(StateTest, AStoppedQueuedCloneIsMarkedForDeletion)
{
    AnimationClip& clip = ClipWithEvents({});
    AnimationState& clone = Play(clip, WrapMode::Once);
    // Only the queued-clone flag differs between the two states: stopping the clone marks it for
    // deletion, while the plain state stays and could be played again.
    clone.SetQueuedClone(true);
    clone.Stop();
    EXPECT_TRUE(clone.IsDeletePending());
    AnimationState& plain = Play(clip, WrapMode::Once);
    plain.Stop();
    EXPECT_FALSE(plain.IsDeletePending());
}

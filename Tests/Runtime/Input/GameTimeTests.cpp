/*
 * Runs a GameTime on a virtual host clock and checks how real time, the frame clock and the fixed
 * clock move against each other. A test moves real time with Advance, calls Update for one frame,
 * then calls StepFixedTime until it returns false, which also makes the frame clock current again.
 * Without a capture rate, the first Update after a reset stands still and the second takes a
 * nominal 0.02, so tests that need measured frames go through both first.
 */
#include "Runtime/Input/GameTime.h"
#include "Host/HostClock.h"
#include "Common/LogCapture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
// The host's virtual clock, continuing from the real one so that the engine's
// start-up clock, whenever it was first asked, stays continuous.
struct VirtualClockScope
{
    VirtualClockScope() { HostUseVirtualClock(HostAbsoluteTime()); }
    ~VirtualClockScope() { HostSetClockSource(nullptr); }
};

// The clocks on the virtual clock: real time moves only when the test says.
class GameTimeTest : public ::testing::Test
{
protected:

    static void Advance(double seconds) { HostAdvanceVirtualTime(HostSecondsToNanoseconds(seconds)); }

    // Runs the two frames after a reset (the standing one and the nominal 0.02 one).
    void PastStart()
    {
        // Under scale 1 this leaves frame and fixed time both at 0.02 with no step owed: the
        // drained steps are those at 0 and 0.02.
        m_Time.Update();
        m_Time.Update();
        while (m_Time.StepFixedTime())
        {
        }
    }

    int FixedSteps()
    {
        // The refused call that ends the count matters too, as it switches the current readings
        // back to the frame clock.
        int steps = 0;
        while (m_Time.StepFixedTime())
            ++steps;
        return steps;
    }

    // Declared before m_Time so that the virtual clock already runs when GameTime is constructed
    // and outlives it; members are destroyed in reverse order.
    VirtualClockScope m_Clock;
    GameTime m_Time;
};
}

TEST_F(GameTimeTest, DefaultsAfterConstruction)
{
    GameTime fresh;
    EXPECT_EQ(fresh.GetTimeScale(), 1.0f);
    EXPECT_EQ(fresh.GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(fresh.GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(fresh.GetDeltaTime(), 0.02f);
    EXPECT_EQ(fresh.GetInvDeltaTime(), 50.0f);
    EXPECT_EQ(fresh.GetFrameClock().m_SmoothDeltaTime, 0.0f);
    EXPECT_EQ(fresh.GetFixedClock().m_InvDeltaTime, 50.0f);
    EXPECT_EQ(fresh.GetSceneFrameCount(), 0);
    EXPECT_FALSE(fresh.IsUsingFixedTimeStep());
}

TEST_F(GameTimeTest, TheFirstFramesAfterAReset)
{
    Advance(5.0);
    m_Time.Update();  // stands still, however long the reset took
    EXPECT_EQ(m_Time.GetCurTime(), 0.0f);
    EXPECT_EQ(m_Time.GetFrameCount(), 1);
    EXPECT_EQ(m_Time.GetRenderFrameCount(), 1);

    EXPECT_TRUE(m_Time.StepFixedTime());  // the first step runs at fixed time 0
    EXPECT_EQ(m_Time.GetFixedTime(), 0.0f);
    EXPECT_TRUE(m_Time.IsUsingFixedTimeStep());
    EXPECT_EQ(m_Time.GetDeltaTime(), 0.02f);
    EXPECT_FALSE(m_Time.StepFixedTime());
    EXPECT_FALSE(m_Time.IsUsingFixedTimeStep());

    Advance(5.0);
    m_Time.Update();  // the resync frame: timeScale x 0.02
    EXPECT_EQ(m_Time.GetCurTime(), 0.02f);
    EXPECT_EQ(m_Time.GetDeltaTime(), 0.02f);
    EXPECT_TRUE(m_Time.StepFixedTime());
    EXPECT_EQ(m_Time.GetFixedTime(), 0.02f);
    EXPECT_EQ(m_Time.GetCurTime(), 0.02f);
    EXPECT_FALSE(m_Time.StepFixedTime());
}

TEST_F(GameTimeTest, AFrameIsClampedToTheMaximumStepTimesTheScale)
{
    struct Case
    {
        float scale;
        float advance;
    };
    const Case cases[] = {{1.0f, 0.33333334f}, {2.0f, 0.6666667f}, {0.5f, 0.16666667f}};
    for (const Case& c : cases)
    {
        m_Time.ResetTime();
        m_Time.SetTimeScale(c.scale);
        PastStart();
        const double before = m_Time.GetFrameClock().m_CurFrameTime;
        Advance(1.0);
        // One real second is over the limit in each case. The limit applies to the unscaled
        // duration and the scale comes afterwards: at 0.5 the frame gets 0.33333334 x 0.5 =
        // 0.16666667, not min(0.5, 0.33333334).
        m_Time.Update();
        EXPECT_EQ(m_Time.GetDeltaTime(), c.advance) << c.scale;
        EXPECT_DOUBLE_EQ(m_Time.GetFrameClock().m_CurFrameTime - before, double(c.advance)) << c.scale;
        // The next frame measures only its own duration.
        Advance(0.05);
        // Time cut off by the limit is dropped, not owed to later frames: at scale 2 this one is
        // 0.05 x 2 = 0.1.
        m_Time.Update();
        EXPECT_NEAR(m_Time.GetDeltaTime(), 0.05f * c.scale, 1e-6f) << c.scale;
    }
}

TEST_F(GameTimeTest, UnscaledTimeFollowsRealTimeAndScaledTimeRebases)
{
    PastStart();
    const double zero = m_Time.GetZeroTime();
    Advance(0.05);
    m_Time.Update();
    EXPECT_NEAR(m_Time.GetFrameClock().m_CurFrameTime, 0.07, 1e-7);
    Advance(0.1);
    m_Time.Update();
    EXPECT_NEAR(m_Time.GetFrameClock().m_CurFrameTime, 0.17, 1e-7);
    EXPECT_EQ(m_Time.GetZeroTime(), zero);

    m_Time.SetTimeScale(0.5f);
    // Half scale turns 0.1 real seconds into 0.05, and the zero time has to move because frame
    // time no longer keeps pace with real time. Two such frames take the clock from 0.17 to 0.27.
    Advance(0.1);
    m_Time.Update();
    EXPECT_NEAR(m_Time.GetDeltaTime(), 0.05f, 1e-6f);
    EXPECT_NE(m_Time.GetZeroTime(), zero);
    Advance(0.1);
    m_Time.Update();
    EXPECT_NEAR(m_Time.GetDeltaTime(), 0.05f, 1e-6f);
    EXPECT_NEAR(m_Time.GetFrameClock().m_CurFrameTime, 0.27, 1e-6);

    // Back at scale 1 the clock follows real time from where it stands, without a jump.
    m_Time.SetTimeScale(1.0f);
    Advance(0.1);
    m_Time.Update();
    EXPECT_NEAR(m_Time.GetDeltaTime(), 0.1f, 1e-6f);
}

TEST_F(GameTimeTest, AFrameThatTookNoTimeStillMovesForward)
{
    PastStart();
    const double before = m_Time.GetFrameClock().m_CurFrameTime;
    // With no Advance the measured duration is 0, yet at scale 1 the clock still goes up by 1e-5.
    // The inverse is then set to 1 instead of 1 / 1e-5 = 100000.
    m_Time.Update();
    EXPECT_NEAR(m_Time.GetFrameClock().m_CurFrameTime - before, 1e-5, 1e-12);
    EXPECT_EQ(m_Time.GetInvDeltaTime(), 1.0f);  // delta not above 1e-5
}

TEST_F(GameTimeTest, CaptureFrameRateIgnoresRealTime)
{
    for (float scale : {1.0f, 2.0f})
    {
        m_Time.ResetTime();
        m_Time.SetTimeScale(scale);
        m_Time.SetCaptureFramerate(25);
        // A rate of 25 gives 1 / 25 = 0.04 a frame before scaling, so 0.08 at scale 2. It holds
        // from the first Update after the reset, without a standing frame.
        const float step = scale * 0.04f;
        double expected = 0.0;
        for (int frame = 0; frame < 5; ++frame)
        {
            Advance(frame * 0.3);
            m_Time.Update();
            expected += double(step);
            EXPECT_EQ(m_Time.GetDeltaTime(), step);
            EXPECT_DOUBLE_EQ(m_Time.GetFrameClock().m_CurFrameTime, expected);
        }
    }
}

TEST_F(GameTimeTest, FixedStepsFillTheFrameTime)
{
    PastStart();  // frame and fixed time at 0.02
    Advance(0.07);
    m_Time.Update();
    // Frame time is 0.02 + 0.07 = 0.09, which admits the steps at 0.04, 0.06 and 0.08; the one at
    // 0.10 is still ahead, also at 0.095 below.
    EXPECT_EQ(FixedSteps(), 3);
    EXPECT_NEAR(m_Time.GetFixedTime(), 0.08f, 1e-6f);
    EXPECT_NEAR(m_Time.GetCurTime(), 0.09f, 1e-6f);  // the frame clock again after the last refusal

    Advance(0.005);
    m_Time.Update();
    EXPECT_EQ(FixedSteps(), 0);

    // While a step runs scripts see the fixed clock.
    Advance(0.02);
    m_Time.Update();
    // Frame time 0.115 admits the step at 0.10 but not the one at 0.12.
    ASSERT_TRUE(m_Time.StepFixedTime());
    EXPECT_EQ(m_Time.GetDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time.GetSmoothDeltaTime(), 0.02f);
    EXPECT_NEAR(m_Time.GetCurTime(), 0.10f, 1e-6f);
    EXPECT_FALSE(m_Time.StepFixedTime());
}

TEST_F(GameTimeTest, TimeScaleZeroStandsStill)
{
    m_Time.SetTimeScale(0.0f);
    m_Time.Update();
    EXPECT_EQ(FixedSteps(), 1);  // the one step a reset always grants
    for (int frame = 0; frame < 10; ++frame)
    {
        Advance(1.0 / 30.0);
        m_Time.Update();
        EXPECT_EQ(m_Time.GetCurTime(), 0.0f) << frame;
        // Standing at 0 is a delta of 0, not the nominal 0.02 of a reset.
        EXPECT_EQ(m_Time.GetDeltaTime(), 0.0f) << frame;
        EXPECT_EQ(FixedSteps(), 0) << frame;
    }
    m_Time.SetTime(0.0);  // asked for explicitly, the nominal delta stands
    EXPECT_EQ(m_Time.GetDeltaTime(), 0.02f);
}

TEST_F(GameTimeTest, TimeScaleRange)
{
    struct Case
    {
        float scale;
        bool accepted;
    };
    const Case cases[] = {
        {0.0f, true},
        {0.005f, true},
        {99.5f, true},
        {100.0f, false},
        {150.0f, false},
        {-1.0f, false},
        {-0.0001f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases)
    {
        m_Time.SetTimeScale(3.0f);
        // Started after the scale is set to 3, so the capture counts only what the tested call
        // logs; a rejected value must leave that 3 in place.
        LogCapture log;
        m_Time.SetTimeScale(c.scale);
        if (c.accepted)
        {
            EXPECT_EQ(m_Time.GetTimeScale(), c.scale);
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            EXPECT_EQ(m_Time.GetTimeScale(), 3.0f) << c.scale;
            ASSERT_EQ(log.Count(), 1u) << c.scale;
            EXPECT_EQ(log.Entries()[0].message, "Time.timeScale is out of range. Needs to be between 0.01 and 100.");
            EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        }
    }
}

TEST_F(GameTimeTest, FixedAndMaximumStepLimits)
{
    LogCapture log;
    // The fixed step is held between 0.0001 and 10, and NaN lands on the lower bound. The inverse
    // is taken from the clamped step, so a request of 0 never divides by zero.
    m_Time.SetFixedDeltaTime(0.0f);
    EXPECT_EQ(m_Time.GetFixedDeltaTime(), 0.0001f);
    EXPECT_EQ(m_Time.GetFixedClock().m_InvDeltaTime, 1.0f / 0.0001f);
    EXPECT_EQ(m_Time.GetFixedClock().m_SmoothDeltaTime, 0.0001f);
    EXPECT_EQ(m_Time.GetMaximumDeltaTime(), 0.33333334f);

    // The maximum may not be below the fixed step, so a step of 0.5 pulls it up from 0.33333334.
    // Below, a maximum of 0.001 ends at the step's 0.02 for the same reason.
    m_Time.SetFixedDeltaTime(0.5f);
    EXPECT_EQ(m_Time.GetMaximumDeltaTime(), 0.5f);
    m_Time.SetFixedDeltaTime(25.0f);
    EXPECT_EQ(m_Time.GetFixedDeltaTime(), 10.0f);
    m_Time.SetFixedDeltaTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m_Time.GetFixedDeltaTime(), 0.0001f);

    m_Time.SetFixedDeltaTime(0.02f);
    m_Time.SetMaximumDeltaTime(0.001f);
    EXPECT_EQ(m_Time.GetMaximumDeltaTime(), 0.02f);
    m_Time.SetMaximumDeltaTime(0.1f);
    EXPECT_EQ(m_Time.GetMaximumDeltaTime(), 0.1f);
    EXPECT_EQ(log.Count(), 0u);  // clamping is silent
}

TEST_F(GameTimeTest, SmoothedDeltaStartsAtTheFirstDeltaThenFollows)
{
    m_Time.Update();
    m_Time.Update();  // the first measured delta: 0.02
    EXPECT_EQ(m_Time.GetSmoothDeltaTime(), 0.02f);
    Advance(0.1);
    m_Time.Update();
    // Four fifths of the old value and one fifth of the new delta: 0.016 + 0.02 = 0.036.
    const float expected = 0.8f * 0.02f + 0.2f * m_Time.GetDeltaTime();
    EXPECT_FLOAT_EQ(m_Time.GetSmoothDeltaTime(), expected);
    EXPECT_NEAR(m_Time.GetSmoothDeltaTime(), 0.036f, 1e-6f);
}

TEST_F(GameTimeTest, RealTimeAndTimeSinceLevelLoad)
{
    Advance(2.5);
    EXPECT_NEAR(m_Time.GetRealtimeSinceStartup(), 2.5, 1e-9);
    PastStart();
    Advance(0.2);
    m_Time.Update();
    const float levelStart = m_Time.GetCurTime();
    m_Time.DidFinishLoadingLevel();
    EXPECT_EQ(m_Time.GetTimeSinceLevelLoad(), 0.0f);
    Advance(0.1);
    m_Time.Update();
    EXPECT_NEAR(m_Time.GetTimeSinceLevelLoad(), m_Time.GetCurTime() - levelStart, 1e-6f);
    EXPECT_NEAR(m_Time.GetTimeSinceLevelLoad(), 0.1f, 1e-6f);

    // A resync (after a pause) advances by the nominal step, not by the pause.
    Advance(30.0);
    // Must be asked for before the Update that would measure the pause; that frame would otherwise
    // advance by the 0.33333334 limit. Real time still counts the whole pause: 32.8 in total.
    m_Time.ResyncOnNextFrame();
    m_Time.Update();
    EXPECT_EQ(m_Time.GetDeltaTime(), 0.02f);
    EXPECT_NEAR(m_Time.GetRealtimeSinceStartup(), 2.5 + 0.2 + 0.1 + 30.0, 1e-9);
}

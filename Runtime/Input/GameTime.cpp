/*
 * Advances the game's clocks once per frame and hands out fixed steps against them. Update moves
 * the frame clock by real, scaled, clamped or nominal time; StepFixedTime then lets the fixed
 * clock catch up, one step per call. Whichever clock ran last is copied into m_ActiveTime, so a
 * change to either clock reaches readers only through that copy. m_ZeroTime ties the frame clock
 * to real time and moves whenever the two part. The setters and AwakeFromStoredSettings keep the
 * fixed timestep above zero and no larger than the maximum step.
 */
#include "Runtime/Input/GameTime.h"
#include "PlatformDependent/iPhonePlayer/PlatformHelpers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>

namespace
{
const float kDefaultFixedTimestep = 0.02f;
const float kNominalFrameDelta = 0.02f;
const double kMinimumFrameStep = 1e-5;
const float kMinimumFixedTimestep = 0.0001f;
const float kMaximumFixedTimestep = 10.0f;
}

GameTime::GameTime()
{
    // Must be set before ResetTime, which divides by the fixed delta.
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_FixedTime.m_SmoothDeltaTime = kDefaultFixedTimestep;
    ResetTime();
}

void GameTime::AwakeFromStoredSettings()
{
    // Stored values come from a file: a zero or NaN timestep would grant fixed steps
    // without end, so out-of-range settings are reported and brought into range.
    float fixed = m_FixedTime.m_DeltaTime;
    // The test is written as a negated range so that NaN, which fails every comparison, also
    // enters the branch.
    if (!(fixed >= kMinimumFixedTimestep && fixed <= kMaximumFixedTimestep))
    {
        // NaN fails both comparisons and falls through to the minimum.
        const float clamped = fixed > kMaximumFixedTimestep ? kMaximumFixedTimestep
                              : fixed >= kMinimumFixedTimestep ? fixed
                                                               : kMinimumFixedTimestep;
        ErrorString(Format("The stored fixed timestep %g is out of range; %g is used.", fixed, clamped));
        fixed = clamped;
    }
    m_FixedTime.m_DeltaTime = fixed;
    m_FixedTime.m_SmoothDeltaTime = fixed;
    m_FixedTime.m_InvDeltaTime = 1.0f / fixed;

    // Runs after the fixed timestep is repaired, since that value is the lower bound here.
    if (!(m_MaximumTimestep >= fixed))
    {
        ErrorString(Format("The stored maximum timestep %g is below the fixed timestep; %g is used.",
                           m_MaximumTimestep, fixed));
        m_MaximumTimestep = fixed;
    }
    if (!(m_TimeScale >= 0.0f && m_TimeScale < 100.0f))
    {
        ErrorString(Format("The stored time scale %g is out of range; 1 is used.", m_TimeScale));
        m_TimeScale = 1.0f;
    }
}

void GameTime::UpdateFrameDeltas(float delta)
{
    m_DynamicTime.m_DeltaTime = delta;
    m_DynamicTime.m_InvDeltaTime = delta > 1e-5f ? 1.0f / delta : 1.0f;
    // Zero means there is no history yet, so the first delta is taken whole. Later ones are
    // blended: a smoothed 0.02 followed by a delta of 0.04 gives 0.016 + 0.008 = 0.024.
    if (m_DynamicTime.m_SmoothDeltaTime == 0.0f)
        m_DynamicTime.m_SmoothDeltaTime = delta;
    else
        m_DynamicTime.m_SmoothDeltaTime = 0.8f * m_DynamicTime.m_SmoothDeltaTime + 0.2f * delta;
    m_ActiveTime = m_DynamicTime;
}

void GameTime::MoveFrameClock(double t, bool nominalAtZero)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = t;
    float delta = float(t - m_DynamicTime.m_LastFrameTime);
    if (nominalAtZero && t == 0.0)
        delta = kNominalFrameDelta;
    UpdateFrameDeltas(delta);
    // Re-basing the zero time lets a clamped, scaled or paused frame part game time
    // from real time without a jump on the next frame.
    m_ZeroTime = GetTimeSinceStartup() - m_DynamicTime.m_CurFrameTime;
}

void GameTime::SetTime(double t)
{
    MoveFrameClock(t, true);
}

void GameTime::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    const double current = m_DynamicTime.m_CurFrameTime;

    // The advances below never put a frame's delta at the nominal 0.02 because the time
    // happens to stand at 0: with a time scale of 0 from the start it must read 0.
    if (m_CaptureFramerate > 0)
    {
        // Real time is ignored while capturing: a rate of 25 at time scale 1 advances exactly 0.04
        // per frame, however long the frame took.
        MoveFrameClock(current + m_TimeScale * (1.0f / float(m_CaptureFramerate)), false);
        return;
    }
    if (m_FirstFrameAfterReset)
    {
        // The first update after a reset keeps the time and deltas that ResetTime set. The pause
        // flag is still set, so the second update takes the nominal step, and real time spent
        // starting up is never counted.
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        MoveFrameClock(current + m_TimeScale * kNominalFrameDelta, false);
        return;
    }

    const double real = GetTimeSinceStartup() - m_ZeroTime;
    const double elapsed = real - current;
    // With a maximum of 1/3 and a time scale of 0.5, a stall of 2 seconds advances the clock by
    // 1/6. The rest is dropped, because MoveFrameClock re-bases the zero time.
    if (elapsed > m_MaximumTimestep)
        MoveFrameClock(current + m_MaximumTimestep * m_TimeScale, false);
    else if (elapsed < kMinimumFrameStep)
        MoveFrameClock(current + kMinimumFrameStep, false);
    else if (std::fabs(m_TimeScale - 1.0f) < 1e-6f)
    {
        // Unscaled: follow real time exactly, leaving the zero time where it is.
        m_DynamicTime.m_LastFrameTime = current;
        m_DynamicTime.m_CurFrameTime = real;
        UpdateFrameDeltas(float(elapsed));
    }
    else
        MoveFrameClock(current + float(m_TimeScale * float(elapsed)), false);
}

bool GameTime::StepFixedTime()
{
    // Callers repeat until false, which also makes the frame clock active again. With a step of
    // 0.02, a fixed time of 0.04 and a frame time of 0.07, one step runs to 0.06; the next would
    // need 0.08 and is refused.
    const double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    if (m_DynamicTime.m_CurFrameTime < next && !m_FirstFixedFrameAfterReset)
    {
        m_IsInsideFixedUpdate = false;
        m_ActiveTime = m_DynamicTime;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    // After a reset the first step runs at the current fixed time without advancing it.
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_FirstFixedFrameAfterReset = false;
    m_IsInsideFixedUpdate = true;
    return true;
}

void GameTime::ResetTime()
{
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    if (IsWorldPlaying())
    {
        m_DynamicTime.m_DeltaTime = kNominalFrameDelta;
        m_DynamicTime.m_InvDeltaTime = 1.0f / kNominalFrameDelta;
    }
    else
    {
        m_DynamicTime.m_DeltaTime = 0.0f;
        m_DynamicTime.m_InvDeltaTime = 0.0f;
    }
    // Makes the next delta start the smoothing afresh.
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_LevelLoadOffset = 0.0;
    m_CaptureFramerate = 0;
    // Both start equal, but only m_ZeroTime is re-based later, so GetRealtimeSinceStartup is
    // unaffected by scaling, clamping and pauses.
    m_ZeroTime = m_RealZeroTime = GetTimeSinceStartup();
}

void GameTime::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale < 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

void GameTime::SetFixedDeltaTime(float dt)
{
    if (!(dt >= kMinimumFixedTimestep))  // NaN too
        dt = kMinimumFixedTimestep;
    if (dt > kMaximumFixedTimestep)
        dt = kMaximumFixedTimestep;
    m_FixedTime.m_DeltaTime = dt;
    m_FixedTime.m_SmoothDeltaTime = dt;
    m_FixedTime.m_InvDeltaTime = 1.0f / dt;
    if (m_MaximumTimestep < dt)
        m_MaximumTimestep = dt;
}

void GameTime::SetMaximumDeltaTime(float dt)
{
    // NaN fails the comparison and gives the fixed timestep.
    m_MaximumTimestep = dt > m_FixedTime.m_DeltaTime ? dt : m_FixedTime.m_DeltaTime;
}

double GameTime::GetRealtimeSinceStartup() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

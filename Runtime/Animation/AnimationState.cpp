/*
 * Plays one clip on behalf of an Animation: it advances the time, fires the events passed on the
 * way and moves the blend weight. m_Time runs on unwrapped in double precision, while
 * m_WrappedTime is its place inside the clip's range. UpdateAnimation computes both, lets
 * FireEventsOfUpdate split the step into legs of one direction for FireEvents, and ends in
 * UpdateFading, which may stop the state. Handlers can change the state in the middle of this, so
 * m_TimeChanges and the event cursor m_EventIndex are checked after they return.
 */
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
void ReportUndeliveredEvent(AnimationEvent& event, AnimationState&, Animation*)
{
    static bool reported = false;
    if (!reported)
    {
        reported = true;
        ErrorString("Animation events are not delivered: no event dispatch is installed (first event: " +
                    event.functionName + ")");
    }
}

AnimationEventDispatch gEventDispatch = &ReportUndeliveredEvent;

// HoldAtEnd counts here because such a state stays at its end instead of fading out by itself.
bool IsLoopingMode(int mode)
{
    return mode == int(WrapMode::Loop) || mode == int(WrapMode::PingPong) || mode == int(WrapMode::HoldAtEnd);
}

// start + (t − start) − floor((t − start) / length) · length in double precision; a range
// of no length repeats its start.
float RepeatTimeDouble(double t, float start, float end)
{
    double length = double(end) - double(start);
    if (!(length > 0.0))
        return start;
    double offset = t - double(start);
    // For t = 5.5 in the range 1 to 3 the offset is 4.5, two whole lengths are dropped and 1.5
    // remains. Because floor rounds down, times before the start land inside the range too: −0.5
    // in 0 to 2 gives 1.5.
    return float(double(start) + offset - std::floor(offset / length) * length);
}

// The half-cycle of a ping-pong time: even going from start to end, odd coming back.
double HalfCycle(double t, float start, float length)
{
    if (!(length > 0.0f))
        return 0.0;
    // With a range from 0 to 2, a time of 1.8 gives 0, 2.5 gives 1 and −0.5 gives −1.
    return std::floor((t - double(start)) / double(length));
}
}

void SetAnimationEventDispatch(AnimationEventDispatch dispatch)
{
    // Null restores the reporting default, so FireAnimationEvent can call the pointer unchecked.
    gEventDispatch = dispatch ? dispatch : &ReportUndeliveredEvent;
}

void FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* owner)
{
    gEventDispatch(event, state, owner);
}

float WrapTimeOutsideRange(float t, std::pair<float, float> range, int wrapMode)
{
    const float start = range.first, end = range.second;
    if (start <= t && t < end)
        return t;
    switch (wrapMode)
    {
    case int(WrapMode::Loop): return start + RepeatTime(t - start, end - start);
    case int(WrapMode::Once):
    case int(WrapMode::HoldAtEnd): return t < start ? start : end;
    case int(WrapMode::PingPong): return start + PingPongTime(t - start, end - start);
    default: return t;
    }
}

AnimationState::AnimationState() : m_ClipUsersNode(this) {}

AnimationState::~AnimationState()
{
    // A script keeping the managed state now gets the null reference instead of this state.
    ReleaseTrackedManagedObject(&m_ManagedHandle);
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name.clear();
    ClearCurves();
    m_ClipUsersNode.RemoveFromList();
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_HasParentName = isClone;
    m_Clip = clip;
    if (clip)
    {
        m_Range = clip->GetRange();
        clip->GetUsers().push_back(m_ClipUsersNode);
        m_Name = name;
        SetFlag(kClipHasEvents, !clip->GetEvents().empty());
    }
    m_EventIndex = kEventSearch;
    m_Time = 0.0;
    m_BlendMode = kBlendMode;
    m_LastGlobalTime = globalTime;
    m_Speed = m_SyncedSpeed = 1.0f;
    // kClipHasEvents was set just above, and losing kOwnsCurves would leave a curve array that
    // ClearCurves no longer deletes; the other flags start cleared.
    m_Flags &= kOwnsCurves | kClipHasEvents;
    m_Layer = 0;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    SetWrapMode(wrapMode);
    SetTime(0.0);
    m_DirtyMask = kRebindDirty | kLayersDirty;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(float(m_Time), m_Range, m_WrapMode);
    RefreshStopTime();
}

void AnimationState::SetSpeed(float speed)
{
    // Zero counts as not positive, so a change from 1 to 0 resets the event cursor as well.
    // FireEvents notices a reversal made inside a handler by this reset.
    if ((speed > 0.0f) != (m_Speed > 0.0f))
        m_EventIndex = kEventSearch;
    m_Speed = m_SyncedSpeed = speed;
    RefreshStopTime();
}

// A range from 0 to 2 played Once stops at 2 forwards and at 0 backwards. It depends on mode and
// speed, so the setters of both call it.
void AnimationState::RefreshStopTime()
{
    if (IsLoopingMode(m_WrapMode))
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
    else
        m_StopTime = m_Speed >= 0.0f ? m_Range.second : m_Range.first;
}

void AnimationState::SetEnabled(bool enabled, double globalTime)
{
    // Only a change from off to on restarts the clock; otherwise the first update would advance by
    // the whole time spent disabled.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = globalTime;
    SetFlag(kEnabled, enabled);
}

void AnimationState::SetEnabled(bool enabled)
{
    SetEnabled(enabled, enabled && !GetEnabled() ? GetGameClock().GetGameClockTime() : m_LastGlobalTime);
}

void AnimationState::Stop()
{
    if (GetEnabled() && IsQueuedClone())
        SetFlag(kDeletePending, true);
    SetFlag(kEnabled, false);
    SetTime(0.0);
    SetFlag(kFading, false);
    SetFlag(kStopWhenFaded, false);
}

// --- Time ---------------------------------------------------------------------------------------

bool AnimationState::UpdateAnimation(double globalTime, Animation* owner)
{
    // Subtracted in double and narrowed afterwards: near 100000 seconds neighbouring floats lie
    // 1/128 s apart, too coarse for a frame's step.
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    // A paused state skips the time and the events but still fades.
    if (dt * m_SyncedSpeed == 0.0f)
        return UpdateFading(dt);

    const float delta = dt * m_SyncedSpeed;
    const float oldWrapped = m_WrappedTime;
    const double oldTime = m_Time;
    const float start = m_Range.first, end = m_Range.second;
    m_Time += double(delta);
    const float raw = oldWrapped + delta;
    float newWrapped = raw;
    switch (m_WrapMode)
    {
    case int(WrapMode::Loop):
        // Within the range the wrapped time just grows by delta; on crossing an end it is derived
        // again from m_Time, which drops the rounding gathered since the last lap.
        if (raw >= end || raw < start)
            newWrapped = RepeatTimeDouble(m_Time, start, end);
        break;
    case int(WrapMode::Once):
    case int(WrapMode::HoldAtEnd): newWrapped = float(std::clamp(m_Time, double(start), double(end))); break;
    case int(WrapMode::PingPong): newWrapped = start + PingPongTime(float(m_Time - double(start)), end - start); break;
    default: break;
    }

    const UInt32 changes = m_TimeChanges;
    // Must run while m_WrappedTime still holds the old time, because the search in FireEvents
    // starts from there.
    if ((m_Flags & kClipHasEvents) && m_Clip)
        FireEventsOfUpdate(oldWrapped, newWrapped, raw, oldTime, owner);
    // A handler that set the time (also to the one it had: Stop at 0 from 0) or reversed the
    // state keeps its time; a comparison of the times would miss those.
    if (m_TimeChanges == changes)
        m_WrappedTime = newWrapped;
    return UpdateFading(dt);
}

// --- Events -------------------------------------------------------------------------------------

void AnimationState::FireEventsOfUpdate(float oldWrapped, float newWrapped, float raw, double oldTime, Animation* owner)
{
    (void)oldWrapped;
    const bool forward = m_SyncedSpeed >= 0.0f;
    const float start = m_Range.first, end = m_Range.second;
    const float length = end - start;
    switch (m_WrapMode)
    {
    case int(WrapMode::Once):
    case int(WrapMode::HoldAtEnd):
        // Fired at the unclamped time, so that events at the very end are reached.
        FireEvents(float(m_Time), forward, start, start, false, owner);
        return;
    case int(WrapMode::Loop):
        if (raw >= end)
        {
            // The unwrapped time at which the lap being left began. With a range from 0 to 2,
            // m_Time = 4.5 and newWrapped = 0.5 give 2, and the new lap begins at 4.
            double base = m_Time - double(newWrapped - start) - double(length);
            // False means that a handler took over the time or the clip is gone, so the rest of
            // the step is dropped.
            if (FireEvents(end, forward, start, base, false, owner))
            {
                m_EventIndex = 0;
                FireEvents(newWrapped, forward, start, base + double(length), false, owner);
            }
        }
        else if (raw < start)
        {
            // Backwards the same: in the range 0 to 2, m_Time = 1.5 and newWrapped = 1.5 give 2
            // for the lap being left and 0 for the one entered.
            double base = m_Time + double(end - newWrapped);
            if (FireEvents(start, forward, start, base, false, owner))
            {
                m_EventIndex = m_Clip ? int(m_Clip->GetEvents().size()) - 1 : kNoEventLeft;
                FireEvents(newWrapped, forward, start, base - double(length), false, owner);
            }
        }
        else
            FireEvents(newWrapped, forward, start, m_Time - double(newWrapped - start), false, owner);
        return;
    case int(WrapMode::PingPong):
    {
        const double oldCycle = HalfCycle(oldTime, start, length);
        const double newCycle = HalfCycle(m_Time, start, length);
        // The absolute value is needed because fmod keeps the sign: half-cycle −1 would give −1
        // and pass for even.
        const bool odd = std::fmod(std::fabs(newCycle), 2.0) == 1.0;
        const bool up = forward != odd;
        if (oldCycle == newCycle)
        {
            FireEvents(newWrapped, up, start, m_Time - double(newWrapped - start), false, owner);
        }
        else if (up)
        {
            // Turned at the start: down to it, then up from it.
            double base = forward ? m_Time - double(newWrapped - start) : m_Time + double(newWrapped - start);
            if (FireEvents(start, false, start, base, forward, owner) && m_Clip)
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                // A first event exactly at the start was already fired by the leg down to it, so
                // the way up begins with the next one.
                m_EventIndex = !events.empty() && events.front().time == start ? 1 : 0;
                FireEvents(newWrapped, true, end, base, !forward, owner);
            }
        }
        else
        {
            // Turned at the end: up to it, then down from it.
            double base = forward ? m_Time - double(end - newWrapped) : m_Time + double(end - newWrapped);
            if (FireEvents(end, true, end, base, !forward, owner) && m_Clip)
            {
                const AnimationClip::Events& events = m_Clip->GetEvents();
                const int count = int(events.size());
                // Likewise, a last event exactly at the end belongs to the leg up to it, and the
                // way down begins one earlier.
                m_EventIndex = count > 0 && events.back().time == end ? count - 2 : count - 1;
                FireEvents(newWrapped, false, start, base, forward, owner);
            }
        }
        return;
    }
    default: FireEvents(newWrapped, forward, start, start, false, owner); return;
    }
}

// Fires the events from the cursor up to and including endTime, in one direction. It returns true
// when the leg was completed, and false when the clip is gone or a handler changed the time or
// direction, after which the caller must not continue the step. legStart, legBase and mirrored
// serve only to turn an event's time back into an unwrapped m_Time.
bool AnimationState::FireEvents(float endTime, bool up, float legStart, double legBase, bool mirrored, Animation* owner)
{
    if (!m_Clip)
        return false;
    // Relies on events sorted by time. With events at 0.2, 0.5 and 0.9 and a wrapped time of 0.6,
    // going up starts at index 2 and going down at index 1.
    if (m_EventIndex == kEventSearch)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int count = int(events.size());
        m_EventIndex = kNoEventLeft;
        if (up)
        {
            for (int i = 0; i < count; ++i)
                if (events[size_t(i)].time >= m_WrappedTime)
                {
                    m_EventIndex = i;
                    break;
                }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
                if (events[size_t(i)].time <= m_WrappedTime)
                {
                    m_EventIndex = i;
                    break;
                }
        }
    }

    const bool startedPositive = m_SyncedSpeed > 0.0f;
    const UInt32 startChanges = m_TimeChanges;
    // The clip is looked at again after every handler: one may change its events or destroy it.
    while (m_Clip && m_EventIndex >= 0 && m_EventIndex < int(m_Clip->GetEvents().size()))
    {
        const int fired = m_EventIndex;
        // A copy: a handler that adds events to the clip moves the list.
        AnimationEvent event = m_Clip->GetEvents()[size_t(fired)];
        // The cursor stays on this event, so the next update goes on from it without a search.
        if (up ? event.time > endTime : event.time < endTime)
            return true;
        event.stateSender = this;
        FireAnimationEvent(event, *this, owner);
        if (m_EventIndex >= 0)
        {
            m_EventIndex += up ? 1 : -1;
            continue;
        }
        // SetTime, Stop or a change of the speed's sign.
        if ((m_SyncedSpeed > 0.0f) == startedPositive || m_TimeChanges != startChanges)
            return false;
        // Reversed in place: the state goes on from the event's time the other way.
        ++m_TimeChanges;
        m_WrappedTime = event.time;
        // For a lap that began at 2 in a range starting at 0, an event at 0.5 puts m_Time at 2.5.
        // On a mirrored leg the unwrapped time runs against the clip time: falling to a start
        // reached at 4, an event at 0.1 gives 3.9.
        double offset = double(event.time - legStart);
        m_Time = legBase + (mirrored ? -offset : offset);
        // The event just fired is stepped over, so turning round does not fire it again at once.
        // At speed 0 there is no direction yet and the cursor is left to a search.
        if (m_SyncedSpeed != 0.0f)
            m_EventIndex = fired + (up ? -1 : 1);
        return false;
    }
    return m_Clip != nullptr;
}

// --- Weights ------------------------------------------------------------------------------------

void AnimationState::Fade(float target, float length, bool stopWhenFaded)
{
    // From weight 0.25 to 1 in 0.5 s this is 1.5 per second. Very short lengths use a fixed
    // factor, which also avoids a division by zero.
    float newSpeed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 1000.0f;
    // A fade already heading for the same target at a higher rate keeps that rate, so a repeated
    // request does not slow it down.
    bool keep = (m_Flags & kFading) && std::fabs(m_TargetWeight - target) < 1e-4f &&
                std::fabs(m_FadeSpeed) > std::fabs(newSpeed);
    if (!keep)
        m_FadeSpeed = newSpeed;
    m_TargetWeight = target;
    SetFlag(kFading, true);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kAutoFadeOutStarted, false);
    // With the weight already at the target the rate would be about 0; a large positive one lets
    // UpdateFading reach the target and finish at once, including the stop if asked for.
    if (std::fabs(m_FadeSpeed) < 1e-4f)
        m_FadeSpeed = 1000.0f;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, false);
    SetFlag(kAutoFadeOutStarted, false);
}

bool AnimationState::UpdateFading(float dt)
{
    if (!(m_Flags & kAutoFadeOutStarted) && !IsLoopingMode(m_WrapMode))
    {
        // The unclamped m_Time is compared, so it passes the stop time even with no fade length.
        // With a stop time of 2 and a length of 0.5 the fade starts once m_Time exceeds 1.5.
        if ((m_Speed >= 0.0f && m_Time > double(m_StopTime - m_FadeOutLength)) ||
            (m_Speed < 0.0f && m_Time < double(m_StopTime + m_FadeOutLength)))
        {
            Fade(0.0f, m_FadeOutLength, true);
            // Set after Fade, which clears it; without it the fade would be started anew on each
            // update.
            SetFlag(kAutoFadeOutStarted, true);
        }
    }
    if (!(m_Flags & kFading))
        return false;
    m_Weight += dt * m_FadeSpeed;
    bool done = m_FadeSpeed > 0.0f ? m_Weight >= m_TargetWeight : m_Weight <= m_TargetWeight;
    if (!done)
        return false;
    m_Weight = m_TargetWeight;
    SetFlag(kFading, false);
    SetFlag(kAutoFadeOutStarted, false);
    if (m_Flags & kStopWhenFaded)
    {
        // Stop sets the time back to 0, so the last pose's time is saved first for
        // BeginFinalSample.
        m_SavedWrappedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

// Lets a state that UpdateFading has just stopped be sampled once more at its last time, enabled
// and with a tiny nonzero weight. EndFinalSample must follow: it swaps the times back, restores
// the weight and disables the state again.
void AnimationState::BeginFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 1.001e-4f;
    SetFlag(kEnabled, true);
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_SavedWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

// --- Mixing and curves --------------------------------------------------------------------------

void AnimationState::AddMixingTransform(const Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(transform.GetInstanceID(), recursive));
    m_DirtyMask = kRebindDirty;
}

// With no entries the state affects all transforms. Otherwise a transform needs an entry of its
// own, recursive or not, or a recursive one on an ancestor; a non-recursive ancestor entry does
// not reach it.
bool AnimationState::ShouldMixTransform(const Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    auto own = m_MixingTransforms.find(transform.GetInstanceID());
    if (own != m_MixingTransforms.end())
        return true;
    // A recursive entry holds every transform below it.
    for (const Transform* parent = transform.GetParent(); parent; parent = parent->GetParent())
    {
        auto found = m_MixingTransforms.find(parent->GetInstanceID());
        if (found != m_MixingTransforms.end() && found->second)
            return true;
    }
    return false;
}

void AnimationState::AllocateCurves(int count)
{
    ClearCurves();
    // The trailing parentheses set each pointer to null.
    m_Curves = new const void*[size_t(std::max(count, 0))]();
    SetFlag(kOwnsCurves, true);
}

void AnimationState::ClearCurves()
{
    if (m_Flags & kOwnsCurves)
        delete[] m_Curves;
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

// Borrows the array without kOwnsCurves, so ClearCurves here only forgets it. The source must keep
// its array as long as this state uses it.
void AnimationState::ShareCurves(const AnimationState& source)
{
    ClearCurves();
    m_Curves = source.m_Curves;
}

// Brings the states playing a clip up to date with it. A null clip means it is going away: each
// state drops its pointer, which is what FireEvents tests after a handler, and the list is emptied
// only after the loop that walks it.
void AnimationState::OnClipChanged(AnimationClip* clip, AnimationClipUsers& users)
{
    for (AnimationClipUsers::iterator it = users.begin(); it != users.end(); ++it)
    {
        AnimationState& state = **it;
        if (clip)
        {
            state.m_Range = clip->GetRange();
            state.SetFlag(kClipHasEvents, !clip->GetEvents().empty());
        }
        else
        {
            state.m_Clip = nullptr;
            state.SetFlag(kClipHasEvents, false);
        }
        state.m_DirtyMask |= kRebindDirty;
    }
    if (!clip)
        users.clear();
}

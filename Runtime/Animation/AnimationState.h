#pragma once
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/LinkedList.h"

#include <map>
#include <string>
#include <utility>

class Animation;
class Transform;

enum AnimationBlendMode
{
    kBlendMode = 0,
    kAdditiveMode = 1
};

// The weight below which a state takes no part in sampling.
const float kSampleWeightThreshold = 1e-4f;

// Delivers one clip event of a state to the scripts of its owner's game object. The
// Animation installs the real dispatch; until then events are reported once as undelivered.
typedef void (*AnimationEventDispatch)(AnimationEvent& event, AnimationState& state, Animation* owner);
void SetAnimationEventDispatch(AnimationEventDispatch dispatch);
void FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* owner);

// A time mapped into a clip's (start, end) by a wrap mode. A range of no length maps every
// time to its start under Loop and PingPong.
float WrapTimeOutsideRange(float t, std::pair<float, float> range, int wrapMode);
inline float WrapTime(float t, std::pair<float, float> range, int wrapMode)
{
    // Inline for the common case: scripts set times inside the clip once per call.
    if (range.first <= t && t < range.second)
        return t;
    return WrapTimeOutsideRange(t, range, wrapMode);
}

// One playing instance of a clip inside an Animation: its time, speed, weight and fades,
// layer, blend and wrap modes, position in the clip's events and mixing transforms. A plain
// record the owner makes with new and deletes.
class AnimationState
{
public:
    enum
    {
        kEventSearch = -10,
        kNoEventLeft = -20
    };
    enum DirtyBits
    {
        kRebindDirty = 1,
        kLayersDirty = 2
    };
    typedef std::pair<float, float> Range;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    // Advances the state to the global time; true when it stopped itself in this call.
    bool UpdateAnimation(double globalTime, Animation* owner);

    void SetTime(double t)
    {
        ++m_TimeChanges;
        m_Time = t;
        m_WrappedTime = WrapTime(float(t), m_Range, m_WrapMode);
        m_EventIndex = kEventSearch;
    }
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetSpeed(float speed);
    // The speed alone: the stop time and the position in the events stay as they are.
    void SetSpeedKeepingStopTime(float speed) { m_Speed = m_SyncedSpeed = speed; }
    float GetSpeed() const { return m_Speed; }
    // A layer sync's speed, advancing time while the script's speed is kept.
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    float GetStopTime() const { return m_StopTime; }

    // Enabling a disabled state starts its clock at `globalTime`, so that it does not jump.
    void SetEnabled(bool enabled, double globalTime);
    // The same at the game clock's time.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Flags & kEnabled; }
    void Stop();

    void Fade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    // Advances the fade by dt; true when the state stopped at the end of its fade.
    bool UpdateFading(float dt);
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetTargetWeight() const { return m_TargetWeight; }
    bool IsFading() const { return m_Flags & kFading; }

    // The last pose of a state that stopped itself, sampled once more at just above the
    // sampling threshold.
    void BeginFinalSample();
    void EndFinalSample();

    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kLayersDirty;
    }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    bool HasParentName() const { return m_HasParentName; }
    AnimationClip* GetClip() const { return m_Clip; }
    Range GetRange() const { return m_Range; }
    // The length scripts see: the range's end.
    float GetLength() const { return m_Range.second; }
    int GetEventIndex() const { return m_EventIndex; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirty(int bits) { m_DirtyMask |= bits; }
    void ClearDirty(int bits) { m_DirtyMask &= ~bits; }

    bool IsQueuedClone() const { return m_Flags & kIsQueuedClone; }
    void SetQueuedClone(bool clone) { SetFlag(kIsQueuedClone, clone); }
    bool IsDeletePending() const { return m_Flags & kDeletePending; }
    // The owner deletes the state at its next update.
    void SetDeletePending() { SetFlag(kDeletePending, true); }
    bool ClipHasEvents() const { return m_Flags & kClipHasEvents; }

    // Mixing transforms: with none, every transform is animated.
    void AddMixingTransform(const Transform& transform, bool recursive);
    bool ShouldMixTransform(const Transform& transform) const;

    // One entry per bound curve of the owner: the clip curve that drives it, or null.
    void AllocateCurves(int count);
    void ClearCurves();
    void ShareCurves(const AnimationState& source);
    const void** GetCurves() const { return m_Curves; }
    // The entry of one bound curve (an AnimationCurve, AnimationCurveVec3 or AnimationCurveQuat of the clip).
    void SetCurve(int slot, const void* curve) { m_Curves[slot] = curve; }

    // The clip-changed hook: refreshes each user's range and event flag (no clip: drops it).
    static void OnClipChanged(AnimationClip* clip, AnimationClipUsers& users);

    // The managed object's handle (0: none made); the state's deletion cuts the object off.
    UInt32 GetManagedHandle() const { return m_ManagedHandle; }
    UInt32* GetManagedHandleSlot() { return &m_ManagedHandle; }

private:
    enum Flag
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kIsQueuedClone = 1 << 3,
        kOwnsCurves = 1 << 4,
        kAutoFadeOutStarted = 1 << 5,
        kDeletePending = 1 << 6,
        kClipHasEvents = 1 << 7
    };
    void SetFlag(int flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    void RefreshStopTime();
    // One leg of event firing up to endTime; false when a handler disturbed it.
    bool FireEvents(float endTime, bool up, float legStart, double legBase, bool mirrored, Animation* owner);
    void FireEventsOfUpdate(float oldWrapped, float newWrapped, float rawWrapped, double oldTime, Animation* owner);

    UInt32 m_ManagedHandle = 0;
    const void** m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_TargetWeight = 0.0f;
    int m_Flags = 0;
    bool m_HasParentName = false;
    int m_EventIndex = kEventSearch;
    int m_DirtyMask = 0;
    int m_WrapMode = 0;
    int m_BlendMode = kBlendMode;
    float m_FadeSpeed = 0.0f;
    float m_SavedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    Range m_Range{0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    ListNode<AnimationState> m_ClipUsersNode;
    std::string m_Name;
    std::string m_ParentName;
    std::map<int, bool> m_MixingTransforms;
    // Counts SetTime calls and reversals, so that an update knows a handler moved the state.
    UInt32 m_TimeChanges = 0;
};

/*
 * Checks how an AnimationClip stores what it is given and what it reports afterwards. SetCurve
 * sorts curves into rotation, position, scale and float records, AddEvent keeps events in time
 * order, and the range is derived from both. Tests build their input with TwoKeys and EventAt,
 * apply it to a clip from the fixture, then read the records back through the getters. Where
 * messages matter, a LogRecords is created just before the call under test. HookCalls counts
 * change notifications in statics that carry over between tests, so its users compare against a
 * value read beforehand.
 */
#include "ClipTestSupport.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Values come first and times second: TwoKeys(0, 1, 0, 2) rises from 0 to 1 over two seconds. The
// cropping test's expected numbers rely on the tangents being flat at both keys.
AnimationCurve TwoKeys(float a, float b, float from = 0.0f, float to = 1.0f)
{
    return MakeCurve({MakeKey(from, a), MakeKey(to, b)});
}

AnimationEvent EventAt(float time, const char* function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    return event;
}

// The callback is handed over as a plain function pointer, so the counts have to be static.
// Nothing resets them.
struct HookCalls
{
    static inline int changed = 0;
    static inline int destroyed = 0;
    // A null clip is how the hook is told of a destruction; a non-null clip means a change.
    static void Record(AnimationClip* clip, AnimationClipUsers&)
    {
        if (clip)
            ++changed;
        else
            ++destroyed;
    }
};
}

TEST_F(ClipTest, RangeBeforeAndAfterAwakeAndWithEvents)
{
    AnimationClip& fresh = NewClip(false);
    // An empty clip has a zero-length range until Awake has run, and a one second default
    // afterwards.
    EXPECT_EQ(fresh.GetRange(), AnimationClip::Range(0.0f, 0.0f));
    fresh.Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(fresh.GetRange(), AnimationClip::Range(0.0f, 1.0f));

    AnimationClip& clip = NewClip();
    AnimationCurve curve = TwoKeys(0.0f, 1.0f, 0.0f, 2.0f);
    clip.SetCurve("", 108, PPtr<MonoScript>(), "m_Intensity", &curve);
    EXPECT_EQ(clip.GetRange(), AnimationClip::Range(0.0f, 2.0f));
    // The event lies past the last key at 2 s, so it alone moves the end of the range to 3 s.
    clip.AddEvent(EventAt(3.0f, "Late"));
    EXPECT_EQ(clip.GetRange(), AnimationClip::Range(0.0f, 3.0f));
    // Cleared curves leave the event's time as both ends.
    clip.ClearCurves();
    EXPECT_EQ(clip.GetRange(), AnimationClip::Range(3.0f, 3.0f));
}

TEST_F(ClipTest, RotationComponentsBuildOneQuaternionCurve)
{
    AnimationClip& clip = NewClip();
    const char* names[4] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
    // Each call names the same path, so the first creates the record and the other three must fill
    // in its remaining components.
    for (int i = 0; i < 4; ++i)
    {
        // Every component gets its own value, and the second key is the negative of the first. Key
        // 0 is (0.1, 0.2, 0.3, 0.4), so swapped components or keys would show.
        AnimationCurve curve = TwoKeys(0.1f * float(i + 1), -0.1f * float(i + 1));
        clip.SetCurve("arm", ClassID(Transform), PPtr<MonoScript>(), names[i], &curve);
    }
    ASSERT_EQ(clip.GetRotationCurves().size(), 1u);
    const AnimationCurveQuat& rotation = clip.GetRotationCurves()[0].curve;
    ASSERT_EQ(rotation.GetKeyCount(), 2);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ(rotation.GetKey(0).value[c], 0.1f * float(c + 1));
        EXPECT_FLOAT_EQ(rotation.GetKey(1).value[c], -0.1f * float(c + 1));
    }

    // x alone: (x, 0, 0, 0), by the script-side name as well.
    AnimationClip& single = NewClip();
    AnimationCurve x = TwoKeys(0.5f, 0.25f);
    single.SetCurve("", ClassID(Transform), PPtr<MonoScript>(), "localRotation.x", &x);
    ASSERT_EQ(single.GetRotationCurves().size(), 1u);
    const Quaternionf& first = single.GetRotationCurves()[0].curve.GetKey(0).value;
    // The components never set stay 0, w included, so the result is not filled up from the
    // identity rotation.
    EXPECT_EQ(first, Quaternionf(0.5f, 0.0f, 0.0f, 0.0f));
}

TEST_F(ClipTest, SetCurveRefusalsAndRemovals)
{
    // Each row is one SetCurve call on "hand" and the record counts expected after it. The clip
    // starts with one rotation, one position, one scale and no float curve, so 1, 1, 1, 0 means
    // nothing changed.
    struct Case
    {
        int classID;
        const char* property;
        // False passes a null curve, which asks SetCurve to remove the property.
        bool withCurve;
        const char* message;    // expected error, or null
        int rotations, positions, scales, floats;
    } cases[] = {
        {-1, "m_Intensity", true, "Can't assign curve because the type does not inherit from Component.", 1, 1, 1, 0},
        {4, "m_LocalRotation.x", false,
         "Can't remove individual animation rotation curve m_LocalRotation.x you must remove the entire animation "
         "curve with m_LocalRotation.",
         1, 1, 1, 0},
        {4, "m_LocalPosition.y", false,
         "Can't remove individual position animation curve m_LocalPosition.y you must remove the entire animation "
         "curve with m_LocalPosition.",
         1, 1, 1, 0},
        {4, "localScale.z", false,
         "Can't remove individual scale animation curve localScale.z you must remove the entire animation curve "
         "with m_LocalScale.",
         1, 1, 1, 0},
        {4, "m_LocalRotation", false, nullptr, 0, 1, 1, 0},
        {4, "localPosition", false, nullptr, 1, 0, 1, 0},
        {4, "m_LocalScale", false, nullptr, 1, 1, 0, 0},
        // Removing what is not there is silent.
        {4, "m_LocalRotation", false, nullptr, 1, 1, 1, 0},
        {108, "m_Intensity", false, nullptr, 1, 1, 1, 0},
        // Another Transform property is a float curve.
        {4, "m_Other", true, nullptr, 1, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        // Two rows share the property "m_LocalRotation", so the trace alone does not tell them
        // apart; their expected rotation counts do.
        SCOPED_TRACE(c.property);
        AnimationClip& clip = NewClip();
        AnimationCurve curve = TwoKeys(1.0f, 2.0f);
        // Rotation, position and scale of "hand" beforehand, except for the silent case.
        bool silentRotation = std::string(c.property) == "m_LocalRotation" && c.rotations == 1;
        // The silent row is recognised by its property together with an expected rotation count of
        // 1. Its rotation goes to "other", so removing the one of "hand" finds nothing and the
        // count stays 1. A new row with the same pair would take this path too.
        if (!silentRotation)
            clip.SetCurve("hand", 4, PPtr<MonoScript>(), "m_LocalRotation.w", &curve);
        else
            clip.SetCurve("other", 4, PPtr<MonoScript>(), "m_LocalRotation.w", &curve);
        clip.SetCurve("hand", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &curve);
        clip.SetCurve("hand", 4, PPtr<MonoScript>(), "m_LocalScale.x", &curve);
        // Created after the setup calls, so that only messages from the call under test are
        // counted.
        LogRecords log;
        clip.SetCurve("hand", c.classID, PPtr<MonoScript>(), c.property, c.withCurve ? &curve : nullptr);
        if (c.message)
        {
            ASSERT_EQ(log.All().size(), 1u);
            EXPECT_EQ(log.All()[0].message, c.message);
            EXPECT_EQ(log.All()[0].mode, kError);
            EXPECT_EQ(log.All()[0].instanceID, clip.GetInstanceID());
        }
        else
            EXPECT_TRUE(log.All().empty());
        // The counts are checked after refusals as well, since a refused call has to leave the
        // existing records alone.
        EXPECT_EQ(int(clip.GetRotationCurves().size()), c.rotations);
        EXPECT_EQ(int(clip.GetPositionCurves().size()), c.positions);
        EXPECT_EQ(int(clip.GetScaleCurves().size()), c.scales);
        EXPECT_EQ(int(clip.GetFloatCurves().size()), c.floats);
    }
}

TEST_F(ClipTest, ABadComponentLetterLeavesAnEmptyRecord)
{
    // An unknown letter, a letter that exists for rotations but not for positions, and no letter
    // at all. The order matches the records array below, so index i also names the kind of record
    // expected.
    const char* properties[3] = {"m_LocalRotation.q", "m_LocalPosition.w", "localScale"};
    for (int i = 0; i < 3; ++i)
    {
        AnimationClip& clip = NewClip();
        // Read after NewClip because Awake notifies too, and from the second pass on the callback
        // is already installed at that point.
        int calls = HookCalls::changed;
        SetClipChangedCallback(&HookCalls::Record);
        AnimationCurve curve = TwoKeys(1.0f, 2.0f);
        LogRecords log;
        clip.SetCurve("leg", 4, PPtr<MonoScript>(), properties[i], &curve);
        ASSERT_EQ(log.All().size(), 1u) << properties[i];
        EXPECT_EQ(log.All()[0].message,
                  std::string("Can't assign curve because ") + properties[i] + " is not a valid Transform property.");
        size_t records[3] = {clip.GetRotationCurves().size(), clip.GetPositionCurves().size(),
                             clip.GetScaleCurves().size()};
        // For "m_LocalPosition.w", i is 1 and the counts must be 0, 1, 0: the record is made
        // although the curve is refused.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(records[k], k == i ? 1u : 0u) << properties[i];
        int keys = i == 0 ? clip.GetRotationCurves()[0].curve.GetKeyCount()
                          : (i == 1 ? clip.GetPositionCurves()[0].curve.GetKeyCount()
                                    : clip.GetScaleCurves()[0].curve.GetKeyCount());
        EXPECT_EQ(keys, 0);
        // The users hear of it all the same.
        EXPECT_EQ(HookCalls::changed, calls + 1);
    }
}

TEST_F(ClipTest, FloatCurvesDifferingOnlyInScriptAreTwoRecords)
{
    AnimationClip& clip = NewClip();
    AnimationCurve a = TwoKeys(1.0f, 2.0f), b = TwoKeys(3.0f, 4.0f), c = TwoKeys(5.0f, 6.0f);
    // Path, class and property are equal in all three calls, so only the script reference can keep
    // the records apart.
    clip.SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(2), "speed", &a);
    clip.SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(4), "speed", &b);
    // The same four again replaces the curve of the first.
    clip.SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(2), "speed", &c);
    ASSERT_EQ(clip.GetFloatCurves().size(), 2u);
    // The value 5 sits at index 0, so the curve was replaced in place and not removed and
    // appended.
    EXPECT_EQ(clip.GetFloatCurves()[0].curve.GetKey(0).value, 5.0f);
    EXPECT_EQ(clip.GetFloatCurves()[1].curve.GetKey(0).value, 3.0f);
}

TEST_F(ClipTest, EventsGoBeforeEventsOfEqualTime)
{
    AnimationClip& clip = NewClip();
    clip.AddEvent(EventAt(1.0f, "A"));
    clip.AddEvent(EventAt(0.5f, "B"));
    // The list is B, A by now. C has the same time as A and goes in front of it, giving B, C, A; D
    // then lands at the end.
    clip.AddEvent(EventAt(1.0f, "C"));
    clip.AddEvent(EventAt(2.0f, "D"));
    std::string order;
    for (const AnimationEvent& e : clip.GetEvents())
        order += e.functionName;
    EXPECT_EQ(order, "BCAD");
}

TEST_F(ClipTest, CroppingUsesTheOrderedFramesAndDropsEmptyCurves)
{
    // The first pass gives the frames as 10, 4 and the second as 4, 10; both must crop to the same
    // result.
    for (int swap = 0; swap < 2; ++swap)
    {
        AnimationClip& clip = NewClip();
        // At one frame per second, frame numbers and key times in seconds are the same numbers.
        clip.SetSampleRate(1.0f);
        // Keys on both sides of frames 4 … 10, keys all before, keys all after, and one key.
        AnimationCurve across = TwoKeys(0.0f, 12.0f, 0.0f, 12.0f);
        AnimationCurve before = TwoKeys(0.0f, 1.0f, 0.0f, 3.0f);
        AnimationCurve after = TwoKeys(0.0f, 1.0f, 11.0f, 13.0f);
        // The key at 5 s lies inside the cropped span, yet the curve is dropped like the two
        // outside it.
        AnimationCurve single = MakeCurve({MakeKey(5.0f, 1.0f)});
        clip.SetCurve("", 108, PPtr<MonoScript>(), "across", &across);
        clip.SetCurve("", 108, PPtr<MonoScript>(), "before", &before);
        clip.SetCurve("", 108, PPtr<MonoScript>(), "after", &after);
        clip.SetCurve("", 108, PPtr<MonoScript>(), "single", &single);
        clip.CropToFrames(swap ? 4 : 10, swap ? 10 : 4, false);
        ASSERT_EQ(clip.GetFloatCurves().size(), 1u);
        const FloatCurve& kept = clip.GetFloatCurves()[0];
        EXPECT_EQ(kept.attribute, "across");
        // Two interpolated keys: frames 4 and 10 of a line 0 … 12, shifted to start at 0.
        ASSERT_EQ(kept.curve.GetKeyCount(), 2);
        EXPECT_FLOAT_EQ(kept.curve.GetKey(0).time, 0.0f);
        // Frame 10 less the new start at frame 4 leaves 6 s.
        EXPECT_FLOAT_EQ(kept.curve.GetKey(1).time, 6.0f);
        // 12 (3s² − 2s³) at s = 4/12 and 10/12.
        EXPECT_NEAR(kept.curve.GetKey(0).value, 12.0 * 7.0 / 27.0, 1e-4);
        // At s = 1/3 the ease gives 12 · 7/27, about 3.11, and at s = 5/6 about 11.11. Linear
        // interpolation would give 4 and 10, so the crop has to evaluate the real curve at its
        // borders.
        EXPECT_NEAR(kept.curve.GetKey(1).value, 12.0 * (75.0 / 36.0 - 250.0 / 216.0), 1e-4);
        EXPECT_EQ(kept.curve.GetPreInfinity(), WrapMode::HoldAtEnd);
        EXPECT_EQ(kept.curve.GetPostInfinity(), WrapMode::HoldAtEnd);
    }
}

TEST_F(ClipTest, ChangesReachTheHookAndDestructionSendsNoClip)
{
    // Installed before NewClip so that the notification from Awake is part of the count.
    SetClipChangedCallback(&HookCalls::Record);
    int changed = HookCalls::changed, destroyed = HookCalls::destroyed;
    AnimationClip& clip = NewClip();  // Awake notifies
    AnimationCurve curve = TwoKeys(0.0f, 1.0f);
    clip.SetCurve("", 108, PPtr<MonoScript>(), "v", &curve);
    clip.AddEvent(EventAt(0.5f, "F"));
    clip.EnsureQuaternionContinuity();
    clip.SetWrapMode(2);  // nobody is told
    clip.ClearCurves();
    // Awake, SetCurve, AddEvent, EnsureQuaternionContinuity and ClearCurves make five; SetWrapMode
    // adds none.
    EXPECT_EQ(HookCalls::changed - changed, 5);
    // The reference dangles after this call, so only the counters are read from here on.
    DestroySingleObject(&clip);
    EXPECT_EQ(HookCalls::destroyed - destroyed, 1);
}

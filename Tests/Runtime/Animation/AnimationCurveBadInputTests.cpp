#include "Runtime/Animation/AnimationCurve.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Keys as files and scripts may give them: unsorted, repeated, NaN or infinite times and
// values. Whatever a curve holds, every evaluation and lookup stays inside its keys (the
// sanitizer build reports any read outside them) and answers an index that exists.
namespace
{
class HostileKeys
{
public:
    explicit HostileKeys(unsigned seed) : m_Random(seed) {}

    float Number()
    {
        switch (Pick(12))
        {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return 0.0f;
        case 4: return std::numeric_limits<float>::denorm_min();
        case 5: return m_Last;  // a repeated time or value
        case 6: return std::numeric_limits<float>::max();
        default: return m_Last = std::uniform_real_distribution<float>(-10.0f, 10.0f)(m_Random);
        }
    }
    SInt32 Mode() { return SInt32(Pick(6)) - 1; }  // −1 … 4: the three modes and strangers
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_Random); }

    template<class T> T Value()
    {
        T v = CurveValueTraits<T>::Zero();
        for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
            CurveValueTraits<T>::Component(v, i) = Number();
        return v;
    }
    template<class T> KeyframeTpl<T> Key()
    {
        KeyframeTpl<T> key(Number(), Value<T>());
        key.inSlope = Value<T>();
        key.outSlope = Value<T>();
        return key;
    }

private:
    std::mt19937 m_Random;
    float m_Last = 1.0f;
};

template<class T> void ExpectInside(const AnimationCurveTpl<T>& curve, int index, bool mayBeNone, const char* what)
{
    if (mayBeNone && index == -1)
        return;
    EXPECT_GE(index, 0) << what;
    EXPECT_LT(index, curve.GetKeyCount()) << what;
}

// Reading a key's bytes makes the sanitizers look at them.
template<class T> float Touch(const T& value)
{
    float sum = 0.0f;
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        sum += CurveValueTraits<T>::Component(value, i);
    return sum;
}

template<class T> float ExerciseVectorCurve(AnimationCurveTpl<T>& curve, HostileKeys& input)
{
    float sink = 0.0f;
    for (int i = 0; i < 8; ++i)
        sink += Touch(curve.EvaluateHoldingEnds(input.Number()));
    if (curve.GetKeyCount() > 0)
    {
        std::pair<int, int> segment = curve.LocateSegment(input.Pick(curve.GetKeyCount() + 2) - 1, input.Number());
        ExpectInside(curve, segment.first, false, "segment start");
        ExpectInside(curve, segment.second, false, "segment end");
    }
    ExpectInside(curve, curve.SegmentContaining(input.Number()), true, "segment containing");
    float rate = input.Pick(2) ? 30.0f : input.Number();
    int frame = input.Pick(80) - 20;
    ExpectInside(curve, curve.FirstKeyAtOrAfterFrame(frame, rate), true, "first key at frame");
    ExpectInside(curve, curve.LastKeyAtOrBeforeFrame(frame, rate), true, "last key at frame");
    sink += Touch(curve.KeyAtTime(input.Number()).value);
    curve.SmoothTangentsAcrossLoop(input.Pick(curve.GetKeyCount() + 2) - 1, input.Number());
    if constexpr (!std::is_same_v<T, Vector3f>)
        curve.SmoothTangents(input.Pick(curve.GetKeyCount() + 2) - 1, input.Number());
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        curve.AlignQuaternionSigns();
        curve.AlignLoopKeySign();
    }
    curve.AddKey(input.Key<T>());
    AnimationCurveTpl<T> cropped = curve;
    cropped.CropToFrames(input.Pick(40) - 10, input.Pick(40) - 10, rate);
    cropped.AppendLoopKey(input.Pick(60), rate);
    for (const auto& key : cropped.GetKeys())
        sink += key.time;
    return sink;
}
}

TEST(AnimationCurveBadInput, RandomKeysAtRandomTimesStayInsideTheKeys)
{
    HostileKeys input(20261217);
    float sink = 0.0f;
    for (int round = 0; round < 3000; ++round)
    {
        int count = input.Pick(9);
        std::vector<Keyframe> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(input.Key<float>());
        AnimationCurve curve;
        curve.Assign(keys.data(), keys.data() + keys.size());
        curve.SetPreInfinityInternal(input.Mode());
        curve.SetPostInfinityInternal(input.Mode());

        // Evaluation, in runs of nearby times (cache hits and local searches) and at random.
        float t = input.Number();
        for (int i = 0; i < 16; ++i)
        {
            float time = input.Pick(2) ? t + 0.05f * float(i) : input.Number();
            sink += curve.Evaluate(time) + curve.EvaluateDirect(time) + curve.EvaluateHoldingEnds(time);
            sink += curve.MapTimeIntoRange(time);
        }
        ExerciseVectorCurve(curve, input);

        // Editing as scripts reach it.
        curve.AddKeyWithTangents(input.Number(), input.Number());
        if (curve.GetKeyCount() > 0)
            curve.MoveKey(input.Pick(curve.GetKeyCount()), input.Key<float>());
        curve.RemoveKeys(input.Pick(4) - 1, input.Pick(6));
        sink += curve.Evaluate(input.Number());

        // Merged into vector and rotation curves, empty or not.
        AnimationCurveVec3 vectors;
        AnimationCurveQuat rotations;
        for (int i = input.Pick(4); i > 0; --i)
        {
            vectors.AddKey(input.Key<Vector3f>());
            rotations.AddKey(input.Key<Quaternionf>());
        }
        SetComponentCurve(curve, input.Pick(3), vectors);
        SetComponentCurve(curve, input.Pick(4), rotations);
        sink += ExerciseVectorCurve(vectors, input) + ExerciseVectorCurve(rotations, input);
    }
    // Keeps the work from being optimised away; any value, NaN included, will do.
    EXPECT_TRUE(std::isnan(sink) || !std::isnan(sink));
}

TEST(AnimationCurveBadInput, DuplicateAndUnsortedTimesStillGiveKeyValues)
{
    // Where nothing better exists, the answer is still one of the keys' values.
    AnimationCurve same = MakeCurve({MakeKey(1, 3), MakeKey(1, 3), MakeKey(1, 3)}, 1, 1);
    for (float t : {-2.0f, 0.5f, 1.0f, 1.5f, 7.0f})
        EXPECT_EQ(same.Evaluate(t), 3.0f) << t;

    // Backwards keys: the end checks see the first key after the last, so every time is
    // outside the range and clamps to one end or the other.
    AnimationCurve backwards = MakeCurve({MakeKey(5, 1), MakeKey(0, 2)}, 2, 2);
    for (float t : {-1.0f, 2.0f, 6.0f, 2.0f, -1.0f})
    {
        float v = backwards.Evaluate(t);
        EXPECT_TRUE(v == 1.0f || v == 2.0f) << t << ": " << v;
    }
}

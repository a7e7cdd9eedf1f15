/*
 * Edits small curves whose times and values can be worked out by hand, then reads the keys back.
 * Times turns a curve into its list of key times, so one comparison covers order, count and
 * position, while values and slopes are checked key by key. Interpolated keys are held against
 * CurveReference, which is asked at the times before the edit. Several tests evaluate a curve
 * before changing it: that fills its caches, and a cache start of plus infinity afterwards shows
 * that the edit emptied them.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Plays two parts in these tests: the start time of an emptied cache, and the slope that makes a
// segment hold its left value.
const float kInf = std::numeric_limits<float>::infinity();

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const Keyframe& k : curve.GetKeys())
        times.push_back(k.time);
    return times;
}

// Serves the vector and rotation curves. For an AnimationCurve argument the plain function above
// is chosen, since overload resolution prefers a non-template on an equal match.
template<class T> std::vector<float> Times(const AnimationCurveTpl<T>& curve)
{
    std::vector<float> times;
    for (const auto& k : curve.GetKeys())
        times.push_back(k.time);
    return times;
}

// Keys at frames 0, 4, 6 and 10 of a 1-frame-per-second curve, with slopes of their own.
AnimationCurve FourKeys()
{
    // MakeKey takes time, value, incoming slope, outgoing slope. The two slopes differ at frames 0
    // and 4, so a slope taken from the wrong side shows.
    return MakeCurve({MakeKey(0, 0, 0, 1), MakeKey(4, 4, 1, -1), MakeKey(6, 2, 0.5f, 0.5f), MakeKey(10, 10, 2, 2)});
}
}

TEST(AnimationCurveEditing, AddKeyInsertsInTimeOrderAndRefusesAnExistingTime)
{
    AnimationCurve curve = MakeCurve({MakeKey(0, 0), MakeKey(1, 1)});
    // The returned index is the key's place after insertion: 0.5 lands between 0 and 1, −1 pushes
    // the rest up by one, and 5 becomes the last of five keys.
    EXPECT_EQ(curve.AddKey(MakeKey(0.5f, 7)), 1);
    EXPECT_EQ(curve.AddKey(MakeKey(-1, 7)), 0);
    EXPECT_EQ(curve.AddKey(MakeKey(5, 7)), 4);
    EXPECT_EQ(Times(curve), (std::vector<float>{-1, 0, 0.5f, 1, 5}));

    // 0.7 lies between two keys, so both evaluations have a segment to cache. Without them the two
    // cache checks at the end would pass on a curve that was never evaluated.
    curve.Evaluate(0.7f);
    curve.EvaluateHoldingEnds(0.7f);
    EXPECT_EQ(curve.AddKey(MakeKey(1, 99)), -1);
    EXPECT_EQ(Times(curve), (std::vector<float>{-1, 0, 0.5f, 1, 5}));
    // Index 3 is the key at time 1. It keeps its value 1, so a refused key does not overwrite the
    // one already there, yet the caches are emptied all the same.
    EXPECT_EQ(curve.GetKey(3).value, 1.0f);
    EXPECT_EQ(curve.GetPlaybackCache().start, kInf);
    EXPECT_EQ(curve.GetHeldEndsCache().start, kInf);
}

TEST(AnimationCurveEditing, MoveKeyKeepsItsOldTimeNextToAnotherKey)
{
    // newIndex is the key's place once it has been taken out and put back in time order: key 0
    // moved to 3 passes the keys at 1 and 2 and ends at index 2. In the last case 1.00002 is
    // 0.00002 s from its neighbour, outside the limit, so the move goes through.
    struct
    {
        int index;
        float time;
        int newIndex;
        std::vector<float> times;
    } cases[] = {
        {1, 1.5f, 1, {0, 1.5f, 2}},
        {1, 1.999995f, 1, {0, 1, 2}},  // within 0.00001 s of the key at 2
        {1, 0.000005f, 1, {0, 1, 2}},  // and of the key at 0
        {0, 3.0f, 2, {1, 2, 3}},
        {0, 2.000009f, 0, {0, 1, 2}},  // beyond the last key, next to it
        {2, 1.00002f, 2, {0, 1, 1.00002f}},
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve = MakeCurve({MakeKey(0, 0), MakeKey(1, 10), MakeKey(2, 20)});
        // Value 55 and slopes 1 and 2 occur nowhere in the starting keys. They must arrive even
        // where the new time is turned down, so a refused time does not refuse the rest of the
        // key.
        EXPECT_EQ(curve.MoveKey(c.index, MakeKey(c.time, 55, 1, 2)), c.newIndex) << c.index << " to " << c.time;
        EXPECT_EQ(Times(curve), c.times) << c.index << " to " << c.time;
        EXPECT_EQ(curve.GetKey(c.newIndex).value, 55.0f);
        EXPECT_EQ(curve.GetKey(c.newIndex).outSlope, 2.0f);
    }
    // A lone key has no neighbour to come too close to, so it takes the new time and stays at
    // index 0.
    AnimationCurve single = MakeCurve({MakeKey(1, 1)});
    EXPECT_EQ(single.MoveKey(0, MakeKey(5, 3)), 0);
    EXPECT_EQ(Times(single), std::vector<float>{5});
}

TEST(AnimationCurveEditing, SmoothTangentsOneSidedAtTheEndsWeightedInside)
{
    // With incoming slope a and outgoing slope b, the result is a · (0.5 + w/2) + b · (0.5 − w/2).
    // Weight 0 averages the two, 1 leaves a and −1 leaves b. The end keys have one neighbour and
    // use that slope whole.
    struct
    {
        int index;
        float weight;
        float slope;
    } cases[] = {
        {0, 0, 2.0f},      // (2 − 0) / 1
        {2, 0, 0.5f},      // (3 − 2) / 2
        {1, 0, 1.25f},     // the average of 2 and 0.5
        {1, 1, 2.0f},      // the incoming slope
        {1, -1, 0.5f},     // the outgoing slope
        {1, 0.5f, 1.625f}, // 2 · 0.75 + 0.5 · 0.25
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve = MakeCurve({MakeKey(0, 0), MakeKey(1, 2), MakeKey(3, 3)});
        // Fills the playback cache, so that the last check in the loop shows the new slopes
        // emptied it.
        curve.Evaluate(0.5f);
        curve.SmoothTangents(c.index, c.weight);
        EXPECT_FLOAT_EQ(curve.GetKey(c.index).inSlope, c.slope) << c.index << " " << c.weight;
        EXPECT_FLOAT_EQ(curve.GetKey(c.index).outSlope, c.slope) << c.index << " " << c.weight;
        EXPECT_EQ(curve.GetPlaybackCache().start, kInf);
    }
    // A neighbour closer than 0.00001 s counts as no slope.
    AnimationCurve close = MakeCurve({MakeKey(0, 0), MakeKey(0.000005f, 1), MakeKey(1, 2)});
    // The slope that does not count still takes its half of the average: about 0.5 · (0 + 1) =
    // 0.5, not the full 1 of the right-hand side.
    close.SmoothTangents(1, 0);
    EXPECT_NEAR(close.GetKey(1).outSlope, 0.5f * (1.0f / (1.0f - 0.000005f)), 1e-6);

    AnimationCurveQuat rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    rotations.AddKey(KeyframeTpl<Quaternionf>(2, Quaternionf(1, 0, 0, 0)));
    // Rotations are differenced component by component: ((1, 0, 0, 0) − (0, 0, 0, 1)) / 2 = (0.5,
    // 0, 0, −0.5).
    rotations.SmoothTangents(0, 0);
    EXPECT_EQ(rotations.GetKey(0).outSlope, Quaternionf(0.5f, 0, 0, -0.5f));
}

TEST(AnimationCurveEditing, SmoothTangentsAcrossLoopUsesThePlainTimeDifferences)
{
    // In this loop of three keys the neighbour across the seam is the middle key for both ends,
    // and its time is used as it stands, not shifted by the loop length of 2. With a shift to −1,
    // the first key's slopes would be −1 and 1 and average to 0 instead of 1.
    AnimationCurve curve = MakeCurve({MakeKey(0, 0), MakeKey(1, 1), MakeKey(2, 0)});
    curve.SmoothTangentsAcrossLoop(0, 0);
    curve.SmoothTangentsAcrossLoop(2, 0);
    // First: (0 − 1) / (0 − 1) and (1 − 0) / 1; last: (0 − 1) / 1 and (1 − 0) / (1 − 2).
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -1.0f);

    AnimationCurveVec3 vectors;
    vectors.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    vectors.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, 2, 3)));
    vectors.AddKey(KeyframeTpl<Vector3f>(2, Vector3f(0, 0, 0)));
    // The same sums per component: (0 − 1) / 1 and (1 − 0) / (1 − 2) are both −1 in x, and y and z
    // scale with their values 2 and 3.
    vectors.SmoothTangentsAcrossLoop(2, 0);
    EXPECT_EQ(vectors.GetKey(2).inSlope, Vector3f(-1, -2, -3));
}

TEST(AnimationCurveEditing, AddKeyWithTangentsSmoothsItAndItsNeighbours)
{
    // The slopes of 9 would survive if the neighbours were left alone. The new key at (1, 1) gives
    // the first key (1 − 0) / 1 = 1, the last (4 − 1) / 1 = 3, and itself the average, 2.
    AnimationCurve curve = MakeCurve({MakeKey(0, 0, 9, 9), MakeKey(2, 4, 9, 9)});
    EXPECT_EQ(curve.AddKeyWithTangents(1, 1), 1);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, 3.0f);
    // A key already sits at 2, so nothing is inserted and its value stays 4.
    EXPECT_EQ(curve.AddKeyWithTangents(2, 5), -1);
    EXPECT_EQ(curve.GetKey(2).value, 4.0f);
}

TEST(AnimationCurveEditing, AppendLoopKeyRepeatsTheFirstKey)
{
    AnimationCurve curve = MakeCurve({MakeKey(0, 0, 0, 1), MakeKey(1, 1)});
    // Frame 2 at 1 frame per second puts the new key at 2 s with the first key's value 0. The ends
    // are then smoothed across the loop, which gives 1 and −1 as for the same three points in the
    // loop test above.
    curve.AppendLoopKey(2, 1.0f);
    ASSERT_EQ(Times(curve), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(curve.GetKey(2).value, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -1.0f);

    // 60 frames at 30 per second close at 2 s, where a key already is: only the smoothing runs.
    AnimationCurve closed = MakeCurve({MakeKey(0, 0), MakeKey(1, 1), MakeKey(2, 5)});
    closed.AppendLoopKey(60, 30.0f);
    EXPECT_EQ(closed.GetKeyCount(), 3);
    // The closing key keeps its 5 although the first key holds 0: an existing key is not made
    // equal to the start.
    EXPECT_EQ(closed.GetKey(2).value, 5.0f);
}

TEST(AnimationCurveEditing, FrameAndSegmentLookups)
{
    AnimationCurve curve = FourKeys();
    // first and last are key indices, with −1 where no key lies on that side. The frame is divided
    // by the rate: 9 at 2 per second is 4.5 s, between the keys at 4 and 6, hence 2 and 1. Both
    // answers agree where a key sits on the frame itself.
    struct
    {
        int frame;
        float rate;
        int first, last;
    } frames[] = {
        {3, 1, 1, 0}, {4, 1, 1, 1}, {7, 1, 3, 2}, {6, 1, 2, 2}, {11, 1, -1, 3},
        {-5, 1, 0, -1}, {9, 2, 2, 1}, {20, 2, 3, 3},
    };
    for (const auto& f : frames)
    {
        EXPECT_EQ(curve.FirstKeyAtOrAfterFrame(f.frame, f.rate), f.first) << f.frame << " at " << f.rate;
        EXPECT_EQ(curve.LastKeyAtOrBeforeFrame(f.frame, f.rate), f.last) << f.frame << " at " << f.rate;
    }
    // A key just before a frame boundary rounds to it.
    AnimationCurve rounded = MakeCurve({MakeKey(0, 0), MakeKey(3.6f, 1), MakeKey(6, 2)});
    EXPECT_EQ(rounded.LastKeyAtOrBeforeFrame(4, 1), 1);

    // Times at or beyond either end belong to no segment. An inner key's time counts to the
    // segment that ends there, so 4 gives segment 0; the playback cache counts it to the segment
    // that starts there.
    struct
    {
        float time;
        int segment;
    } segments[] = {{-1, -1}, {0, -1}, {2, 0}, {4, 0}, {4.5f, 1}, {9.9f, 2}, {10, -1}, {11, -1}};
    for (const auto& s : segments)
        EXPECT_EQ(curve.SegmentContaining(s.time), s.segment) << s.time;
}

TEST(AnimationCurveEditing, InterpolateKeyframeValueSlopeAndLimits)
{
    Keyframe left = MakeKey(0, 1, 0, 2), right = MakeKey(2, 3, -1, 0);
    std::vector<CurveReference::Key> reference = {{0, 1, 0, 2}, {2, 3, -1, 0}};
    // With s = 0.5 / 2 = 0.25, the cubic gives 0.84375 · 1 + 0.140625 · 2 · 2 + 0.15625 · 3 +
    // 0.046875 · 2 · 1 = 1.96875.
    Keyframe inside = InterpolateKeyframe(left, right, 0.5f);
    EXPECT_EQ(inside.time, 0.5f);
    EXPECT_NEAR(inside.value, CurveReference::Evaluate(reference, 0.5), 1e-5);
    EXPECT_NEAR(inside.inSlope, CurveReference::Derivative(reference, 0.5), 1e-5);
    EXPECT_EQ(inside.outSlope, inside.inSlope);

    // Outside the two keys the result keeps the time that was asked, while the value is the nearer
    // key's and the slope is 0.
    Keyframe before = InterpolateKeyframe(left, right, -1.0f);
    EXPECT_EQ(before.time, -1.0f);
    EXPECT_EQ(before.value, 1.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    Keyframe after = InterpolateKeyframe(left, right, 3.0f);
    EXPECT_EQ(after.value, 3.0f);
    EXPECT_EQ(after.inSlope, 0.0f);

    // Keys closer than 1.7453293e-7 s give the fixed slope.
    Keyframe close = InterpolateKeyframe(MakeKey(0, 0), MakeKey(1e-7f, 1), 0.5e-7f);
    // 5729578 is the reciprocal of that limit. The plain difference quotient would be 1 / 1e-7, or
    // 10000000.
    EXPECT_EQ(close.outSlope, 5729578.0f);
    EXPECT_EQ(close.inSlope, 5729578.0f);

    // The infinite slope is passed on to the new key, so the part after it goes on stepping.
    Keyframe stepped = InterpolateKeyframe(MakeKey(0, 1, 0, kInf), right, 1.0f);
    EXPECT_EQ(stepped.value, 1.0f);
    EXPECT_EQ(stepped.outSlope, kInf);

    // Rotations: the slope steps per component, the value as a whole.
    KeyframeTpl<Quaternionf> a(0, Quaternionf(0, 0, 0, 1)), b(1, Quaternionf(1, 0, 0, 0));
    // One infinite component is enough to hold all four components of the value at the left key,
    // while the w slope is still worked out smoothly.
    a.outSlope = Quaternionf(kInf, 0, 0, 0);
    KeyframeTpl<Quaternionf> q = InterpolateKeyframe(a, b, 0.5f);
    EXPECT_EQ(q.value, Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(q.outSlope.x, kInf);
    EXPECT_FLOAT_EQ(q.outSlope.w, -1.5f);  // (6s − 6s²) · (0 − 1) at s = 0.5
}

TEST(AnimationCurveEditing, CropToFramesKeepsTheKeysInsideBesideTheInterpolatedEnds)
{
    std::vector<CurveReference::Key> reference = ReferenceKeys(FourKeys());
    {
        AnimationCurve curve = FourKeys();
        // Frames 3 and 7 fall between keys, so interpolated keys are made there. The keys at 4 and
        // 6 stay between them, and all times move back by 3.
        EXPECT_TRUE(curve.CropToFrames(3, 7, 1));
        ASSERT_EQ(Times(curve), (std::vector<float>{0, 1, 3, 4}));
        EXPECT_NEAR(curve.GetKey(0).value, CurveReference::Evaluate(reference, 3), 1e-5);
        EXPECT_NEAR(curve.GetKey(0).outSlope, CurveReference::Derivative(reference, 3), 1e-4);
        EXPECT_EQ(curve.GetKey(1).value, 4.0f);
        EXPECT_EQ(curve.GetKey(1).outSlope, -1.0f);
        EXPECT_EQ(curve.GetKey(2).value, 2.0f);
        EXPECT_NEAR(curve.GetKey(3).value, CurveReference::Evaluate(reference, 7), 1e-5);
    }
    {
        AnimationCurve curve = FourKeys();
        // Both limits fall on keys, which become the ends themselves, with no interpolated key
        // beside them.
        EXPECT_TRUE(curve.CropToFrames(4, 6, 1));
        EXPECT_EQ(Times(curve), (std::vector<float>{0, 2}));
        EXPECT_EQ(curve.GetKey(0).value, 4.0f);
        EXPECT_EQ(curve.GetKey(1).value, 2.0f);
    }
    {
        AnimationCurve curve = FourKeys();
        // Leaves a cached segment behind. The evaluation after the crop must give the 0 of an
        // empty curve, not a value from that segment.
        curve.Evaluate(1.0f);
        EXPECT_FALSE(curve.CropToFrames(12, 20, 1));
        EXPECT_EQ(curve.GetKeyCount(), 0);
        EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);
    }
    {
        // Inside one segment: two interpolated keys.
        AnimationCurve curve = MakeCurve({MakeKey(0, 0), MakeKey(10, 10)});
        EXPECT_TRUE(curve.CropToFrames(3, 7, 1));
        EXPECT_EQ(Times(curve), (std::vector<float>{0, 4}));
        // At s = 0.3 the zero slopes give 10 · (0.27 − 0.054) = 2.16.
        EXPECT_NEAR(curve.GetKey(0).value, CurveReference::Evaluate({{0, 0, 0, 0}, {10, 10, 0, 0}}, 3), 1e-5);
    }
    {
        // A first frame before the keys is clamped for the keys but shifts the times by itself.
        AnimationCurve curve = MakeCurve({MakeKey(2, 0), MakeKey(10, 10)});
        // No key is made at −2: the first stays the one at 2, now at 2 + 2 = 4, and the end is cut
        // at 5 + 2 = 7.
        EXPECT_TRUE(curve.CropToFrames(-2, 5, 1));
        EXPECT_EQ(Times(curve), (std::vector<float>{4, 7}));
    }
    {
        // Frames at 30 per second: keys at frames 0, 15, 30 cropped to 10 … 20.
        AnimationCurve curve = MakeCurve({MakeKey(0, 0), MakeKey(0.5f, 1), MakeKey(1, 0)});
        EXPECT_TRUE(curve.CropToFrames(10, 20, 30));
        ASSERT_EQ(curve.GetKeyCount(), 3);
        EXPECT_NEAR(curve.GetKey(1).time, 5.0f / 30.0f, 1e-6);
        EXPECT_NEAR(curve.GetKey(2).time, 10.0f / 30.0f, 1e-6);
    }
    AnimationCurve single = MakeCurve({MakeKey(1, 1)});
    // One key has no segment to crop, so the result is false and the curve ends up empty, although
    // the key's time lies within the frames.
    EXPECT_FALSE(single.CropToFrames(0, 5, 1));
    EXPECT_EQ(single.GetKeyCount(), 0);

    // The vector variants crop the same way.
    AnimationCurveQuat rotations;
    for (float t : {0.0f, 4.0f, 6.0f, 10.0f})
        rotations.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0, 0, 1)));
    EXPECT_TRUE(rotations.CropToFrames(3, 7, 1));
    EXPECT_EQ(Times(rotations), (std::vector<float>{0, 1, 3, 4}));
    EXPECT_EQ(rotations.GetKey(0).value.x, 0.0f);
    EXPECT_NEAR(rotations.GetKey(0).value.w, 1.0f, 1e-6);
}

TEST(AnimationCurveEditing, ComponentCurvesMergeIntoVectorAndRotationCurves)
{
    AnimationCurve x = MakeCurve({MakeKey(0, 1, 0.5f, 0.25f), MakeKey(1, 2)});
    x.SetPostInfinity(WrapMode::Loop);
    AnimationCurveQuat rotations;
    // The target is empty, so it takes the source's key times. The components not written stay 0,
    // w included, and the curve becomes a proper rotation curve once the others are merged.
    SetComponentCurve(x, 0, rotations);
    ASSERT_EQ(Times(rotations), (std::vector<float>{0, 1}));
    EXPECT_EQ(rotations.GetKey(0).value, Quaternionf(1, 0, 0, 0));
    EXPECT_EQ(rotations.GetKey(0).inSlope, Quaternionf(0.5f, 0, 0, 0));
    EXPECT_EQ(rotations.GetKey(0).outSlope, Quaternionf(0.25f, 0, 0, 0));
    EXPECT_EQ(rotations.GetKey(1).value, Quaternionf(2, 0, 0, 0));
    EXPECT_EQ(rotations.GetPostInfinity(), WrapMode::Loop);

    // Into a curve with keys: every time of either curve gets a key, the component from the source.
    AnimationCurveVec3 vectors;
    vectors.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    vectors.AddKey(KeyframeTpl<Vector3f>(2, Vector3f(2, 2, 2)));
    AnimationCurve y = MakeCurve({MakeKey(1, 5), MakeKey(3, 7)});
    y.SetPostInfinity(WrapMode::PingPong);
    SetComponentCurve(y, 1, vectors);
    ASSERT_EQ(Times(vectors), (std::vector<float>{0, 1, 2, 3}));
    // Past its ends the source is held: y is 5 at time 0 with slope 0. At 2 it is halfway from (1,
    // 5) to (3, 7), which gives 6 and slope 1.5 · 2 / 2 = 1.5. In the same way x and z stay 2 at
    // time 3.
    const float xs[4] = {0, 1, 2, 2}, ys[4] = {5, 5, 6, 7}, ySlopes[4] = {0, 0, 1.5f, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(vectors.GetKey(i).value.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(vectors.GetKey(i).value.z, xs[i]) << i;
        EXPECT_FLOAT_EQ(vectors.GetKey(i).value.y, ys[i]) << i;
        EXPECT_FLOAT_EQ(vectors.GetKey(i).outSlope.y, ySlopes[i]) << i;
    }
    // The new key at 1 is interpolated between (0, 0) and (2, 2): slope 1.5 in x.
    EXPECT_FLOAT_EQ(vectors.GetKey(1).outSlope.x, 1.5f);
    // Only the first component brings its infinity modes.
    EXPECT_EQ(vectors.GetPostInfinity(), WrapMode::HoldAtEnd);
}

TEST(AnimationCurveEditing, QuaternionSignsAlignFromTheLastKey)
{
    // Compared with the last key first, the first two keys flip; compared with the first, the
    // last would.
    AnimationCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    curve.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0, 0, 1)));
    curve.AddKey(KeyframeTpl<Quaternionf>(2, Quaternionf(0, 0, 0, -1)));
    curve.AlignQuaternionSigns();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).value, Quaternionf(0, 0, 0, -1)) << i;
        EXPECT_EQ(curve.GetKey(i).outSlope, Quaternionf(0, 0, 0, 0)) << i;
    }

    AnimationCurveQuat loop;
    loop.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    loop.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0, 0.6f, 0.8f)));
    loop.AddKey(KeyframeTpl<Quaternionf>(2, Quaternionf(0, 0, -0.6f, -0.8f)));
    // The last key's dot product is −0.8 with the first key and −1 with the middle one, so either
    // comparison calls for the flip. The first key must stay as it is.
    loop.AlignLoopKeySign();
    EXPECT_EQ(loop.GetKey(2).value, Quaternionf(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(loop.GetKey(0).value, Quaternionf(0, 0, 0, 1));
}

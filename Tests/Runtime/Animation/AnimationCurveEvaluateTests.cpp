/*
 * Evaluates curves and compares the values with hand-worked numbers or with CurveReference.
 * Evaluate, EvaluateDirect and EvaluateHoldingEnds are asked the same times where they should
 * agree; the last ignores the infinity modes and has a cache of its own. The cache tests pass a
 * CurveSearchCounter to Evaluate to see whether a value came from the cached segment, a local
 * search or a binary search. Evaluating changes the cache, so in those tests the order of calls is
 * part of what is tested.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
// Stands for three things here: a slope that makes its segment step, the start of a cache that
// holds nothing, and the start of an empty curve's range.
const float kInfiniteTangent = std::numeric_limits<float>::infinity();

// Keys with slopes of their own, so that a value read at the wrong time shows.
AnimationCurve SlopedCurve(SInt32 pre, SInt32 post)
{
    // pre and post are stored modes: 0 ping-pong, 1 repeat, 2 clamp.
    return MakeCurve({MakeKey(0.0f, 1.0f, 0.0f, 2.0f), MakeKey(2.0f, 3.0f, -1.0f, 0.0f)}, pre, post);
}

// Uses the same two keys as SlopedCurve, as time, value, incoming and outgoing slope. The two
// lists have to change together.
double SlopedAt(double t)
{
    return CurveReference::Evaluate({{0, 1, 0, 2}, {2, 3, -1, 0}}, t);
}

struct EvaluateCase
{
    const char* name;
    AnimationCurve curve;
    float time;
    double expected;
    // Direct evaluation maps a time at the last key to the last key under every mode.
    bool directAgrees = true;
};

void ExpectCases(const std::vector<EvaluateCase>& cases)
{
    // Each case is copied, so the caches filled below belong to the copy and the list stays as it
    // was given.
    for (EvaluateCase c : cases)
    {
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5) << c.name;
        // The same time again comes from whatever the first evaluation cached.
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5) << c.name << " (again)";
        // Off for the repeat case exactly at the last key: Evaluate wraps 2 round to 0 and gives
        // 1, where direct evaluation stays on the last key and its value 3.
        if (c.directAgrees)
        {
            EXPECT_NEAR(c.curve.EvaluateDirect(c.time), c.expected, 1e-5) << c.name << " (direct)";
        }
    }
}
}

TEST(AnimationCurveEvaluate, InsideTheKeysAndAtTheirEnds)
{
    // Despite its name this is an S-shaped curve, since both slopes are 0. It meets the straight
    // line at the middle, where 3s² − 2s³ = 0.5.
    AnimationCurve linear = MakeCurve({MakeKey(0, 0), MakeKey(1, 1)});
    // An infinite slope on either side of a segment, the left key's outgoing or the right key's
    // incoming, is enough to hold the left value up to the next key.
    AnimationCurve stepped = MakeCurve({MakeKey(0, 0, 0, kInfiniteTangent), MakeKey(1, 1)});
    AnimationCurve steppedIn = MakeCurve({MakeKey(0, 0), MakeKey(1, 1, kInfiniteTangent, 0)});
    ExpectCases({
        {"zero slopes at the middle", linear, 0.5f, 0.5},
        {"first key", linear, 0.0f, 0.0},
        {"last key", linear, 1.0f, 1.0},
        {"outSlope +inf holds the left value", stepped, 0.25f, 0.0},
        {"outSlope +inf near the segment end", stepped, 0.999f, 0.0},
        {"inSlope +inf on the right key", steppedIn, 0.5f, 0.0},
        {"sloped keys inside", SlopedCurve(2, 2), 0.7f, SlopedAt(0.7)},
        {"sloped keys at the last key", SlopedCurve(2, 2), 2.0f, 3.0},
    });
}

TEST(AnimationCurveEvaluate, MinusInfinityIsAnOrdinarySlope)
{
    // No step: the slope goes into the cubic, which is then no finite number.
    AnimationCurve curve = MakeCurve({MakeKey(0, 0, 0, -kInfiniteTangent), MakeKey(1, 1)});
    EXPECT_FALSE(std::isfinite(curve.Evaluate(0.5f)));
    EXPECT_FALSE(std::isfinite(curve.EvaluateDirect(0.5f)));
}

// Worked times: repeat takes 2.5 to 2.5 − 2 = 0.5 and −0.5 to −0.5 + 2 = 1.5. Ping-pong runs back
// after the end, so 2.5 becomes 4 − 2.5 = 1.5, and −0.5 is mirrored to 0.5. The slopes make the
// values at 0.5 and 1.5 differ in a way that a mix-up of the two modes would show.
TEST(AnimationCurveEvaluate, InfinityModesOutsideTheKeys)
{
    // Keys at 0 and 2: the range is 2 long.
    ExpectCases({
        {"repeat at the last key gives the first key", SlopedCurve(2, 1), 2.0f, 1.0, false},
        {"repeat after the end", SlopedCurve(2, 1), 2.5f, SlopedAt(0.5)},
        {"repeat two periods on", SlopedCurve(2, 1), 4.5f, SlopedAt(0.5)},
        {"clamp after the end", SlopedCurve(2, 2), 2.5f, 3.0},
        {"clamp far after the end", SlopedCurve(2, 2), 1000.0f, 3.0},
        {"ping-pong after the end", SlopedCurve(2, 0), 2.5f, SlopedAt(1.5)},
        {"ping-pong back again", SlopedCurve(2, 0), 4.5f, SlopedAt(0.5)},
        {"clamp before the start", SlopedCurve(2, 2), -3.0f, 1.0},
        {"clamp far before the start", SlopedCurve(2, 2), -5000.0f, 1.0},
        {"repeat before the start", SlopedCurve(1, 2), -0.5f, SlopedAt(1.5)},
        {"ping-pong before the start", SlopedCurve(0, 2), -0.5f, SlopedAt(0.5)},
        {"stored post mode 5 repeats", SlopedCurve(2, 5), 2.5f, SlopedAt(0.5)},
        {"stored pre mode -3 repeats", SlopedCurve(-3, 2), -0.5f, SlopedAt(1.5)},
    });
}

TEST(AnimationCurveEvaluate, KeysCloserThanATenthOfAMillisecondUseThatLength)
{
    // dx is raised to 0.0001 s: at 0.000025 s, s = 0.25 and the value 3s² − 2s³ = 0.15625
    // (with the true length of 0.00005 s it would be 0.5).
    AnimationCurve curve = MakeCurve({MakeKey(0, 0), MakeKey(0.00005f, 1)});
    EXPECT_NEAR(curve.Evaluate(0.000025f), 0.15625, 1e-3);
    EXPECT_NEAR(curve.EvaluateHoldingEnds(0.000025f), 0.15625, 1e-3);
}

TEST(AnimationCurveEvaluate, EmptyAndSingleKeyCurvesLeaveTheCacheAlone)
{
    AnimationCurve empty;
    for (float t : {-1.0f, 0.0f, 3.0f})
        EXPECT_EQ(empty.Evaluate(t), 0.0f);

    // The slopes of 1 must have no effect: one key gives its value at any of these times, without
    // extrapolating.
    AnimationCurve single = MakeCurve({MakeKey(2, 7, 1, 1)});
    for (float t : {-5.0f, 2.0f, 9.0f})
    {
        CurveSearchCounter counter;
        EXPECT_EQ(single.Evaluate(t, &counter), 7.0f);
        EXPECT_EQ(counter.searches, 0);
        EXPECT_EQ(counter.cacheFills, 0);
        // Still plus infinity, so no segment was stored. The counter alone would not show a cache
        // written without being counted.
        EXPECT_EQ(single.GetPlaybackCache().start, kInfiniteTangent);
        EXPECT_EQ(single.EvaluateHoldingEnds(t), 7.0f);
    }
}

TEST(AnimationCurveEvaluate, HoldingEndsIgnoresTheInfinityModes)
{
    // Repeat before and ping-pong after would both move these times back inside the keys: −1 would
    // read the value at 1, and 7.5 the one at 0.5. Holding the ends gives 1 and 3 instead.
    AnimationCurve curve = SlopedCurve(1, 0);
    EXPECT_FLOAT_EQ(curve.EvaluateHoldingEnds(-1.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateHoldingEnds(2.0f), 3.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateHoldingEnds(7.5f), 3.0f);
    EXPECT_NEAR(curve.EvaluateHoldingEnds(0.3f), SlopedAt(0.3), 1e-5);
    // Its cache is its own: the playback cache is still empty.
    EXPECT_EQ(curve.GetPlaybackCache().start, kInfiniteTangent);
}

TEST(AnimationCurveEvaluate, WrapModesReadBackThroughTheirInfinityModes)
{
    // Default, Once, HoldAtEnd and the unlisted value 3 share stored mode 2, so what is read back
    // need not be what was set.
    struct
    {
        WrapMode set;
        SInt32 stored;
        WrapMode readBack;
    } cases[] = {
        {WrapMode::Default, 2, WrapMode::HoldAtEnd}, {WrapMode::Once, 2, WrapMode::HoldAtEnd},
        {WrapMode::Loop, 1, WrapMode::Loop},         {WrapMode::PingPong, 0, WrapMode::PingPong},
        {WrapMode::HoldAtEnd, 2, WrapMode::HoldAtEnd}, {WrapMode(3), 2, WrapMode::HoldAtEnd},
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.set);
        curve.SetPostInfinity(c.set);
        EXPECT_EQ(curve.GetPreInfinityInternal(), c.stored) << int(c.set);
        EXPECT_EQ(curve.GetPostInfinityInternal(), c.stored) << int(c.set);
        EXPECT_EQ(curve.GetPreInfinity(), c.readBack) << int(c.set);
        EXPECT_EQ(curve.GetPostInfinity(), c.readBack) << int(c.set);
    }
    AnimationCurve odd;
    // A stored mode outside 0 to 2 reads back as HoldAtEnd, but that is not how such a mode
    // evaluates: stored mode 5 repeats in the infinity mode cases above.
    odd.SetPostInfinityInternal(7);
    EXPECT_EQ(odd.GetPostInfinity(), WrapMode::HoldAtEnd);
}

TEST(AnimationCurveEvaluate, RangeOfKeysOrOfNone)
{
    // The empty range is reversed, with its start after its end, so no time lies inside it.
    EXPECT_EQ(AnimationCurve().GetRange(), AnimationCurve::Range(kInfiniteTangent, -kInfiniteTangent));
    EXPECT_EQ(SlopedCurve(2, 2).GetRange(), AnimationCurve::Range(0.0f, 2.0f));
}

// Many times, in order and at random, on random sorted curves under every mode pair, against
// the reference with the time mapped in double precision.
TEST(AnimationCurveEvaluate, AgreesWithTheReferenceUnderEveryMode)
{
    std::mt19937 random(1234);
    // Gaps of at least 0.1 keep the keys in order and far above the 0.0001 s minimum segment
    // length, which would make the curve depart from the plain cubic. The seed is fixed, but the
    // standard leaves the distributions' algorithm open, so another library may draw other curves.
    std::uniform_real_distribution<float> gap(0.1f, 1.0f), value(-5.0f, 5.0f), unit(0.0f, 1.0f);
    for (int pre = 0; pre < 3; ++pre)
        for (int post = 0; post < 3; ++post)
        {
            AnimationCurve curve;
            std::vector<Keyframe> keys;
            float time = value(random);
            for (int i = 0; i < 10; ++i)
            {
                keys.push_back(MakeKey(time, value(random), value(random), value(random)));
                time += gap(random);
            }
            curve.Assign(keys.data(), keys.data() + keys.size());
            curve.SetPreInfinityInternal(pre);
            curve.SetPostInfinityInternal(post);
            // Read back from the curve, so the reference works on the keys the curve really holds.
            std::vector<CurveReference::Key> reference = ReferenceKeys(curve);
            double first = reference.front().time, last = reference.back().time, length = last - first;

            auto expected = [&](double t, bool holdEnds, bool* nearWrap) {
                *nearWrap = false;
                // Inside the keys the mode is set to 2, because clamping leaves such a time as it
                // is. One branch then serves inner times, clamped ones and the held ends.
                int mode = t < first ? pre : (t > last ? post : 2);
                if (holdEnds || mode == 2)
                    return CurveReference::Evaluate(reference, std::fmin(std::fmax(t, first), last));
                double local = t - first;
                // floor rounds down for negative times too, so the result lies in one period on
                // both sides: with length 2, a local time of −0.5 gives −0.5 + 2 = 1.5.
                double repeated = local - std::floor(local / length) * length;
                if (mode == 1)
                {
                    // The value jumps where the repetition wraps: float and double times may
                    // fall on either side there.
                    *nearWrap = repeated < 1e-3 || repeated > length - 1e-3;
                    return CurveReference::Evaluate(reference, first + repeated);
                }
                // Folds the time into a there-and-back period of twice the length, then measures
                // from its turning point. With length 2, 2.5 gives 2 − |2.5 − 2| = 1.5, and −0.5
                // first becomes 3.5 and then 2 − 1.5 = 0.5.
                double twice = local - std::floor(local / (2 * length)) * 2 * length;
                return CurveReference::Evaluate(reference, first + length - std::fabs(twice - length));
            };

            std::vector<float> times;
            // Steps of 1/30 s in rising order, from two lengths before the keys to two after,
            // mostly stay in the cached segment or move to a near one.
            for (float t = float(first - 2 * length); t < float(last + 2 * length); t += 1.0f / 30.0f)
                times.push_back(t);
            // Random jumps, up to three lengths outside the keys on either side, ask for segments
            // far from the cached one.
            for (int i = 0; i < 300; ++i)
                times.push_back(float(first - 3 * length + unit(random) * 7 * length));
            for (float t : times)
            {
                bool nearWrap = false;
                double want = expected(t, false, &nearWrap);
                // The tolerance grows with the value, since a float's rounding error does too.
                double tolerance = 1e-3 * (1.0 + std::fabs(want));
                if (!nearWrap)
                {
                    EXPECT_NEAR(curve.Evaluate(t), want, tolerance) << "pre " << pre << " post " << post << " t " << t;
                    EXPECT_NEAR(curve.EvaluateDirect(t), want, tolerance) << "pre " << pre << " post " << post << " t " << t;
                }
                // Asked again with held ends, which also sets nearWrap back to false. Holding has
                // no jump, so this check runs at the times skipped above as well.
                double held = expected(t, true, &nearWrap);
                EXPECT_NEAR(curve.EvaluateHoldingEnds(t), held, 1e-3 * (1.0 + std::fabs(held))) << "t " << t;
            }
        }
}

// --- The segment cache ---

namespace
{
// Keys at 0, 1, ..., 10 with values t².
AnimationCurve ElevenKeys(SInt32 pre = 2, SInt32 post = 2)
{
    std::vector<Keyframe> keys;
    // The slope 2i is the derivative of t² at i. A cubic Hermite segment with matching values and
    // slopes reproduces a parabola, so any expected value is the time squared.
    for (int i = 0; i <= 10; ++i)
        keys.push_back(MakeKey(float(i), float(i * i), 2.0f * i, 2.0f * i));
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.SetPreInfinityInternal(pre);
    curve.SetPostInfinityInternal(post);
    return curve;
}
}

TEST(AnimationCurveCache, TimesInsideOneSegmentDoNotSearchAgain)
{
    AnimationCurve curve = ElevenKeys();
    CurveSearchCounter counter;
    // The one evaluation that has to search. The four that follow stay in segment 4, from its own
    // key time 4.0 to just before 5, and must all come from the cache.
    curve.Evaluate(4.1f, &counter);
    for (float t : {4.2f, 4.5f, 4.0f, 4.999f})
        curve.Evaluate(t, &counter);
    EXPECT_EQ(counter.searches, 1);
    EXPECT_EQ(counter.cacheFills, 1);
    // The cached index is that of the segment's left key.
    EXPECT_EQ(curve.GetPlaybackCache().index, 4);
    // t² is exact for this Hermite (the slopes are the derivative).
    EXPECT_NEAR(curve.Evaluate(4.5f), 20.25f, 1e-4);
}

TEST(AnimationCurveCache, ThreeSegmentsOnTheHintsSideBeforeTheBinarySearch)
{
    // from fills the cache and to is the time then asked. The local search tries the hint's
    // segment and the next two on the side of the new time, so from 0.5 segment 2 is still found
    // while segment 3 needs the binary search.
    struct
    {
        float from, to;
        int binarySearches;
    } cases[] = {
        {0.5f, 1.5f, 0}, {0.5f, 2.5f, 0}, {0.5f, 3.5f, 1},  // forward from segment 0: 0, 1, 2 local
        {5.5f, 3.5f, 0}, {5.5f, 2.5f, 1},                   // backward from segment 5: 5, 4, 3 local
        {7.5f, 6.0f, 0},                                    // a key's own time is its segment's
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve = ElevenKeys();
        // Evaluated without the counter, so what is counted below belongs to the second evaluation
        // alone. The segment cached here is the hint it starts from.
        curve.Evaluate(c.from);
        CurveSearchCounter counter;
        float value = curve.Evaluate(c.to, &counter);
        // searches counts the cache miss however it was settled; binarySearches counts those that
        // the three local segments did not settle.
        EXPECT_EQ(counter.searches, 1) << c.from << " -> " << c.to;
        EXPECT_EQ(counter.binarySearches, c.binarySearches) << c.from << " -> " << c.to;
        EXPECT_EQ(curve.GetPlaybackCache().index, int(std::floor(c.to))) << c.from << " -> " << c.to;
        EXPECT_NEAR(value, c.to * c.to, 1e-3);
    }
}

TEST(AnimationCurveCache, TheWholeArraySearchFindsTheSegmentOnAnySpacing)
{
    // Even, growing and clustered spacings, one far outlier key, and curves too short for a
    // window of their own: from a hint at the far end, every time (key times included) must
    // fall into the segment std::upper_bound names.
    std::vector<std::vector<float>> spacings;
    std::vector<float> even, growing, clustered, outlier, shortKeys;
    for (int i = 0; i < 100; ++i)
    {
        even.push_back(0.1f * float(i));
        growing.push_back(0.001f * float(i) * float(i) * float(i));
        clustered.push_back(float(i / 10) * 10.0f + 0.01f * float(i % 10));
        // 99 keys lie within 9.8 s and the last is at 1000 s. A search that guesses a position
        // from the time alone would start far from the right segment here.
        outlier.push_back(i == 99 ? 1000.0f : 0.1f * float(i));
    }
    for (int i = 0; i < 9; ++i)
        shortKeys.push_back(float(i) * float(i));
    spacings = {even, growing, clustered, outlier, shortKeys};
    std::mt19937 rng(77);
    for (size_t s = 0; s < spacings.size(); ++s)
    {
        const std::vector<float>& times = spacings[s];
        std::vector<Keyframe> keys;
        for (float t : times)
            keys.push_back(MakeKey(t, 0.0f));
        AnimationCurve curve;
        curve.Assign(keys.data(), keys.data() + keys.size());
        // The key times come first, because equality with a key is where a wrong comparison gives
        // the segment before.
        std::vector<float> probes(times.begin(), times.end());
        std::uniform_real_distribution<float> anywhere(times.front(), times.back());
        for (int i = 0; i < 500; ++i)
            probes.push_back(anywhere(rng));
        const int n = int(times.size());
        for (float t : probes)
        {
            // At the last key upper_bound returns the end, so upper would be n, an index with no
            // key.
            if (t >= times.back())
                continue;
            // upper_bound finds the first key later than t. A time equal to a key therefore
            // belongs to the segment starting there, with upper − 1 as its left key.
            int upper = int(std::upper_bound(times.begin(), times.end(), t) - times.begin());
            // A hint far from t, so that the local segments never hold it.
            int hint = t < times[size_t(n / 2)] ? n - 1 : 0;
            // The hint is passed in directly instead of coming from an earlier evaluation, so each
            // probe starts from the chosen far end.
            std::pair<int, int> segment = curve.LocateSegment(hint, t);
            ASSERT_EQ(segment.first, upper - 1) << "spacing " << s << " at " << t;
            ASSERT_EQ(segment.second, upper) << "spacing " << s << " at " << t;
        }
    }
}

TEST(AnimationCurveCache, ClampAndRepeatResultsAreCachedPingPongIsNot)
{
    {
        AnimationCurve curve = ElevenKeys(2, 2);
        CurveSearchCounter counter;
        // One stored clamp serves every time after the end, 1e6 included, and needs no search. The
        // value is the last key's, 10² = 100.
        EXPECT_EQ(curve.Evaluate(12.0f, &counter), 100.0f);
        EXPECT_EQ(curve.Evaluate(13.0f, &counter), 100.0f);
        EXPECT_EQ(curve.Evaluate(1e6f, &counter), 100.0f);
        EXPECT_EQ(counter.cacheFills, 1);
        EXPECT_EQ(counter.searches, 0);
        // Before the start the clamp covers the 1000 s before the first time asked.
        EXPECT_EQ(curve.Evaluate(-1.0f, &counter), 0.0f);
        EXPECT_EQ(curve.Evaluate(-900.0f, &counter), 0.0f);
        EXPECT_EQ(counter.cacheFills, 2);
        // The clamp stored at −1 reaches back to −1 − 1000 = −1001, so −1002 is just outside and
        // fills the cache once more.
        EXPECT_EQ(curve.Evaluate(-1002.0f, &counter), 0.0f);
        EXPECT_EQ(counter.cacheFills, 3);
    }
    {
        AnimationCurve curve = ElevenKeys(2, 1);
        CurveSearchCounter counter;
        EXPECT_NEAR(curve.Evaluate(12.5f, &counter), 6.25f, 1e-3);  // 2.5 in the second period
        // 12.7 is 2.7 in the second period, in the same segment as 2.5, and gives 2.7² = 7.29 from
        // the cache. The cached span is therefore in the asked time, moved by whole periods.
        EXPECT_NEAR(curve.Evaluate(12.7f, &counter), 7.29f, 1e-3);
        EXPECT_EQ(counter.cacheFills, 1);
        EXPECT_EQ(counter.searches, 1);
        // 22.5 − 20 = 2.5 uses the same keys, but the cache covers that segment at 12 to 13, so it
        // has to be filled again.
        EXPECT_NEAR(curve.Evaluate(22.5f, &counter), 6.25f, 1e-3);  // the next copy of that segment
        EXPECT_EQ(counter.cacheFills, 2);
    }
    {
        AnimationCurve curve = ElevenKeys(2, 0);
        CurveSearchCounter counter;
        // On the way back the time is 20 − 12.5 = 7.5, and 7.5² = 56.25. The same time asked twice
        // searches twice, since nothing is stored.
        EXPECT_NEAR(curve.Evaluate(12.5f, &counter), 56.25f, 1e-3);  // 7.5 on the way back
        EXPECT_NEAR(curve.Evaluate(12.5f, &counter), 56.25f, 1e-3);
        EXPECT_EQ(counter.cacheFills, 0);
        EXPECT_EQ(counter.searches, 2);
        EXPECT_EQ(curve.GetPlaybackCache().start, kInfiniteTangent);
    }
    {
        // A stored mode other than 0, 1, 2 repeats without the cache.
        AnimationCurve curve = ElevenKeys(2, 9);
        CurveSearchCounter counter;
        // 12.5 − 10 = 2.5 gives 6.25, the value repeat gives, so the mode is told apart from
        // repeat by the fill count alone.
        EXPECT_NEAR(curve.Evaluate(12.5f, &counter), 6.25f, 1e-3);
        EXPECT_EQ(counter.cacheFills, 0);
    }
}

TEST(AnimationCurveCache, ChangesInvalidateBothCaches)
{
    AnimationCurve curve = ElevenKeys();
    // Run again before every change, because the change before it emptied both caches. The
    // assertions make sure there is something to empty; a failed one leaves this lambda, not the
    // test.
    auto fill = [&] {
        curve.Evaluate(3.5f);
        curve.EvaluateHoldingEnds(3.5f);
        ASSERT_NE(curve.GetPlaybackCache().start, kInfiniteTangent);
        ASSERT_NE(curve.GetHeldEndsCache().start, kInfiniteTangent);
    };
    auto expectInvalid = [&](const char* what) {
        EXPECT_EQ(curve.GetPlaybackCache().start, kInfiniteTangent) << what;
        EXPECT_EQ(curve.GetHeldEndsCache().start, kInfiniteTangent) << what;
    };
    fill();
    curve.SetPostInfinity(WrapMode::Loop);
    expectInvalid("post-infinity");
    fill();
    curve.AddKey(MakeKey(20, 1));
    expectInvalid("added key");
    fill();
    // The range is half open, so 11 to 12 removes the key just added at time 20 and the curve has
    // its eleven keys again.
    curve.RemoveKeys(11, 12);
    expectInvalid("removed key");
    fill();
    Keyframe k = MakeKey(0, 5);
    // Assign takes a begin and an end pointer, so this replaces the eleven keys with a single one.
    curve.Assign(&k, &k + 1);
    expectInvalid("keys replaced");
}

// --- Vector and rotation curves ---

TEST(AnimationCurveVariants, VectorComponentsStepOnTheirOwn)
{
    // x steps because of the left key's outgoing slope and z because of the right key's incoming
    // one. y has finite slopes on both sides and reaches 0.5 at the middle.
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(0, 0, 0)), b(1.0f, Vector3f(1, 1, 1));
    a.outSlope = Vector3f(kInfiniteTangent, 0, 0);
    b.inSlope = Vector3f(0, 0, kInfiniteTangent);
    AnimationCurveVec3 curve;
    curve.AddKey(a);
    curve.AddKey(b);
    Vector3f v = curve.EvaluateHoldingEnds(0.5f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_NEAR(v.y, 0.5f, 1e-6);
    EXPECT_EQ(v.z, 0.0f);
    // Infinite slopes do not reach past the ends: outside the keys each component takes the end
    // key's value.
    EXPECT_EQ(curve.EvaluateHoldingEnds(3.0f), Vector3f(1, 1, 1));
    EXPECT_EQ(curve.EvaluateHoldingEnds(-3.0f), Vector3f(0, 0, 0));
}

TEST(AnimationCurveVariants, RotationsStepAsAWholeAndAreNotNormalised)
{
    KeyframeTpl<Quaternionf> a(0.0f, Quaternionf(0, 0, 0, 1)), b(1.0f, Quaternionf(1, 1, 1, 0));
    AnimationCurveQuat smooth;
    smooth.AddKey(a);
    smooth.AddKey(b);
    // Each component is blended by itself, halfway between 0 and 1.
    Quaternionf q = smooth.EvaluateHoldingEnds(0.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(q[i], 0.5f, 1e-6) << i;

    // The infinite y slope alone holds x, z and w as well. Stepping per component, as vectors do,
    // would leave x at 0.5 here.
    a.outSlope = Quaternionf(0, kInfiniteTangent, 0, 0);
    AnimationCurveQuat stepped;
    stepped.AddKey(a);
    stepped.AddKey(b);
    EXPECT_EQ(stepped.EvaluateHoldingEnds(0.5f), Quaternionf(0, 0, 0, 1));
}

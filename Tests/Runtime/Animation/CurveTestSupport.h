/*
 * Gives tests the two sides of a comparison. MakeKey and MakeCurve build an AnimationCurve from
 * literal keys, and ReferenceKeys turns the keys of such a curve into double-precision ones that
 * Evaluate and Derivative accept. Both of these need at least two keys with rising times, since
 * they divide by the length of a segment.
 */
#pragma once
#include "Runtime/Animation/AnimationCurve.h"

#include <cmath>
#include <initializer_list>
#include <vector>

// An independent reference for curve values: the cubic Hermite basis in double precision,
// over a plain list of keys, with the segment found by a linear scan.
namespace CurveReference
{
struct Key
{
    double time, value, inSlope, outSlope;
};

// The value inside [keys.front().time, keys.back().time].
inline double Evaluate(const std::vector<Key>& keys, double t)
{
    size_t i = 0;
    // Stops at the last segment at the latest, so a time on the final key still has a key to its
    // right. A time on an inner key belongs to the segment that starts there.
    while (i + 2 < keys.size() && t >= keys[i + 1].time)
        ++i;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    double dx = b.time - a.time;
    double s = (t - a.time) / dx;
    double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dx * a.outSlope + (s3 - s2) * dx * b.inSlope +
           (3 * s2 - 2 * s3) * b.value;
}

inline double Derivative(const std::vector<Key>& keys, double t)
{
    size_t i = 0;
    while (i + 2 < keys.size() && t >= keys[i + 1].time)
        ++i;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    double dx = b.time - a.time;
    double s = (t - a.time) / dx;
    double s2 = s * s;
    // The sum is the slope by s, which runs from 0 to 1; dividing by dx turns it into the slope by
    // time.
    return ((6 * s2 - 6 * s) * a.value + (3 * s2 - 4 * s + 1) * dx * a.outSlope + (3 * s2 - 2 * s) * dx * b.inSlope +
            (6 * s - 6 * s2) * b.value) /
           dx;
}
}

inline Keyframe MakeKey(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

inline AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, SInt32 pre = 2, SInt32 post = 2)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    curve.SetPreInfinityInternal(pre);
    curve.SetPostInfinityInternal(post);
    return curve;
}

inline std::vector<CurveReference::Key> ReferenceKeys(const AnimationCurve& curve)
{
    std::vector<CurveReference::Key> keys;
    for (const Keyframe& k : curve.GetKeys())
        keys.push_back({k.time, k.value, k.inSlope, k.outSlope});
    return keys;
}

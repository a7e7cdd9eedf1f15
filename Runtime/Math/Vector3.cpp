/*
 * Moves, rotates and orthonormalises vectors, with fallbacks for lengths too short to divide by.
 * Slerp and RotateTowards share one scheme: take the angle from the cosine, turn the unit start
 * vector about a perpendicular axis, then scale it to the new length. Both switch to straight-line
 * movement when either vector is tiny or the directions nearly agree.
 */
#include "Runtime/Math/Vector3.h"

#include "Runtime/Math/Matrix3x3.h"

#include <algorithm>
#include <cmath>

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    Vector3f delta = target - current;
    float sqrDistance = SqrMagnitude(delta);
    // Returning the target itself ends the movement exactly, with no rounding drift or overshoot;
    // equal points also leave here.
    if (sqrDistance <= maxDistance * maxDistance)
        return target;
    float distance = std::sqrt(sqrDistance);
    if (distance > kSmallLength)
        return current + delta * (maxDistance / distance);
    return current;
}

Vector3f OrthoNormalVector(const Vector3f& n)
{
    const float kHalfSqrt2 = 0.70710677f;
    // For unit n, this choice keeps the sum under the root at about one half or more, so neither
    // division nears zero.
    if (std::fabs(n.z) > kHalfSqrt2)
    {
        // Perpendicular in the y-z plane.
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

static void NormalizeOrDefault(Vector3f* u)
{
    float length = Magnitude(*u);
    if (length > kSmallLength)
        *u /= length;
    else
        *u = Vector3f::xAxis;
}

void OrthoNormalize(Vector3f* u, Vector3f* v)
{
    NormalizeOrDefault(u);
    *v -= *u * Dot(*u, *v);
    float length = Magnitude(*v);
    if (length < kSmallLength)
        *v = OrthoNormalVector(*u);
    else
        *v /= length;
}

// Order sets priority: u keeps its direction, v gives up its part along u, and w gives up its
// parts along both. A w left with almost nothing becomes their cross product.
void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w)
{
    NormalizeOrDefault(u);
    *v -= *u * Dot(*u, *v);
    float length = Magnitude(*v);
    if (length > kSmallLength)
        *v /= length;
    else
        *v = OrthoNormalVector(*u);

    // Both projections are taken from the incoming w.
    float dotUW = Dot(*u, *w);
    float dotVW = Dot(*v, *w);
    *w -= *u * dotUW + *v * dotVW;
    length = Magnitude(*w);
    if (length > kSmallLength)
        *w /= length;
    else
        *w = Cross(*u, *v);
}

static Vector3f RotateAboutAxis(const Vector3f& v, const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(v);
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float la = Magnitude(a);
    float lb = Magnitude(b);
    if (la < kSmallLength || lb < kSmallLength)
        return Lerp(a, b, t);

    float cosine = Dot(a, b) / (la * lb);
    // Near-parallel vectors have a cross product too short to give a reliable axis. The two cosine
    // limits also keep acos away from inputs that rounding has pushed outside [-1, 1].
    if (cosine > 0.99999f)
        return Lerp(a, b, t);

    Vector3f ua = a / la;
    Vector3f axis;
    float angle;
    if (cosine < -0.99999f)
    {
        // Opposite directions: any perpendicular axis gives a half-circle path.
        axis = OrthoNormalVector(ua);
        angle = t * kPI;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = t * std::acos(cosine);
    }
    return RotateAboutAxis(ua, axis, angle) * (la * (1.0f - t) + lb * t);
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    float la = Magnitude(current);
    float lb = Magnitude(target);
    // Written as a negated test so that a NaN length also takes this branch.
    if (!(la > kSmallLength && lb > kSmallLength))
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f ua = current / la;
    Vector3f ub = target / lb;
    float cosine = Dot(ua, ub);
    if (cosine > 0.99999f)
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (cosine < -0.99999f)
    {
        axis = OrthoNormalVector(ua);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = Normalize(Cross(ua, ub));
        // The smaller angle stops the turn at the target: 0.5 radians apart with 2 allowed turns
        // 0.5.
        angle = std::min(std::acos(cosine), maxRadiansDelta);
    }
    return RotateAboutAxis(ua, axis, angle) * MoveTowards(la, lb, maxMagnitudeDelta);
}

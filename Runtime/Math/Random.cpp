/*
 * Draws pseudo-random numbers from a caller-owned state and shapes them into ranges and sphere
 * points. Every draw goes through RandomNext, which advances that state. Adding or reordering
 * draws changes what a seed produces.
 */
#include "Runtime/Math/Random.h"

#include <cmath>

void XorshiftRandom::SetSeed(XorshiftRandom& generator, uint32_t seed)
{
    generator.x = seed;
    // Adding 1 keeps the state from being all zero, where RandomNext would return zero forever:
    // seed 0 gives y = 1.
    generator.y = 1812433253u * generator.x + 1u;
    generator.z = 1812433253u * generator.y + 1u;
    generator.w = 1812433253u * generator.z + 1u;
}

uint32_t RandomNext(XorshiftRandom& r)
{
    uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return r.w;
}

float RandomUnitFloat(XorshiftRandom& r)
{
    // One unit above 2^-23, so that 0x7FFFFF rounds up to exactly 1.
    constexpr float kScale = 1.1920930e-7f;
    static_assert(kScale > 1.0f / 8388608.0f, "the scale is one unit above 2^-23");
    return float(RandomNext(r) & 0x7FFFFFu) * kScale;
}

float RandomRangeFloat(XorshiftRandom& r, float a, float b)
{
    float u = RandomUnitFloat(r);
    float oneMinus = 1.0f - u;
    float high = oneMinus * b;
    float low = u * a;
    return high + low;
}

int RandomRangeInt(XorshiftRandom& r, int a, int b)
{
    // Unsigned spans can't overflow: a = -2, b = 3 gives span 5 and results -2 to 2.
    if (a < b)
        return int(uint32_t(a) + RandomNext(r) % (uint32_t(b) - uint32_t(a)));
    if (a > b)
        return int(uint32_t(a) - RandomNext(r) % (uint32_t(a) - uint32_t(b)));
    return a;
}

Vector3f RandomPointOnUnitSphere(XorshiftRandom& r)
{
    float z = RandomRangeFloat(r, -1.0f, 1.0f);
    float angle = RandomRangeFloat(r, 0.0f, 6.2831855f);
    float zz = z * z;
    float radius = sqrtf(1.0f - zz);
    return Vector3f(radius * cosf(angle), radius * sinf(angle), z);
}

Vector3f RandomPointInUnitSphere(XorshiftRandom& r)
{
    Vector3f v = RandomPointOnUnitSphere(r);
    // Volume grows with the radius cubed, so the cube root spreads points evenly: 0.125 becomes
    // 0.5.
    float s = powf(RandomUnitFloat(r), 0.33333334f);
    return Vector3f(v.x * s, v.y * s, v.z * s);
}

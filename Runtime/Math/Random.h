#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The four-word state of a xorshift generator. Every draw takes words from it in a fixed
// order, so one seed gives one sequence: the scripts' Random class and each particle
// module keep one of their own.
struct XorshiftRandom
{
    uint32_t x, y, z, w;
    static void SetSeed(XorshiftRandom& generator, uint32_t seed);
};

uint32_t RandomNext(XorshiftRandom& r);
// The low 23 bits of the next word times one unit above 2^-23: [0, 1], both ends included.
float RandomUnitFloat(XorshiftRandom& r);
// t a + (1 - t) b for the unit draw t: b when t is 0.
float RandomRangeFloat(XorshiftRandom& r, float a, float b);
// [a, b) or (b, a]; a when equal, with no draw.
int RandomRangeInt(XorshiftRandom& r, int a, int b);
// z in [-1, 1] and an angle, then the circle of that height.
Vector3f RandomPointOnUnitSphere(XorshiftRandom& r);
// A point on the sphere pulled in by the cube root of one more unit draw.
Vector3f RandomPointInUnitSphere(XorshiftRandom& r);

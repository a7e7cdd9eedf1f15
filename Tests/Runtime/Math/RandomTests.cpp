#include "Runtime/Math/Random.h"

#include <gtest/gtest.h>

#include <cmath>

// Expected words worked out by hand from the seeding and xorshift rules (x = seed, each
// next word 1812433253 times the last plus 1; t = x ^ x << 11, w ^= w >> 19 ^ t ^ t >> 8).
TEST(XorshiftRandomDraws, SeedFiveGivesItsFirstWords)
{
    XorshiftRandom r;
    XorshiftRandom::SetSeed(r, 5);
    const uint32_t expected[4] = {2262068647u, 3082244601u, 2404208486u, 2870473994u};
    for (uint32_t word : expected)
        EXPECT_EQ(RandomNext(r), word);
}

TEST(XorshiftRandomDraws, RangeFloatGivesTheSecondBoundForAZeroDrawAndTheFirstForAFullOne)
{
    XorshiftRandom r = {0, 0, 0, 0};
    EXPECT_EQ(RandomRangeFloat(r, 1.0f, 3.0f), 3.0f);
    // x = y = z = 0: the next word is w ^ w >> 19, whose low 23 bits are all set here.
    r = XorshiftRandom{0, 0, 0, 0x7FFFFFu};
    EXPECT_EQ(RandomNext(r) & 0x7FFFFFu, 0x7FFFFFu ^ (0x7FFFFFu >> 19));
    // 0x7FFFF0 ^ (0x7FFFF0 >> 19) = 0x7FFFFF: t = 1, so the first bound.
    r = XorshiftRandom{0, 0, 0, 0x7FFFF0u};
    EXPECT_EQ(RandomRangeFloat(r, 1.0f, 3.0f), 1.0f);
}

TEST(XorshiftRandomDraws, RangeIntIsTheLowBoundPlusTheWordModuloTheSpan)
{
    XorshiftRandom r;
    XorshiftRandom::SetSeed(r, 2);
    // Seed 2's first words modulo 7: 4, 4, 3, 2, 6.
    for (int expected : {4, 4, 3, 2, 6})
        EXPECT_EQ(RandomRangeInt(r, 10, 17), 10 + expected);
    XorshiftRandom before = r;
    EXPECT_EQ(RandomRangeInt(r, 3, 3), 3);
    EXPECT_EQ(r.w, before.w) << "equal bounds draw nothing";
}

TEST(XorshiftRandomDraws, SpherePointsAreOnAndInsideTheUnitSphere)
{
    XorshiftRandom r;
    XorshiftRandom::SetSeed(r, 3);
    for (int i = 0; i < 1000; ++i)
    {
        Vector3f on = RandomPointOnUnitSphere(r);
        EXPECT_NEAR(std::sqrt(on.x * on.x + on.y * on.y + on.z * on.z), 1.0f, 1e-5f);
        Vector3f in = RandomPointInUnitSphere(r);
        EXPECT_LE(in.x * in.x + in.y * in.y + in.z * in.z, 1.0f + 1e-5f);
    }
    // Three words for a point inside: two for the sphere, one for the radius.
    XorshiftRandom a, b;
    XorshiftRandom::SetSeed(a, 9);
    XorshiftRandom::SetSeed(b, 9);
    RandomPointInUnitSphere(a);
    for (int i = 0; i < 3; ++i)
        RandomNext(b);
    EXPECT_EQ(a.w, b.w);
}

/*
 * Checks PerlinNoise2D against reference values, then properties that need no table: zeros on the
 * integer lattice, mirror symmetry in each axis, output bounds, the repeat period and non-finite
 * input.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PerlinNoise, KnownValues)
{
    // From an independent double-precision implementation of the reference three-dimensional
    // improved noise, taken at z = 0.
    struct Case
    {
        float x, y, expected;
    } cases[] = {
        {0.5f, 0.5f, -0.250000000f},    {0.25f, 0.75f, -0.077636719f},  {1.3f, 2.7f, 0.155536560f},
        {3.14159f, 2.71828f, 0.216495417f}, {10.1f, 0.9f, 0.005940708f}, {255.5f, 255.5f, -0.625000000f},
        {256.25f, 1.5f, 0.508544922f},  {100.75f, 37.125f, 0.187758461f}, {0.1f, 0.0f, 0.091440000f},
        {7.0f, 0.5f, 0.250000000f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PerlinNoise2D(c.x, c.y), c.expected, 2e-6f) << c.x << ", " << c.y;
}

TEST(PerlinNoise, LatticeSymmetryAndRange)
{
    for (int x = -3; x < 300; x += 7)
        for (int y = 0; y < 40; y += 3)
            EXPECT_EQ(PerlinNoise2D((float)x, (float)y), 0.0f);

    // The bounds start reversed so that the first sample replaces both.
    float lo = 1, hi = -1;
    for (int i = 0; i < 2000; ++i)
    {
        float x = i * 0.173f, y = i * 0.0311f + 0.5f;
        float n = PerlinNoise2D(x, y);
        EXPECT_EQ(n, PerlinNoise2D(-x, y));
        EXPECT_EQ(n, PerlinNoise2D(x, -y));
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    // Without these two checks a function that returned a constant 0 would pass the range test.
    EXPECT_LT(lo, -0.4f);
    EXPECT_GT(hi, 0.4f);

    // The lattice repeats every 256 units.
    EXPECT_NEAR(PerlinNoise2D(1.3f, 2.7f), PerlinNoise2D(257.3f, 2.7f), 2e-5f);
    EXPECT_TRUE(std::isnan(PerlinNoise2D(INFINITY, 1.0f)));
    EXPECT_TRUE(std::isnan(PerlinNoise2D(1.0f, NAN)));
    // 3e38 is close to the largest float and far beyond any integer type's range, so finding the
    // lattice cell must not rely on a plain integer cast.
    EXPECT_TRUE(std::isfinite(PerlinNoise2D(3e38f, 1.5f)));
}

/*
 * Supplies the math tests with seeded random inputs and tolerant comparisons. A test creates one
 * generator and draws its values in sequence, so adding or removing a draw changes the later ones.
 * The comparisons return an AssertionResult, which lets EXPECT_TRUE print the differing values
 * instead of a bare false.
 */
#pragma once
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// Deterministic random inputs for the property checks.
class MathRandom
{
public:
    explicit MathRandom(unsigned seed = 12345) : m_Engine(seed) {}

    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_Engine); }
    Vector3f Vector(float extent = 10.0f) { return Vector3f(Range(-extent, extent), Range(-extent, extent), Range(-extent, extent)); }
    // Draws from a cube and keeps points inside the unit ball, about 52% of them, so that
    // directions do not crowd towards the cube's corners. Very short vectors are rejected because
    // dividing by their length would magnify rounding.
    Vector3f UnitVector()
    {
        for (;;)
        {
            Vector3f v = Vector(1.0f);
            float m = Magnitude(v);
            if (m > 0.1f && m <= 1.0f)
                return v / m;
        }
    }
    // The same rejection in four dimensions, where about 31% of draws pass, gives evenly spread
    // unit quaternions.
    Quaternionf Rotation()
    {
        for (;;)
        {
            Quaternionf q(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1));
            float m = Magnitude(q);
            if (m > 0.1f && m <= 1.0f)
                return q / m;
        }
    }
    Matrix4x4f Matrix(float extent = 4.0f)
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = Range(-extent, extent);
        return m;
    }

private:
    std::mt19937 m_Engine;
};

inline ::testing::AssertionResult VectorNear(const Vector3f& a, const Vector3f& b, float eps = 1e-5f)
{
    // A NaN fails these comparisons, so it is reported as a difference.
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

inline ::testing::AssertionResult QuatNear(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
        std::fabs(a.w - b.w) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// q and −q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5f)
{
    if (QuatNear(a, b, eps) || QuatNear(a, -b, eps))
        return ::testing::AssertionSuccess();
    // Reached only when both signs failed, so this returns the failure text for the unflipped
    // pair.
    return QuatNear(a, b, eps);
}

template<class M>
::testing::AssertionResult MatrixNear(const M& a, const M& b, float eps = 1e-5f)
{
    // Counts elements by size, 64 / 4 = 16 or 36 / 4 = 9, so M must hold nothing but its floats;
    // another member would send the loop past the array.
    constexpr int n = sizeof(M) / sizeof(float);
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= eps))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m_Data[i] << " vs " << b.m_Data[i];
    return ::testing::AssertionSuccess();
}

// The rotation of R = Ry(y)·Rx(x)·Rz(z) built from axis-angle matrices.
inline Matrix3x3f EulerMatrix(const Vector3f& e)
{
    // With column vectors the rightmost factor acts first: z, then x, then y. The Euler tests rely
    // on this order.
    Matrix3x3f rx, ry, rz;
    rx.SetAxisAngle(Vector3f::xAxis, e.x);
    ry.SetAxisAngle(Vector3f::yAxis, e.y);
    rz.SetAxisAngle(Vector3f::zAxis, e.z);
    return ry * rx * rz;
}

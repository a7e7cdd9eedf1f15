#include "MathTestHelpers.h"

#include "Runtime/Math/Vector3.h"

TEST(Vector3, LayoutAndConstants)
{
    static_assert(sizeof(Vector3f) == 12 && alignof(Vector3f) == 4);
    Vector3f v(1, 2, 3);
    EXPECT_EQ(&v.y, &v.x + 1);
    EXPECT_EQ(&v.z, &v.x + 2);
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f::zAxis, Vector3f(0, 0, 1));
    EXPECT_TRUE(std::isinf(Vector3f::infinityVec.y) && Vector3f::infinityVec.y > 0);
}

TEST(Vector3, ScalarAndVectorMoveTowards)
{
    EXPECT_FLOAT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(MoveTowards(10.0f, 0.0f, 3.0f), 7.0f);
    EXPECT_FLOAT_EQ(MoveTowards(1.0f, 2.0f, 5.0f), 2.0f);

    // A step longer than the gap lands exactly on the target.
    Vector3f target(0.1f, 0.7f, -0.3f);
    EXPECT_EQ(MoveTowards(Vector3f(0.2f, 0.5f, 0.0f), target, 1.0f), target);
    EXPECT_TRUE(VectorNear(MoveTowards(Vector3f::zero, Vector3f(10, 0, 0), 4.0f), Vector3f(4, 0, 0)));
    // A zero gap with a negative step stays put instead of dividing by zero.
    EXPECT_EQ(MoveTowards(target, target, -1.0f), target);
}

TEST(Vector3, OrthoNormalVector)
{
    EXPECT_TRUE(VectorNear(OrthoNormalVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0)));
    EXPECT_TRUE(VectorNear(OrthoNormalVector(Vector3f(1, 0, 0)), Vector3f(0, 1, 0)));
    MathRandom rnd;
    for (int i = 0; i < 200; ++i)
    {
        Vector3f n = rnd.UnitVector();
        Vector3f p = OrthoNormalVector(n);
        EXPECT_NEAR(Dot(n, p), 0.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-5f);
    }
}

TEST(Vector3, OrthoNormalizeFallbacks)
{
    Vector3f u(0, 0, 0), v(0, 1, 0);
    OrthoNormalize(&u, &v);
    EXPECT_EQ(u, Vector3f(1, 0, 0));
    EXPECT_TRUE(VectorNear(v, Vector3f(0, 1, 0)));

    // v parallel to u falls back to a perpendicular of u.
    u = Vector3f(0, 0, 2);
    v = Vector3f(0, 0, 5);
    OrthoNormalize(&u, &v);
    EXPECT_TRUE(VectorNear(u, Vector3f(0, 0, 1)));
    EXPECT_TRUE(VectorNear(v, Vector3f(0, -1, 0)));

    // w in the u-v plane becomes u × v.
    u = Vector3f(3, 0, 0);
    v = Vector3f(1, 2, 0);
    Vector3f w(5, 5, 0);
    OrthoNormalize(&u, &v, &w);
    EXPECT_TRUE(VectorNear(u, Vector3f(1, 0, 0)));
    EXPECT_TRUE(VectorNear(v, Vector3f(0, 1, 0)));
    EXPECT_TRUE(VectorNear(w, Vector3f(0, 0, 1)));
}

TEST(Vector3, OrthoNormalizeRandomGivesOrthonormalBasis)
{
    MathRandom rnd;
    for (int i = 0; i < 200; ++i)
    {
        Vector3f u = rnd.Vector(), v = rnd.Vector(), w = rnd.Vector();
        Vector3f u0 = u;
        // Nearly dependent draws lose too many bits to the subtractions to say anything.
        Vector3f un = Normalize(u), vp = v - un * Dot(un, v);
        Vector3f wp = w - un * Dot(un, w) - Normalize(vp) * Dot(Normalize(vp), w);
        if (Magnitude(vp) < 0.1f * Magnitude(v) || Magnitude(wp) < 0.1f * Magnitude(w))
            continue;
        OrthoNormalize(&u, &v, &w);
        EXPECT_TRUE(VectorNear(u, Normalize(u0)));
        EXPECT_NEAR(Dot(u, v), 0.0f, 1e-4f);
        EXPECT_NEAR(Dot(u, w), 0.0f, 1e-4f);
        EXPECT_NEAR(Dot(v, w), 0.0f, 1e-4f);
        EXPECT_NEAR(Magnitude(v), 1.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(w), 1.0f, 1e-5f);
    }
}

TEST(Vector3, SlerpInterpolatesAngleAndLength)
{
    Vector3f a(2, 0, 0), b(0, 4, 0);
    Vector3f mid = Slerp(a, b, 0.5f);
    EXPECT_TRUE(VectorNear(mid, Vector3f(1, 1, 0) * (3.0f / std::sqrt(2.0f))));
    EXPECT_TRUE(VectorNear(Slerp(a, b, 0.0f), a));
    EXPECT_TRUE(VectorNear(Slerp(a, b, 1.0f), b));

    // Near-parallel and tiny inputs take the linear path.
    EXPECT_TRUE(VectorNear(Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0)));
    EXPECT_TRUE(VectorNear(Slerp(Vector3f::zero, Vector3f(0, 2, 0), 0.25f), Vector3f(0, 0.5f, 0)));

    // Opposite directions turn about OrthoNormalVector(a), by t·π.
    Vector3f from(1, 0, 0);
    Matrix3x3f quarter;
    quarter.SetAxisAngle(OrthoNormalVector(from), kPI * 0.5f);
    Vector3f half = Slerp(from, Vector3f(-3, 0, 0), 0.5f);
    EXPECT_TRUE(VectorNear(half, quarter.MultiplyVector3(from) * 2.0f));
    EXPECT_NEAR(Dot(half, from), 0.0f, 1e-5f);
}

TEST(Vector3, RotateTowards)
{
    // Opposite vectors turn by exactly the max angle about OrthoNormalVector of the current direction.
    Vector3f current(0, 0, 1), target(0, 0, -1);
    Vector3f r = RotateTowards(current, target, 0.3f, 0.0f);
    Vector3f axis = OrthoNormalVector(current);
    Matrix3x3f m;
    m.SetAxisAngle(axis, 0.3f);
    EXPECT_TRUE(VectorNear(r, m.MultiplyVector3(current)));
    EXPECT_NEAR(std::acos(Dot(r, current)), 0.3f, 1e-5f);

    // The angle step is capped by the remaining angle; the length moves by at most its delta.
    Vector3f a(1, 0, 0), b(0, 3, 0);
    EXPECT_TRUE(VectorNear(RotateTowards(a, b, 10.0f, 10.0f), b));
    Vector3f part = RotateTowards(a, b, kPI / 4, 0.5f);
    EXPECT_TRUE(VectorNear(part, Vector3f(1, 1, 0) * (1.5f / std::sqrt(2.0f))));

    // Parallel inputs move linearly.
    EXPECT_TRUE(VectorNear(RotateTowards(Vector3f(1, 0, 0), Vector3f(5, 0, 0), 1.0f, 1.0f), Vector3f(2, 0, 0)));
}

TEST(Vector3, LerpDoesNotClamp)
{
    EXPECT_TRUE(VectorNear(Lerp(Vector3f(0, 0, 0), Vector3f(2, 4, 6), 1.5f), Vector3f(3, 6, 9)));
    EXPECT_TRUE(VectorNear(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis));
}

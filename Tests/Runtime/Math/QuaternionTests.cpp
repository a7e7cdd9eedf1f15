/*
 * Checks the quaternion functions mostly by comparing independent routes to one rotation: through
 * matrices, Euler angles, rotated vectors or closed formulas. Random draws cover the general case,
 * and fixed inputs cover the branches, such as half turns, opposite vectors, degenerate directions
 * and the switch from linear to spherical interpolation. Because q and −q are the same rotation,
 * some checks compare rotations and others demand a particular sign.
 */
#include "MathTestHelpers.h"

#include "Runtime/Math/Quaternion.h"

TEST(Quaternion, LayoutAndIdentity)
{
    static_assert(sizeof(Quaternionf) == 16 && alignof(Quaternionf) == 4);
    Quaternionf q;
    EXPECT_EQ(q, Quaternionf(0, 0, 0, 1));
    // The components lie in memory as x, y, z, w, with the scalar last.
    EXPECT_EQ(&q.w, &q.x + 3);
}

TEST(Quaternion, ToMatrixMatchesTheStandardFormula)
{
    // A quarter turn about z maps x to y: column 0 of the matrix is (0, 1, 0).
    Quaternionf q = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    EXPECT_TRUE(VectorNear(m.GetColumn(0), Vector3f(0, 1, 0)));
    EXPECT_TRUE(VectorNear(m.GetColumn(1), Vector3f(-1, 0, 0)));

    Matrix4x4f m4;
    QuaternionToMatrix(q, m4);
    EXPECT_TRUE(MatrixNear(Matrix3x3f(m4), m));
    // With column-major storage, 3, 7 and 11 are the bottom row and 12 to 14 the translation, so
    // the 4x4 overload has to write more than the rotation part.
    for (int i : {3, 7, 11, 12, 13, 14})
        EXPECT_EQ(m4[i], 0.0f);
    EXPECT_EQ(m4[15], 1.0f);
}

TEST(Quaternion, MatrixRoundTripAndVectorRotationOnRandomInputs)
{
    MathRandom rnd;
    for (int i = 0; i < 500; ++i)
    {
        Quaternionf q = rnd.Rotation();
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        // q and −q give the same matrix, so the sign is lost on the way and the round trip may
        // return either.
        EXPECT_TRUE(SameRotation(back, q, 2e-5f)) << i;

        Vector3f v = rnd.Vector();
        EXPECT_TRUE(VectorNear(RotateVectorByQuat(q, v), m.MultiplyVector3(v), 1e-4f));

        // The product of quaternions is the product of their matrices.
        Quaternionf p = rnd.Rotation();
        Matrix3x3f mp, mpq;
        QuaternionToMatrix(p, mp);
        // p * q matches mp * m, which acts on a column vector with m first: the right-hand
        // quaternion is the first rotation applied.
        QuaternionToMatrix(p * q, mpq);
        EXPECT_TRUE(MatrixNear(mpq, mp * m, 1e-5f));
    }
}

TEST(Quaternion, MatrixToQuaternionBranches)
{
    // Trace −1: a half turn about each axis takes the diagonal branch of that axis.
    struct Case
    {
        Vector3f axis;
        Quaternionf expected;
    } cases[] = {{Vector3f::xAxis, Quaternionf(1, 0, 0, 0)},
                 {Vector3f::yAxis, Quaternionf(0, 1, 0, 0)},
                 {Vector3f::zAxis, Quaternionf(0, 0, 1, 0)}};
    for (const Case& c : cases)
    {
        // For the x axis the diagonal is (1, −1, −1) and w is 0, so a formula that divides by w
        // cannot work here; the largest diagonal element has to pick the component to start from.
        Matrix3x3f m;
        m.SetAxisAngle(c.axis, kPI);
        Quaternionf q;
        MatrixToQuaternion(m, q);
        EXPECT_TRUE(QuatNear(q, c.expected, 1e-6f));
    }

    Matrix4x4f m4;
    // The non-zero translation shows that only the upper 3x3 part is read. Unit scale keeps that
    // part a pure rotation.
    m4.SetTRS(Vector3f(5, 6, 7), AxisAngleToQuaternion(Vector3f::yAxis, 0.4f), Vector3f::one);
    Quaternionf q4;
    MatrixToQuaternion(m4, q4);
    EXPECT_TRUE(SameRotation(q4, AxisAngleToQuaternion(Vector3f::yAxis, 0.4f)));
}

TEST(Quaternion, EulerConversions)
{
    EXPECT_TRUE(QuatNear(EulerToQuaternion(Vector3f(0, kPI / 2, 0)), Quaternionf(0, std::sin(kPI / 4), 0, std::cos(kPI / 4))));

    // z is applied first, then x, then y.
    MathRandom rnd;
    for (int i = 0; i < 300; ++i)
    {
        // x is the middle rotation and stays short of ±π/2 (about 1.5708), where the y and z turns
        // would share one axis and the angles would no longer be unique.
        Vector3f e(rnd.Range(-1.5f, 1.5f), rnd.Range(-3, 3), rnd.Range(-3, 3));
        Quaternionf q = EulerToQuaternion(e);
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        EXPECT_TRUE(MatrixNear(m, EulerMatrix(e), 1e-5f));

        Vector3f back = QuaternionToEuler(q);
        for (int k = 0; k < 3; ++k)
        {
            // Angles come back wrapped to one turn, with the window shifted down by 0.0001: the
            // upper limit is 2π − 0.0001. An input y of −0.5 returns as about 5.7832.
            EXPECT_GE(back[k], -0.0001f);
            EXPECT_LE(back[k], 6.2830853f);
        }
        // The angles themselves can't be compared with e because of the wrap. Adding 2π to one
        // angle also negates the quaternion, hence the comparison as rotations.
        EXPECT_TRUE(SameRotation(EulerToQuaternion(back), q, 1e-4f)) << i;
    }
}

TEST(Quaternion, FromToAndLookRotation)
{
    MathRandom rnd;
    for (int i = 0; i < 300; ++i)
    {
        Vector3f from = rnd.UnitVector(), to = rnd.UnitVector();
        Quaternionf q = FromToQuaternion(from, to);
        EXPECT_TRUE(VectorNear(q * from, to, 1e-4f));
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
    }
    // Opposite vectors take a half turn.
    EXPECT_TRUE(VectorNear(FromToQuaternion(Vector3f::xAxis, -Vector3f::xAxis) * Vector3f::xAxis, -Vector3f::xAxis));

    // A vector this short gives no reliable direction, so the result is exactly identity. The next
    // check passes lengths 3 and 5, which shows that this variant does not need unit input.
    EXPECT_EQ(FromToQuaternionSafe(Vector3f(1e-6f, 0, 0), Vector3f::yAxis), Quaternionf::identity());
    EXPECT_TRUE(VectorNear(FromToQuaternionSafe(Vector3f(0, 0, 3), Vector3f(0, 5, 0)) * Vector3f::zAxis, Vector3f::yAxis));

    Quaternionf look;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f::yAxis, &look));
    // The look rotation carries local z onto the forward direction and local y onto the up
    // direction.
    EXPECT_TRUE(VectorNear(look * Vector3f::zAxis, Vector3f::xAxis));
    EXPECT_TRUE(VectorNear(look * Vector3f::yAxis, Vector3f::yAxis));

    // Failures leave the output unchanged.
    Quaternionf untouched(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f::yAxis, &untouched));
    // Forward parallel to up leaves no sideways axis to build the basis from, so it fails just as
    // a zero forward does.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 2, 0), Vector3f::yAxis, &untouched));
    EXPECT_EQ(untouched, Quaternionf(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(Quaternion, SlerpAndLerp)
{
    MathRandom rnd;
    // A quaternion slerped with its own negation stays where it is.
    for (int i = 0; i < 20; ++i)
    {
        // The dot product of q and −q is −1, so one end has to be negated before blending; a plain
        // blend would pass through zero at t = 0.5. Even t = 1 must return q, not −q.
        Quaternionf q = rnd.Rotation();
        for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
            EXPECT_TRUE(QuatNear(Slerp(q, -q, t), q));
    }

    // Halfway between identity and a turn of θ is a turn of θ/2.
    Quaternionf a = Quaternionf::identity();
    Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 2.0f);
    EXPECT_TRUE(QuatNear(Slerp(a, b, 0.5f), AxisAngleToQuaternion(Vector3f::yAxis, 1.0f)));
    EXPECT_TRUE(QuatNear(Slerp(a, b, 0.25f), AxisAngleToQuaternion(Vector3f::yAxis, 0.5f)));
    // The shorter arc: b's negation gives the same rotations.
    EXPECT_TRUE(QuatNear(Slerp(a, -b, 0.5f), AxisAngleToQuaternion(Vector3f::yAxis, 1.0f)));

    // At c ≥ 0.95 the path is the normalised linear one; just below it the spherical one.
    auto pairWithDot = [](float c) { return Quaternionf(std::sqrt(1 - c * c), 0, 0, c); };
    // The dot product with identity is just w, so c sets it directly, and the x component makes
    // the length 1.
    Quaternionf lerpEnd = pairWithDot(0.95f);
    // Exact equality requires both functions to do the same arithmetic on this path.
    EXPECT_EQ(Slerp(a, lerpEnd, 0.3f), Lerp(a, lerpEnd, 0.3f));
    Quaternionf slerpEnd = pairWithDot(0.9499f);
    float theta = std::acos(0.9499f);
    // The weights are sin((1 − t)θ) and sin(tθ) over sin θ with t = 0.3. Halfway would not do,
    // since by symmetry both paths meet there.
    Quaternionf spherical = (a * std::sin(0.7f * theta) + slerpEnd * std::sin(0.3f * theta)) / std::sin(theta);
    EXPECT_TRUE(QuatNear(Slerp(a, slerpEnd, 0.3f), spherical, 1e-6f));
    EXPECT_FALSE(QuatNear(Lerp(a, slerpEnd, 0.3f), spherical, 1e-7f));

    Quaternionf l = Lerp(a, -b, 0.5f);
    EXPECT_NEAR(Magnitude(l), 1.0f, 1e-6f);
    // a · b is cos 1, about 0.54, so −b lies on the far side and Lerp must flip it back to b
    // before blending.
    EXPECT_TRUE(QuatNear(l, Normalize(a + (b - a) * 0.5f)));
}

TEST(Quaternion, NormalizeSafe)
{
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 1e-6f, 0)), Quaternionf::identity());
    EXPECT_TRUE(QuatNear(NormalizeSafe(Quaternionf(0, 0, 2, 0)), Quaternionf(0, 0, 1, 0)));
    EXPECT_EQ(Conjugate(Quaternionf(1, 2, 3, 4)), Quaternionf(-1, -2, -3, 4));
}

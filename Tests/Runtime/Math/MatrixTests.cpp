/*
 * Checks the 4x4 and 3x3 matrices against expectations obtained another way: products summed in
 * double, transposes, hand-worked entries and round trips. Storage is column-major while FromRows
 * and the nine-number constructor take rows, so expected indices depend on which one built the
 * matrix. The tests also pin down use in place and the output left after a failure, which differs
 * by function: the full inverse leaves it alone, the affine one zeroes it.
 */
#include "MathTestHelpers.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>

namespace
{
// Value i goes to row i / 4 and column i % 4, so the seventh value (i = 6) lands in row 1, column
// 2. The list must hold 16 values: a longer one would write past the matrix.
Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float f : rowMajor)
    {
        m.Get(i / 4, i % 4) = f;
        ++i;
    }
    return m;
}

// Sums in double and rounds once at the end, so the reference carries much less rounding error
// than the float products it judges.
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += (double)a.Get(r, k) * b.Get(k, c);
            out.Get(r, c) = (float)sum;
        }
    return out;
}
}

TEST(Matrix4x4, ColumnMajorLayout)
{
    // The sizes rule out padding, which the 64-byte memcmp checks below depend on.
    static_assert(sizeof(Matrix4x4f) == 64 && sizeof(Matrix3x3f) == 36);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    // Element (row, column) sits at row + 4 * column: 2 + 4 * 1 = 6.
    EXPECT_EQ(&m.Get(2, 1), &m.m_Data[6]);
    EXPECT_TRUE(VectorNear(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4)));
    EXPECT_TRUE(Matrix4x4f::identity.IsIdentity());

    Matrix3x3f m3(1, 2, 3, 4, 5, 6, 7, 8, 9);  // row order
    EXPECT_EQ(m3.Get(0, 1), 2.0f);
    // Index 1 is row 1 of column 0, which holds the fourth number of the row-order list.
    EXPECT_EQ(m3[1], 4.0f);
    Matrix4x4f embedded(m3);
    EXPECT_EQ(embedded.Get(2, 1), 8.0f);
    EXPECT_EQ(embedded.Get(3, 3), 1.0f);
    EXPECT_EQ(embedded.Get(0, 3), 0.0f);
}

TEST(Matrix4x4, ProductsAgreeWithReferenceIncludingAliasing)
{
    MathRandom rnd;
    for (int i = 0; i < 200; ++i)
    {
        Matrix4x4f a = rnd.Matrix(), b = rnd.Matrix();
        Matrix4x4f expected = ReferenceProduct(a, b);
        Matrix4x4f out;
        MultiplyMatrices4x4(&a, &b, &out);
        EXPECT_TRUE(MatrixNear(out, expected, 1e-4f));

        // The output may be either input. Results must match the separate-output product byte for
        // byte, so an element may not be overwritten while it is still needed.
        Matrix4x4f inA = a, inB = b;
        MultiplyMatrices4x4(&inA, &b, &inA);
        MultiplyMatrices4x4(&a, &inB, &inB);
        EXPECT_EQ(std::memcmp(inA.m_Data, out.m_Data, 64), 0);
        EXPECT_EQ(std::memcmp(inB.m_Data, out.m_Data, 64), 0);

        Matrix4x4f sq = a;
        // All three arguments are the same matrix here, which squares it in place.
        MultiplyMatrices4x4_VFP(sq.m_Data, sq.m_Data, sq.m_Data);
        EXPECT_TRUE(MatrixNear(sq, ReferenceProduct(a, a), 1e-4f));

        // The compound product multiplies on the right: c becomes c * b.
        Matrix4x4f c = a;
        c *= b;
        EXPECT_EQ(std::memcmp(c.m_Data, out.m_Data, 64), 0);
    }
}

TEST(Matrix4x4, ArrayProducts)
{
    MathRandom rnd;
    Matrix4x4f base = rnd.Matrix(), a[5], b[5], out[5], out2[5];
    for (int i = 0; i < 5; ++i)
    {
        a[i] = rnd.Matrix();
        b[i] = rnd.Matrix();
    }
    MultiplyMatrixArray4x4_VFP(a[0].m_Data, b[0].m_Data, out[0].m_Data, 5);
    MultiplyMatrixArrayWithBase4x4(&base, a, b, out2, 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(MatrixNear(out[i], ReferenceProduct(a[i], b[i]), 1e-4f));
        // Entries below 4 can grow to 4 * 4 * 4 = 64 after one product and 1024 after two, so the
        // triple product gets a wider tolerance.
        EXPECT_TRUE(MatrixNear(out2[i], ReferenceProduct(ReferenceProduct(base, a[i]), b[i]), 1e-2f));
    }
    // An empty array writes nothing.
    Matrix4x4f sentinel = base;
    MultiplyMatrixArray4x4_VFP(a[0].m_Data, b[0].m_Data, sentinel.m_Data, 0);
    EXPECT_EQ(std::memcmp(sentinel.m_Data, base.m_Data, 64), 0);
}

TEST(Matrix4x4, FullInverseOfRandomMatrices)
{
    MathRandom rnd;
    int inverted = 0;
    for (int i = 0; i < 1000; ++i)
    {
        Matrix4x4f m = rnd.Matrix();
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4_Full(m.m_Data, inv.m_Data));
        // Skip ill-conditioned draws, where float precision says little about correctness.
        float norm = 0, invNorm = 0;
        for (int k = 0; k < 16; ++k)
        {
            norm = std::max(norm, std::fabs(m[k]));
            invNorm = std::max(invNorm, std::fabs(inv[k]));
        }
        // The product of the largest entries estimates how strongly the inverse magnifies
        // rounding. Above 1000, a float's roughly seven digits no longer support the 1e-4 check.
        if (norm * invNorm > 1e3f)
            continue;
        ++inverted;
        EXPECT_TRUE((inv * m).IsIdentity(1e-4f)) << i;
        EXPECT_TRUE((m * inv).IsIdentity(1e-4f)) << i;

        // Inverting in place must give the same bytes as a separate output.
        Matrix4x4f inPlace = m;
        ASSERT_TRUE(InvertMatrix4x4_Full(inPlace.m_Data, inPlace.m_Data));
        EXPECT_EQ(std::memcmp(inPlace.m_Data, inv.m_Data, 64), 0);
    }
    // Keeps the skip above from quietly emptying the test: more than 800 of the 1000 draws must
    // really be compared.
    EXPECT_GT(inverted, 800);
}

TEST(Matrix4x4, FullInverseSingularAndPivoting)
{
    Matrix4x4f untouched;
    for (int i = 0; i < 16; ++i)
        untouched[i] = 100.0f + i;

    // A zero column fails at its pivot and leaves the output alone; so does a rank-3 matrix
    // that only shows up in the last pivot.
    const Matrix4x4f singular[] = {
        FromRows({1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 1, 1}),
        FromRows({0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 1, 1, 1}),
        FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
        FromRows({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 3}),
    };
    // The matrix of 1 to 16 has only rank 2, since its rows grow by a constant step. In the last
    // matrix the fourth row is the sum of the other three, so its zero pivot appears only after
    // they are eliminated.
    for (const Matrix4x4f& m : singular)
    {
        // The output begins as 100 to 115, so a stray write on the failing path would show up.
        Matrix4x4f out = untouched;
        EXPECT_FALSE(InvertMatrix4x4_Full(m.m_Data, out.m_Data));
        EXPECT_EQ(std::memcmp(out.m_Data, untouched.m_Data, 64), 0);
    }

    // Row permutations need every swap of the pivot passes.
    const Matrix4x4f permutations[] = {
        FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}),
        FromRows({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}),
        FromRows({0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0}),
    };
    for (const Matrix4x4f& p : permutations)
    {
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4_Full(p.m_Data, inv.m_Data));
        Matrix4x4f transposed = p;
        transposed.Transpose();
        // A permutation's inverse is its transpose, and it needs no rounding, so the tolerance is
        // zero.
        EXPECT_TRUE(MatrixNear(inv, transposed, 0.0f));
    }
}

TEST(Matrix4x4, FullInverseWithBlendsGivesTheFourWideFormsBytes)
{
    // The four-wide form is checked against independent expectations above; the form with
    // blends must agree with it bit for bit, verdict included. Entries drawn from 0, 1, -1
    // and 2 make ties between candidate pivots, zero pivots at every column and singular
    // matrices; the others are random.
    const bool blended = SetBlendedMatrixInverse(true);
    // The setter returns the previous setting. The second call therefore tells whether the first
    // one took effect, and a false answer means the blended form is unavailable.
    if (!SetBlendedMatrixInverse(true))
    {
        SetBlendedMatrixInverse(blended);
        GTEST_SKIP() << "the processor has no blends";
    }
    MathRandom rnd;
    int singular = 0;
    for (int i = 0; i < 20000; ++i)
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
        {
            // Each of 0, 1, -1 and 2 takes an eighth of the range, and the upper half gives a
            // random entry between -4 and 4.
            const float r = rnd.Range(0, 8);
            f = r < 1 ? 0.0f : r < 2 ? 1.0f : r < 3 ? -1.0f : r < 4 ? 2.0f : rnd.Range(-4, 4);
        }
        // Both outputs start with the same values, so the byte comparison also holds for singular
        // matrices, whose outputs are left unwritten.
        Matrix4x4f four, wide;
        for (int k = 0; k < 16; ++k)
            four[k] = wide[k] = 100.0f + k;
        SetBlendedMatrixInverse(false);
        const bool fourInverted = InvertMatrix4x4_Full(m.m_Data, four.m_Data);
        SetBlendedMatrixInverse(true);
        const bool wideInverted = InvertMatrix4x4_Full(m.m_Data, wide.m_Data);
        ASSERT_EQ(fourInverted, wideInverted) << i;
        ASSERT_EQ(std::memcmp(four.m_Data, wide.m_Data, 64), 0) << i;
        singular += !fourInverted;
    }
    // The setting outlives this test, so the value found at the start is put back.
    SetBlendedMatrixInverse(blended);
    // Both verdicts occur.
    EXPECT_GT(singular, 20);
    EXPECT_LT(singular, 19000);
}

TEST(Matrix4x4, AffineInverse)
{
    MathRandom rnd;
    for (int i = 0; i < 300; ++i)
    {
        Matrix4x4f m;
        // The scales stay at least 0.2 away from zero to keep the matrix invertible, and the
        // negative y scale adds a mirror.
        m.SetTRS(rnd.Vector(), rnd.Rotation(), Vector3f(rnd.Range(0.2f, 3), rnd.Range(-3, -0.2f), rnd.Range(0.2f, 3)));
        Matrix4x4f inv, full;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, inv));
        ASSERT_TRUE(InvertMatrix4x4_Full(m.m_Data, full.m_Data));
        EXPECT_TRUE(MatrixNear(inv, full, 1e-4f));
        EXPECT_TRUE((inv * m).IsIdentity(1e-4f));
        // The bottom row is compared exactly, since an affine inverse keeps it at 0, 0, 0, 1.
        EXPECT_EQ(inv.Get(3, 0), 0.0f);
        EXPECT_EQ(inv.Get(3, 3), 1.0f);

        Matrix4x4f inPlace = m;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(inPlace, inPlace));
        EXPECT_EQ(std::memcmp(inPlace.m_Data, inv.m_Data, 64), 0);
    }

    // Singular: all 16 outputs become zero.
    Matrix4x4f flat = FromRows({1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 0, 0, 0, 1});
    // Starting from identity makes the zeroing visible, because the ones on the diagonal must be
    // overwritten.
    Matrix4x4f out = Matrix4x4f::identity;
    EXPECT_FALSE(Matrix4x4f::InvertAffine(flat, out));
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0.0f);
}

TEST(Matrix4x4, TRSComposition)
{
    Vector3f p(1, -2, 3), s(2, 3, 0.5f);
    Quaternionf q = EulerToQuaternion(Vector3f(0.3f, -1.2f, 2.0f));
    Matrix4x4f t, r, sc;
    t.SetTranslate(p);
    QuaternionToMatrix(q, r);
    sc.SetScale(s);
    Matrix4x4f trs;
    trs.SetTRS(p, q, s);
    // A point is scaled first, then rotated, then moved.
    EXPECT_TRUE(MatrixNear(trs, t * r * sc));

    Matrix4x4f tr;
    tr.SetTR(p, q);
    EXPECT_TRUE(MatrixNear(tr, t * r));

    Matrix4x4f trInverse;
    trInverse.SetTRInverse(p, q);
    EXPECT_TRUE((trInverse * tr).IsIdentity(1e-5f));

    // Translate and Scale multiply on the right.
    Matrix4x4f m = tr;
    // Multiplying on the right applies the offset before the existing transform, so it runs along
    // the rotated axes rather than the world axes.
    m.Translate(Vector3f(4, 5, 6));
    Matrix4x4f t2;
    t2.SetTranslate(Vector3f(4, 5, 6));
    EXPECT_TRUE(MatrixNear(m, tr * t2));
    m = tr;
    m.Scale(s);
    EXPECT_TRUE(MatrixNear(m, tr * sc));

    // World = parent · local.
    Vector3f point(0.5f, 0.25f, -1.0f);
    EXPECT_TRUE(VectorNear(trs.MultiplyPoint3(point), p + q * Scale(s, point)));

    Matrix4x4f basis;
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    // The three vectors become rows, so row 1 is (4, 5, 6) and its column 2 holds 6.
    EXPECT_EQ(basis.Get(1, 2), 6.0f);
    EXPECT_EQ(basis.Get(2, 0), 7.0f);
    EXPECT_EQ(basis.Get(3, 3), 1.0f);
    EXPECT_EQ(basis.Get(0, 3), 0.0f);
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f ortho;
    // The view looks down negative z, so the near distance 0.5 lies at z = -0.5 and maps to -1.
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 10.5f);
    // The box corners map to the NDC cube.
    EXPECT_TRUE(VectorNear(ortho.MultiplyPoint3(Vector3f(-2, -1, -0.5f)), Vector3f(-1, -1, -1)));
    EXPECT_TRUE(VectorNear(ortho.MultiplyPoint3(Vector3f(6, 3, -10.5f)), Vector3f(1, 1, 1)));
    EXPECT_EQ(ortho.Get(3, 3), 1.0f);
    EXPECT_EQ(ortho.Get(3, 2), 0.0f);

    Matrix4x4f persp;
    // Half of 90 degrees has cotangent 1, and an aspect of 1 leaves x and y with the same scale.
    persp.SetPerspective(90, 1, 1, 100);
    EXPECT_NEAR(persp.Get(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(persp.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_EQ(persp.Get(3, 2), -1.0f);
    EXPECT_EQ(persp.Get(3, 3), 0.0f);
    // Near and far planes land on −1 and +1 after the divide.
    auto ndcZ = [&](float z) {
        // Rows 2 and 3 alone decide depth. For near 1 and far 100 they give clip z = (-101z - 200)
        // / 99 and w = -z, so z = -1 yields -1 / 1 and z = -100 yields 100 / 100.
        float clipZ = persp.Get(2, 2) * z + persp.Get(2, 3);
        float clipW = -z;
        return clipZ / clipW;
    };
    EXPECT_NEAR(ndcZ(-1), -1.0f, 1e-5f);
    EXPECT_NEAR(ndcZ(-100), 1.0f, 1e-5f);

    persp.SetPerspective(60, 2, 0.3f, 1000);
    // Half of the 60-degree vertical angle is pi / 6, so the cotangent is about 1.732; the aspect
    // of 2 halves it for x.
    float cot = 1.0f / std::tan(kPI / 6);
    EXPECT_NEAR(persp.Get(0, 0), cot / 2, 1e-5f);
    EXPECT_NEAR(persp.Get(1, 1), cot, 1e-5f);
    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(cot, 0.3f, 1000);
    // This form takes no aspect, so x keeps the whole cotangent, while the depth term must equal
    // that of the angle form exactly.
    EXPECT_NEAR(cotan.Get(0, 0), cot, 1e-5f);
    EXPECT_EQ(cotan.Get(2, 3), persp.Get(2, 3));
}

TEST(Matrix4x4, BatchTransformsAndComparisons)
{
    MathRandom rnd;
    Matrix4x4f m = rnd.Matrix();
    Vector3f in[7], points[7], dirs[7];
    for (Vector3f& v : in)
        v = rnd.Vector();
    // Points receive the translation column; directions use only the 3x3 part.
    TransformPoints3x4(m, in, points, 7);
    TransformDirections3x3(m, in, dirs, 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_TRUE(VectorNear(points[i], m.MultiplyPoint3(in[i]), 1e-4f));
        EXPECT_TRUE(VectorNear(dirs[i], m.MultiplyVector3(in[i]), 1e-4f));
    }

    Matrix4x4f n = Matrix4x4f::identity;
    // Element 5 is on the diagonal. Floats just above 1 are about 1.19e-7 apart, so each addition
    // rounds to 42 steps. The first leaves an error near 5.007e-6, the second near 1.0014e-5, just
    // beyond the 1e-5 tolerance.
    n[5] += 0.5e-5f;
    EXPECT_TRUE(n.IsIdentity(1e-5f));
    n[5] += 0.5e-5f;
    EXPECT_FALSE(n.IsIdentity(1e-5f));
    EXPECT_TRUE(CompareApproximately(n, Matrix4x4f::identity, 2e-5f));
    EXPECT_FALSE(CompareApproximately(n, Matrix4x4f::identity, 1e-6f));
}

TEST(Matrix3x3, InverseAndNormalMatrix)
{
    MathRandom rnd;
    for (int i = 0; i < 200; ++i)
    {
        Matrix4x4f trs;
        trs.SetTRS(Vector3f::zero, rnd.Rotation(), Vector3f(rnd.Range(0.3f, 3), rnd.Range(0.3f, 3), rnd.Range(0.3f, 3)));
        Matrix3x3f m(trs);
        Matrix3x3f inv = m;
        ASSERT_TRUE(inv.Invert());
        Matrix3x3f product = inv * m;
        EXPECT_TRUE(MatrixNear(product, Matrix3x3f::identity, 1e-4f));

        Matrix3x3f normal = m;
        // Must equal the separately inverted and transposed matrix. The uneven scales matter: for
        // a pure rotation the result would simply be the input again.
        ASSERT_TRUE(normal.InvertTranspose());
        Matrix3x3f invT = inv;
        invT.Transpose();
        EXPECT_TRUE(MatrixNear(normal, invT, 1e-6f));
    }
    // The second row is twice the first, so the determinant is 0, and the failed inversion in
    // place must keep the original entries.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    Matrix3x3f copy = singular;
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(MatrixNear(singular, copy, 0.0f));
}

TEST(Matrix3x3, AxisAngleAndBasis)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f::zAxis, kPI / 2);
    EXPECT_TRUE(VectorNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis));
    // A third of a turn about the diagonal cycles the axes, taking x to y, y to z and z to x.
    m.SetAxisAngle(Normalize(Vector3f(1, 1, 1)), 2 * kPI / 3);
    EXPECT_TRUE(VectorNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis));

    Matrix3x3f b;
    b.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(b.Get(0, 2), 3.0f);
    EXPECT_EQ(b.Get(2, 0), 7.0f);
    // Unlike SetBasisTransposed, this constructor takes columns, so element (2, 0) is 3 here and 7
    // above.
    Matrix3x3f cols(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(cols.Get(2, 0), 3.0f);
    EXPECT_TRUE(VectorNear(b.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(1, 4, 7)));
}

TEST(Matrix3x3, FromToRotation)
{
    // Opposite x vectors take the side axis a = x × y = z; the result is the half turn about
    // c = a × x = y.
    Matrix3x3f m;
    FromToRotationToMatrix3x3(Vector3f::xAxis, -Vector3f::xAxis, m);
    Matrix3x3f halfTurnY(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    EXPECT_TRUE(MatrixNear(m, halfTurnY, 1e-6f));

    FromToRotationToMatrix3x3(Vector3f::yAxis, -Vector3f::yAxis, m);
    EXPECT_TRUE(VectorNear(m.MultiplyVector3(Vector3f::yAxis), -Vector3f::yAxis));
    // A rotation's trace is 1 + 2cos(angle), which is -1 only at 180 degrees; this checks the turn
    // without fixing the axis chosen.
    EXPECT_NEAR(m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2), -1.0f, 1e-6f);  // a half turn

    FromToRotationToMatrix3x3(Vector3f::zAxis, Vector3f::zAxis, m);
    EXPECT_TRUE(MatrixNear(m, Matrix3x3f::identity, 0.0f));

    MathRandom rnd;
    for (int i = 0; i < 200; ++i)
    {
        Vector3f f = rnd.UnitVector(), g = rnd.UnitVector();
        FromToRotationToMatrix3x3(f, g, m);
        EXPECT_TRUE(VectorNear(m.MultiplyVector3(f), g, 1e-4f));
        Matrix3x3f mt = m;
        mt.Transpose();
        // A transpose that undoes the matrix shows that its columns are perpendicular and of unit
        // length.
        EXPECT_TRUE(MatrixNear(mt * m, Matrix3x3f::identity, 1e-4f));
    }
}

TEST(Matrix3x3, LookRotation)
{
    Matrix3x3f m = Matrix3x3f::identity;
    // The forward vector has length 3 and must come out normalized in column 2. Column 0 is up x
    // forward: (0, 1, 0) x (0, 0, -1) = (-1, 0, 0).
    ASSERT_TRUE(LookRotationToMatrix3x3(Vector3f(0, 0, -3), Vector3f::yAxis, &m));
    EXPECT_TRUE(VectorNear(m.GetColumn(2), Vector3f(0, 0, -1)));
    EXPECT_TRUE(VectorNear(m.GetColumn(1), Vector3f(0, 1, 0)));
    EXPECT_TRUE(VectorNear(m.GetColumn(0), Vector3f(-1, 0, 0)));

    Matrix3x3f untouched(1, 2, 3, 4, 5, 6, 7, 8, 9), out = untouched;
    // Two inputs have no answer: a forward vector too short to normalize, and an up vector
    // parallel to forward, which leaves no side axis. Both return false without writing the
    // output.
    EXPECT_FALSE(LookRotationToMatrix3x3(Vector3f(0, 1e-6f, 0), Vector3f::yAxis, &out));
    EXPECT_FALSE(LookRotationToMatrix3x3(Vector3f(0, 4, 0), Vector3f(0, -1, 0), &out));
    EXPECT_TRUE(MatrixNear(out, untouched, 0.0f));
}

TEST(Matrix3x3, MatrixToEuler)
{
    MathRandom rnd;
    for (int i = 0; i < 300; ++i)
    {
        // x stays within 1.5, short of pi / 2 (about 1.571), so the angles are unique and the
        // conversion returns true.
        Vector3f e(rnd.Range(-1.5f, 1.5f), rnd.Range(-3, 3), rnd.Range(-3, 3));
        Vector3f back;
        EXPECT_TRUE(MatrixToEuler(EulerMatrix(e), back));
        // Matrices are compared rather than angles because angles come back wrapped; a y of -3 may
        // return as about 3.283.
        EXPECT_TRUE(MatrixNear(EulerMatrix(back), EulerMatrix(e), 1e-4f)) << i;
    }

    // −90° about x: m12 = 1, not unique, x brought into range as 3π/2, z = 0.
    Vector3f e;
    Matrix3x3f down;
    down.SetAxisAngle(Vector3f::xAxis, -kPI / 2);
    EXPECT_FALSE(MatrixToEuler(down, e));
    EXPECT_NEAR(e.x, 3 * kPI / 2, 1e-5f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_TRUE(MatrixNear(EulerMatrix(e), down, 1e-5f));

    // +90° combined with a turn about y: the pole branch keeps the whole rotation.
    Matrix3x3f up = EulerMatrix(Vector3f(kPI / 2, 0.7f, 0.0f));
    // At this pole the y and z turns share one axis and cannot be told apart, so false marks the
    // angles as one choice among many that rebuild the matrix.
    EXPECT_FALSE(MatrixToEuler(up, e));
    EXPECT_NEAR(e.x, kPI / 2, 1e-5f);
    EXPECT_TRUE(MatrixNear(EulerMatrix(e), up, 1e-5f));

    // Angles just below zero are wrapped once, into [0, 2π).
    EXPECT_TRUE(MatrixToEuler(EulerMatrix(Vector3f(-0.2f, 0, 0)), e));
    EXPECT_NEAR(e.x, 2 * kPI - 0.2f, 1e-5f);
    EXPECT_TRUE(MatrixToEuler(EulerMatrix(Vector3f(-0.00005f, 0, 0)), e));
    // An angle this close to zero is left slightly negative instead of jumping to nearly 2 pi,
    // whereas -0.2 above became about 6.083.
    EXPECT_NEAR(e.x, -0.00005f, 1e-6f);
}

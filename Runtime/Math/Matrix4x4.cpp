#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) = (r < 3 && c < 3) ? m.Get(r, c) : (r == c ? 1.0f : 0.0f);
}

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& v)
{
    SetIdentity();
    SetPosition(v);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    SetZero();
    Get(0, 0) = v.x;
    Get(1, 1) = v.y;
    Get(2, 2) = v.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(rotation, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    QuaternionToMatrix(rotation, *this);
    for (int r = 0; r < 3; ++r)
    {
        m_Data[r] *= scale.x;
        m_Data[4 + r] *= scale.y;
        m_Data[8 + r] *= scale.z;
    }
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix(Conjugate(rotation), *this);
    SetPosition(-MultiplyVector3(position));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    for (int col = 0; col < 3; ++col)
    {
        Get(0, col) = a[col];
        Get(1, col) = b[col];
        Get(2, col) = c[col];
        Get(3, col) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    float width = right - left;
    float height = top - bottom;
    float depth = zFar - zNear;
    Get(0, 0) = 2.0f / width;
    Get(0, 3) = -(right + left) / width;
    Get(1, 1) = 2.0f / height;
    Get(1, 3) = -(top + bottom) / height;
    Get(2, 2) = -2.0f / depth;
    Get(2, 3) = -(zFar + zNear) / depth;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    float half = fovy * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(half) / std::sin(half);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotanHalfFov, float zNear, float zFar)
{
    SetZero();
    float deltaZ = zNear - zFar;
    Get(0, 0) = cotanHalfFov;
    Get(1, 1) = cotanHalfFov;
    Get(2, 2) = (zFar + zNear) / deltaZ;
    Get(2, 3) = 2.0f * zFar * zNear / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
        m_Data[12 + r] += m_Data[r] * v.x + m_Data[4 + r] * v.y + m_Data[8 + r] * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
    {
        m_Data[r] *= v.x;
        m_Data[4 + r] *= v.y;
        m_Data[8 + r] *= v.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& b)
{
    MultiplyMatrices4x4(this, &b, this);
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(m_Data[i] - identity.m_Data[i]) < epsilon))
            return false;
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < epsilon))
            return false;
    return true;
}

#if defined(__SSE2__)
namespace
{
template<int i> inline __m128 Lane(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i)); }

// One row of the Gauss-Jordan tableau: the matrix half and the identity half.
struct Row
{
    __m128 m, e;
};

inline __m128 Abs(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))); }

// Swaps a and b where mask (one lane broadcast) is set, without branching.
inline void SwapWhere(__m128 mask, Row& a, Row& b)
{
    __m128 dm = _mm_and_ps(_mm_xor_ps(a.m, b.m), mask);
    __m128 de = _mm_and_ps(_mm_xor_ps(a.e, b.e), mask);
    a.m = _mm_xor_ps(a.m, dm);
    b.m = _mm_xor_ps(b.m, dm);
    a.e = _mm_xor_ps(a.e, de);
    b.e = _mm_xor_ps(b.e, de);
}

// The pivot pass over rows first..3 of column c: swap rows 3 and 2 when |row 3| > |row 2|,
// then 2 and 1, then 1 and 0, as a bubble pass. The value that reaches row k is the largest of
// rows k..3 whatever the swaps before it did, so every comparison is known up front and the
// passes do not wait on each other.
template<int c> inline void PivotPass3(Row& r0, Row& r1, Row& r2, Row& r3)
{
    __m128 a0 = Abs(r0.m), a1 = Abs(r1.m), a2 = Abs(r2.m), a3 = Abs(r3.m);
    __m128 max23 = _mm_max_ps(a2, a3);
    __m128 swap32 = Lane<c>(_mm_cmpgt_ps(a3, a2));
    __m128 swap21 = Lane<c>(_mm_cmpgt_ps(max23, a1));
    __m128 swap10 = Lane<c>(_mm_cmpgt_ps(_mm_max_ps(a1, max23), a0));
    SwapWhere(swap32, r3, r2);
    SwapWhere(swap21, r2, r1);
    SwapWhere(swap10, r1, r0);
}
template<int c> inline void PivotPass2(Row& r1, Row& r2, Row& r3)
{
    __m128 a1 = Abs(r1.m), a2 = Abs(r2.m), a3 = Abs(r3.m);
    __m128 swap32 = Lane<c>(_mm_cmpgt_ps(a3, a2));
    __m128 swap21 = Lane<c>(_mm_cmpgt_ps(_mm_max_ps(a2, a3), a1));
    SwapWhere(swap32, r3, r2);
    SwapWhere(swap21, r2, r1);
}
template<int c> inline void PivotPass1(Row& r2, Row& r3)
{
    SwapWhere(Lane<c>(_mm_cmpgt_ps(Abs(r3.m), Abs(r2.m))), r3, r2);
}

// row -= (row[c] / pivot[c]) · pivotRow, with the pivot's reciprocal given: one division per
// column instead of one per row keeps the divider, the scarcest unit here, free.
template<int c> inline void Eliminate(const Row& pivot, __m128 invPivot, Row& row)
{
    __m128 factor = _mm_mul_ps(Lane<c>(row.m), invPivot);
    row.m = _mm_sub_ps(row.m, _mm_mul_ps(factor, pivot.m));
    row.e = _mm_sub_ps(row.e, _mm_mul_ps(factor, pivot.e));
}

// Back-substitution on the identity half, reusing the pivots' reciprocals, and the store
// unless a pivot was 0. Inlined into both forms of the inverse.
__attribute__((always_inline)) inline bool BackSubstitute(const Row& r0, const Row& r1, const Row& r2, const Row& r3,
                                                          __m128 inv0, __m128 inv1, __m128 inv2, __m128 p3,
                                                          __m128 zeroPivot, float* out)
{
    __m128 e3 = _mm_div_ps(r3.e, p3);
    __m128 e2 = _mm_mul_ps(_mm_sub_ps(r2.e, _mm_mul_ps(e3, Lane<3>(r2.m))), inv2);
    __m128 e1 = _mm_sub_ps(r1.e, _mm_mul_ps(e3, Lane<3>(r1.m)));
    __m128 e0 = _mm_sub_ps(r0.e, _mm_mul_ps(e3, Lane<3>(r0.m)));
    e1 = _mm_mul_ps(_mm_sub_ps(e1, _mm_mul_ps(e2, Lane<2>(r1.m))), inv1);
    e0 = _mm_sub_ps(e0, _mm_mul_ps(e2, Lane<2>(r0.m)));
    e0 = _mm_mul_ps(_mm_sub_ps(e0, _mm_mul_ps(e1, Lane<1>(r0.m))), inv0);

    if (_mm_movemask_ps(zeroPivot) != 0)
        return false;

    // e0..e3 are the inverse's rows; store it column by column.
    _MM_TRANSPOSE4_PS(e0, e1, e2, e3);
    _mm_storeu_ps(out, e0);
    _mm_storeu_ps(out + 4, e1);
    _mm_storeu_ps(out + 8, e2);
    _mm_storeu_ps(out + 12, e3);
    return true;
}

bool InvertFullFourWide(const float* in, float* out)
{
    // Columns in, rows out of the transpose.
    __m128 m0 = _mm_loadu_ps(in), m1 = _mm_loadu_ps(in + 4), m2 = _mm_loadu_ps(in + 8), m3 = _mm_loadu_ps(in + 12);
    _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
    Row r0{m0, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f)};
    Row r1{m1, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f)};
    Row r2{m2, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)};
    Row r3{m3, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)};

    // Partial pivoting: each column's pass bubbles its largest remaining value to the pivot row.
    // A zero pivot is noted and the arithmetic goes on (into infinities, harmlessly); the
    // verdict comes before anything is stored, so a singular input leaves out untouched.
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    PivotPass3<0>(r0, r1, r2, r3);
    const __m128 p0 = Lane<0>(r0.m);
    __m128 zeroPivot = _mm_cmpeq_ps(p0, zero);
    const __m128 inv0 = _mm_div_ps(one, p0);
    Eliminate<0>(r0, inv0, r1);
    Eliminate<0>(r0, inv0, r2);
    Eliminate<0>(r0, inv0, r3);

    PivotPass2<1>(r1, r2, r3);
    const __m128 p1 = Lane<1>(r1.m);
    zeroPivot = _mm_or_ps(zeroPivot, _mm_cmpeq_ps(p1, zero));
    const __m128 inv1 = _mm_div_ps(one, p1);
    Eliminate<1>(r1, inv1, r2);
    Eliminate<1>(r1, inv1, r3);

    PivotPass1<2>(r2, r3);
    const __m128 p2 = Lane<2>(r2.m);
    zeroPivot = _mm_or_ps(zeroPivot, _mm_cmpeq_ps(p2, zero));
    const __m128 inv2 = _mm_div_ps(one, p2);
    Eliminate<2>(r2, inv2, r3);
    const __m128 p3 = Lane<3>(r3.m);
    zeroPivot = _mm_or_ps(zeroPivot, _mm_cmpeq_ps(p3, zero));

    return BackSubstitute(r0, r1, r2, r3, inv0, inv1, inv2, p3, zeroPivot, out);
}

#if defined(__x86_64__)
#define TOLVU_AVX2 __attribute__((target("avx2")))

// Where the processor has them, blends choose each row at once and the pivots' reciprocals
// are divided before the pivot is known, off the chain of dependent steps.
TOLVU_AVX2 inline __m128 Pick(__m128 mask, __m128 whenSet, __m128 whenClear)
{
    // Written out: the compiler rebuilds the intrinsic's mask with an integer compare.
    __m128 picked;
    asm("vblendvps %3, %2, %1, %0" : "=x"(picked) : "x"(whenClear), "x"(whenSet), "x"(mask));
    return picked;
}
template<int i> TOLVU_AVX2 inline __m128 Lane3(__m128 v) { return _mm_permute_ps(v, _MM_SHUFFLE(i, i, i, i)); }

// A row of the tableau in one 256-bit register: the matrix half in the low lanes, the identity
// half in the high ones, so a pick or an elimination step is one instruction per row, not two.
TOLVU_AVX2 inline __m128 Low(__m256 row) { return _mm256_castps256_ps128(row); }
TOLVU_AVX2 inline __m128 High(__m256 row) { return _mm256_extractf128_ps(row, 1); }
TOLVU_AVX2 inline __m256 Both(__m128 v) { return _mm256_insertf128_ps(_mm256_castps128_ps256(v), v, 1); }
TOLVU_AVX2 inline __m256 Joined(__m128 low, __m128 high) { return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1); }
TOLVU_AVX2 inline __m256 Pick(__m256 mask, __m256 whenSet, __m256 whenClear)
{
    __m256 picked;
    asm("vblendvps %3, %2, %1, %0" : "=x"(picked) : "x"(whenClear), "x"(whenSet), "x"(mask));
    return picked;
}
// Eliminate's steps on the whole row at once.
template<int c> TOLVU_AVX2 inline void EliminateRow(__m256 pivot, __m128 invPivot, __m256& row)
{
    const __m256 factor = Both(_mm_mul_ps(Lane3<c>(Low(row)), invPivot));
    row = _mm256_sub_ps(row, _mm256_mul_ps(factor, pivot));
}

// The four-wide steps in the same order on the same values (no fused multiply-add), so both
// forms give the same bytes. Each pivot pass's bubble swaps become the rows they end as:
// the comparisons are those of PivotPass3, and the reciprocal of the row that ends on top
// is picked by the same masks from the reciprocals of all the candidates.
TOLVU_AVX2 bool InvertFullWithBlends(const float* in, float* out)
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    __m128 m0 = _mm_loadu_ps(in), m1 = _mm_loadu_ps(in + 4), m2 = _mm_loadu_ps(in + 8), m3 = _mm_loadu_ps(in + 12);
    // Column 0 as loaded holds every row's candidate pivot.
    const __m128 inverses0 = _mm_div_ps(one, m0);
    _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
    __m256 r0 = Joined(m0, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f));
    __m256 r1 = Joined(m1, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
    __m256 r2 = Joined(m2, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
    __m256 r3 = Joined(m3, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));

    __m128 inv0;
    {
        const __m128 a0 = _mm_and_ps(m0, absMask), a1 = _mm_and_ps(m1, absMask);
        const __m128 a2 = _mm_and_ps(m2, absMask), a3 = _mm_and_ps(m3, absMask);
        const __m128 max23 = _mm_max_ps(a2, a3);
        const __m128 swap32 = Lane3<0>(_mm_cmpgt_ps(a3, a2));
        const __m128 swap21 = Lane3<0>(_mm_cmpgt_ps(max23, a1));
        const __m128 swap10 = Lane3<0>(_mm_cmpgt_ps(_mm_max_ps(a1, max23), a0));
        const __m256 rows32 = Both(swap32), rows21 = Both(swap21), rows10 = Both(swap10);
        const __m256 p2 = Pick(rows32, r3, r2), p3 = Pick(rows32, r2, r3);
        const __m256 q1 = Pick(rows21, p2, r1), q2 = Pick(rows21, r1, p2);
        const __m128 i2 = Pick(swap32, Lane3<3>(inverses0), Lane3<2>(inverses0));
        const __m128 i1 = Pick(swap21, i2, Lane3<1>(inverses0));
        inv0 = Pick(swap10, i1, Lane3<0>(inverses0));
        r1 = Pick(rows10, r0, q1);
        r0 = Pick(rows10, q1, r0);
        r2 = q2;
        r3 = p3;
    }
    __m128 zeroPivot = _mm_cmpeq_ps(Lane3<0>(Low(r0)), zero);
    EliminateRow<0>(r0, inv0, r1);
    EliminateRow<0>(r0, inv0, r2);
    EliminateRow<0>(r0, inv0, r3);

    __m128 inv1;
    {
        const __m128 x1 = Low(r1), x2 = Low(r2), x3 = Low(r3);
        // Lanes 0, 1, 2: column 1 of rows 1, 2 and 3.
        const __m128 inverses = _mm_div_ps(one, _mm_shuffle_ps(_mm_unpacklo_ps(x1, x2), x3, _MM_SHUFFLE(1, 1, 3, 2)));
        const __m128 a1 = _mm_and_ps(x1, absMask), a2 = _mm_and_ps(x2, absMask), a3 = _mm_and_ps(x3, absMask);
        const __m128 swap32 = Lane3<1>(_mm_cmpgt_ps(a3, a2));
        const __m128 swap21 = Lane3<1>(_mm_cmpgt_ps(_mm_max_ps(a2, a3), a1));
        const __m256 rows32 = Both(swap32), rows21 = Both(swap21);
        const __m256 p2 = Pick(rows32, r3, r2), p3 = Pick(rows32, r2, r3);
        inv1 = Pick(swap21, Pick(swap32, Lane3<2>(inverses), Lane3<1>(inverses)), Lane3<0>(inverses));
        r2 = Pick(rows21, r1, p2);
        r1 = Pick(rows21, p2, r1);
        r3 = p3;
    }
    zeroPivot = _mm_or_ps(zeroPivot, _mm_cmpeq_ps(Lane3<1>(Low(r1)), zero));
    EliminateRow<1>(r1, inv1, r2);
    EliminateRow<1>(r1, inv1, r3);

    __m128 inv2;
    {
        const __m128 x2 = Low(r2), x3 = Low(r3);
        // Lanes 0, 1: column 2 of rows 2 and 3.
        const __m128 inverses = _mm_div_ps(one, _mm_unpackhi_ps(x2, x3));
        const __m128 swap32 = Lane3<2>(_mm_cmpgt_ps(_mm_and_ps(x3, absMask), _mm_and_ps(x2, absMask)));
        inv2 = Pick(swap32, Lane3<1>(inverses), Lane3<0>(inverses));
        const __m256 rows32 = Both(swap32);
        const __m256 p2 = Pick(rows32, r3, r2);
        r3 = Pick(rows32, r2, r3);
        r2 = p2;
    }
    zeroPivot = _mm_or_ps(zeroPivot, _mm_cmpeq_ps(Lane3<2>(Low(r2)), zero));
    EliminateRow<2>(r2, inv2, r3);
    const __m128 p3 = Lane3<3>(Low(r3));
    zeroPivot = _mm_or_ps(zeroPivot, _mm_cmpeq_ps(p3, zero));

    return BackSubstitute(Row{Low(r0), High(r0)}, Row{Low(r1), High(r1)}, Row{Low(r2), High(r2)},
                          Row{Low(r3), High(r3)}, inv0, inv1, inv2, p3, zeroPivot, out);
}
#undef TOLVU_AVX2

bool gInverseWithBlends = __builtin_cpu_supports("avx2");
#endif
}

bool InvertMatrix4x4_Full(const float* in, float* out)
{
#if defined(__x86_64__)
    if (gInverseWithBlends)
        return InvertFullWithBlends(in, out);
#endif
    return InvertFullFourWide(in, out);
}

bool SetBlendedMatrixInverse(bool enabled)
{
#if defined(__x86_64__)
    const bool was = gInverseWithBlends;
    gInverseWithBlends = enabled && __builtin_cpu_supports("avx2");
    return was;
#else
    (void)enabled;
    return false;
#endif
}
#else
bool InvertMatrix4x4_Full(const float* in, float* out)
{
    float rows[4][8];
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        r[i] = rows[i];
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = in[c * 4 + i];
            rows[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
    }
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 3; i > c; --i)
            if (std::fabs(r[i][c]) > std::fabs(r[i - 1][c]))
                std::swap(r[i], r[i - 1]);
        if (r[c][c] == 0.0f)
            return false;
        for (int i = c + 1; i < 4; ++i)
        {
            float factor = r[i][c] / r[c][c];
            for (int k = c + 1; k < 4; ++k)
                r[i][k] -= factor * r[c][k];
            for (int k = 4; k < 8; ++k)
                if (r[c][k] != 0.0f)
                    r[i][k] -= factor * r[c][k];
        }
    }
    if (r[3][3] == 0.0f)
        return false;
    for (int i = 3; i >= 0; --i)
    {
        for (int j = i + 1; j < 4; ++j)
            for (int k = 4; k < 8; ++k)
                r[i][k] -= r[j][k] * r[i][j];
        for (int k = 4; k < 8; ++k)
            r[i][k] /= r[i][i];
    }
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + i] = r[i][4 + c];
    return true;
}

bool SetBlendedMatrixInverse(bool)
{
    return false;
}
#endif

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    int count)
{
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f tmp;
        MultiplyMatrices4x4_VFP(base->m_Data, a[i].m_Data, tmp.m_Data);
        MultiplyMatrices4x4_VFP(tmp.m_Data, b[i].m_Data, out[i].m_Data);
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    if (count > 0)
        s_TransformVertices_Strided_XYZ_0_VFP(in, in + count, nullptr, m.m_Data, out, sizeof(Vector3f));
}

void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    // The point routine with the translation column cleared.
    if (count <= 0)
        return;
    Matrix4x4f rotation = m;
    rotation.m_Data[12] = rotation.m_Data[13] = rotation.m_Data[14] = rotation.m_Data[15] = 0.0f;
    s_TransformVertices_Strided_XYZ_0_VFP(in, in + count, nullptr, rotation.m_Data, out, sizeof(Vector3f));
}

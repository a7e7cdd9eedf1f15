#pragma once

// Inline forms of the hottest matrix routines, so that callers in other units get them
// without a call. The 4x4 product, shared by MultiplyMatrices4x4 (inlined at its call
// sites) and MultiplyMatrices4x4_VFP: out column j = a0·b(0,j) + a1·b(1,j) + a2·b(2,j) +
// a3·b(3,j), summed in that order. All of a and b are read before out is written, so out may
// alias either.

#if defined(__SSE2__)
#include <emmintrin.h>

inline void MultiplyMatrices4x4Inline(const float* a, const float* b, float* out)
{
    const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8), a3 = _mm_loadu_ps(a + 12);
    __m128 r[4];
    for (int j = 0; j < 4; ++j)
    {
        const __m128 bj = _mm_loadu_ps(b + 4 * j);
        r[j] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_shuffle_ps(bj, bj, 0x00)),
                                                _mm_mul_ps(a1, _mm_shuffle_ps(bj, bj, 0x55))),
                                     _mm_mul_ps(a2, _mm_shuffle_ps(bj, bj, 0xAA))),
                          _mm_mul_ps(a3, _mm_shuffle_ps(bj, bj, 0xFF)));
    }
    _mm_storeu_ps(out, r[0]);
    _mm_storeu_ps(out + 4, r[1]);
    _mm_storeu_ps(out + 8, r[2]);
    _mm_storeu_ps(out + 12, r[3]);
}
// Inverse of a matrix whose last row is (0, 0, 0, 1): all zeros and false when singular.
template<int a, int b, int c, int d> inline __m128 Matrix4x4SimdShuffle(__m128 x) { return _mm_shuffle_ps(x, x, _MM_SHUFFLE(d, c, b, a)); }
// Sum of lanes 0-2, left to right.
inline float Matrix4x4SimdSum3(__m128 v)
{
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(v, Matrix4x4SimdShuffle<1, 1, 1, 1>(v)), Matrix4x4SimdShuffle<2, 2, 2, 2>(v)));
}

inline bool InvertAffineInline(const float* in, float* out)
{
    // The inverse's rows are the pairwise cross products of the columns over the determinant.
    const __m128 c0 = _mm_loadu_ps(in), c1 = _mm_loadu_ps(in + 4), c2 = _mm_loadu_ps(in + 8);
    const __m128 t = _mm_loadu_ps(in + 12);
    const __m128 c0yzx = Matrix4x4SimdShuffle<1, 2, 0, 3>(c0), c0zxy = Matrix4x4SimdShuffle<2, 0, 1, 3>(c0);
    const __m128 c1yzx = Matrix4x4SimdShuffle<1, 2, 0, 3>(c1), c1zxy = Matrix4x4SimdShuffle<2, 0, 1, 3>(c1);
    const __m128 c2yzx = Matrix4x4SimdShuffle<1, 2, 0, 3>(c2), c2zxy = Matrix4x4SimdShuffle<2, 0, 1, 3>(c2);

    // Lane i of these is a positive and a negative term of the determinant.
    __m128 positive = _mm_mul_ps(c0, _mm_mul_ps(c1yzx, c2zxy));
    __m128 negative = _mm_mul_ps(c0, _mm_mul_ps(c1zxy, c2yzx));
    // Summing the positive and negative products apart keeps the cancellation to one step.
    float det = Matrix4x4SimdSum3(positive) - Matrix4x4SimdSum3(negative);
    if (det * det < 1e-25f)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    }

    const __m128 invDet = _mm_set1_ps(1.0f / det);
    __m128 r0 = _mm_sub_ps(_mm_mul_ps(c1yzx, c2zxy), _mm_mul_ps(c1zxy, c2yzx));  // c1 × c2
    __m128 r1 = _mm_sub_ps(_mm_mul_ps(c2yzx, c0zxy), _mm_mul_ps(c2zxy, c0yzx));  // c2 × c0
    __m128 r2 = _mm_sub_ps(_mm_mul_ps(c0yzx, c1zxy), _mm_mul_ps(c0zxy, c1yzx));  // c0 × c1
    r0 = _mm_mul_ps(r0, invDet);
    r1 = _mm_mul_ps(r1, invDet);
    r2 = _mm_mul_ps(r2, invDet);
    __m128 r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);

    // The zero fourth row became the columns' w lanes. Translation −(R⁻¹·t) with w = 1.
    __m128 translation = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r0, Matrix4x4SimdShuffle<0, 0, 0, 0>(t)), _mm_mul_ps(r1, Matrix4x4SimdShuffle<1, 1, 1, 1>(t))),
                                    _mm_mul_ps(r2, Matrix4x4SimdShuffle<2, 2, 2, 2>(t)));
    translation = _mm_sub_ps(_mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f), translation);
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, translation);
    return true;
}
#else
inline void MultiplyMatrices4x4Inline(const float* a, const float* b, float* out)
{
    float r[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r[j * 4 + i] = a[i] * b[j * 4] + a[4 + i] * b[j * 4 + 1] + a[8 + i] * b[j * 4 + 2] + a[12 + i] * b[j * 4 + 3];
    for (int k = 0; k < 16; ++k)
        out[k] = r[k];
}
inline bool InvertAffineInline(const float* inData, float* o)
{
    auto Get = [inData](int r, int c) { return inData[r + c * 4]; };
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2);
    const float tx = Get(0, 3), ty = Get(1, 3), tz = Get(2, 3);

    // Summing the positive and negative products apart keeps the cancellation to one step.
    float positive = m00 * m11 * m22 + m01 * m12 * m20 + m02 * m10 * m21;
    float negative = -m02 * m11 * m20 - m01 * m10 * m22 - m00 * m12 * m21;
    float det = positive + negative;
    if (det * det < 1e-25f)
    {
        for (int i = 0; i < 16; ++i)
            o[i] = 0.0f;
        return false;
    }

    float invDet = 1.0f / det;
    float i00 = (m11 * m22 - m12 * m21) * invDet;
    float i01 = (m02 * m21 - m01 * m22) * invDet;
    float i02 = (m01 * m12 - m02 * m11) * invDet;
    float i10 = (m12 * m20 - m10 * m22) * invDet;
    float i11 = (m00 * m22 - m02 * m20) * invDet;
    float i12 = (m02 * m10 - m00 * m12) * invDet;
    float i20 = (m10 * m21 - m11 * m20) * invDet;
    float i21 = (m01 * m20 - m00 * m21) * invDet;
    float i22 = (m00 * m11 - m01 * m10) * invDet;

    o[0] = i00; o[1] = i10; o[2] = i20; o[3] = 0.0f;
    o[4] = i01; o[5] = i11; o[6] = i21; o[7] = 0.0f;
    o[8] = i02; o[9] = i12; o[10] = i22; o[11] = 0.0f;
    o[12] = -(i00 * tx + i01 * ty + i02 * tz);
    o[13] = -(i10 * tx + i11 * ty + i12 * tz);
    o[14] = -(i20 * tx + i21 * ty + i22 * tz);
    o[15] = 1.0f;
    return true;
}

#endif

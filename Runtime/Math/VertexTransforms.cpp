#include "Runtime/Math/VertexTransforms.h"

#include "Runtime/Math/Matrix4x4Simd.h"

#include <cstdint>
#include <cstring>

// Each routine keeps its matrix in vector registers for the whole loop and does the
// multiply-adds in one fixed order, so that every routine agrees with the plain
// formulas to the last bit (no contraction into fused multiply-adds here).
#if defined(__SSE2__)
#include <emmintrin.h>
#define TOLVU_VERTEX_SIMD 1
#endif

namespace
{
typedef const uint8_t* BytePtr;

#if TOLVU_VERTEX_SIMD
typedef __m128 Vec4;
inline Vec4 Load4(const float* p) { return _mm_loadu_ps(p); }
inline void Store4(float* p, Vec4 v) { _mm_storeu_ps(p, v); }
// The last piece of an output record: three floats only, never past the record.
inline void Store3(float* p, Vec4 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}
inline Vec4 Splat(float f) { return _mm_set1_ps(f); }
inline Vec4 Add(Vec4 a, Vec4 b) { return _mm_add_ps(a, b); }
inline Vec4 Mul(Vec4 a, Vec4 b) { return _mm_mul_ps(a, b); }
template<int i> inline Vec4 Lane(Vec4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i)); }
#else
struct Vec4
{
    float v[4];
};
inline Vec4 Load4(const float* p) { return Vec4{{p[0], p[1], p[2], p[3]}}; }
inline void Store4(float* p, Vec4 a) { p[0] = a.v[0]; p[1] = a.v[1]; p[2] = a.v[2]; p[3] = a.v[3]; }
inline void Store3(float* p, Vec4 a) { p[0] = a.v[0]; p[1] = a.v[1]; p[2] = a.v[2]; }
inline Vec4 Splat(float f) { return Vec4{{f, f, f, f}}; }
inline Vec4 Add(Vec4 a, Vec4 b) { return Vec4{{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Vec4 Mul(Vec4 a, Vec4 b) { return Vec4{{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
template<int i> inline Vec4 Lane(Vec4 a) { return Splat(a.v[i]); }
#endif

inline void Prefetch(const void* p) { __builtin_prefetch(p, 0, 0); }

struct Columns
{
    Vec4 c0, c1, c2, c3;
};

inline Columns LoadColumns(const float* m) { return Columns{Load4(m), Load4(m + 4), Load4(m + 8), Load4(m + 12)}; }

// c3 + c0·x + c1·y + c2·z.
inline Vec4 TransformPoint(const Columns& m, const float* p)
{
    return Add(Add(Add(m.c3, Mul(m.c0, Splat(p[0]))), Mul(m.c1, Splat(p[1]))), Mul(m.c2, Splat(p[2])));
}
// c0·x + c1·y + c2·z.
inline Vec4 TransformDirection(const Columns& m, const float* d)
{
    return Add(Add(Mul(m.c0, Splat(d[0])), Mul(m.c1, Splat(d[1]))), Mul(m.c2, Splat(d[2])));
}

template<int kWords, bool kNormal, bool kTangent, bool kLast>
inline void TransformOneVertex(const Columns& m, const uint8_t* src, const uint8_t* add, const uint8_t* tangent, float*& out)
{
    // A 4-float store of a record's last 3-float piece spills into the next record, which is
    // written afterwards; only the very last vertex must store exactly three floats.
    constexpr bool kPositionLast = !kNormal && kWords == 0 && !kTangent;
    constexpr bool kNormalLast = kNormal && kWords == 0 && !kTangent;

    const float* p = reinterpret_cast<const float*>(src);
    Vec4 position = TransformPoint(m, p);
    if (kLast && kPositionLast)
        Store3(out, position);
    else
        Store4(out, position);
    out += 3;
    if (kNormal)
    {
        Vec4 normal = TransformDirection(m, p + 3);
        if (kLast && kNormalLast)
            Store3(out, normal);
        else
            Store4(out, normal);
        out += 3;
    }
    if (kWords > 0)
    {
        std::memcpy(out, add, kWords * 4);
        out += kWords;
    }
    if (kTangent)
    {
        const float* t = reinterpret_cast<const float*>(tangent);
        Store4(out, TransformDirection(m, t));
        out[3] = t[3];
        out += 4;
    }
}

#if TOLVU_VERTEX_SIMD
template<int a, int b, int c, int d> inline Vec4 Shuffle(Vec4 x, Vec4 y) { return _mm_shuffle_ps(x, y, _MM_SHUFFLE(d, c, b, a)); }

// Tightly packed positions, four at a time: three loads hold (x0 y0 z0 x1) (y1 z1 x2 y2)
// (z2 x3 y3 z3), and the matrix columns are rotated to line up with them, so each output
// vector is three multiply-adds with no per-vertex broadcasts. Same operation order as
// TransformPoint, so the results are identical.
inline void TransformPackedPoints4(const Columns& m, const float* in, float* out, int blocks)
{
    const Vec4 a0 = Shuffle<0, 1, 2, 0>(m.c0, m.c0), a1 = Shuffle<1, 2, 0, 1>(m.c0, m.c0), a2 = Shuffle<2, 0, 1, 2>(m.c0, m.c0);
    const Vec4 b0 = Shuffle<0, 1, 2, 0>(m.c1, m.c1), b1 = Shuffle<1, 2, 0, 1>(m.c1, m.c1), b2 = Shuffle<2, 0, 1, 2>(m.c1, m.c1);
    const Vec4 c0 = Shuffle<0, 1, 2, 0>(m.c2, m.c2), c1 = Shuffle<1, 2, 0, 1>(m.c2, m.c2), c2 = Shuffle<2, 0, 1, 2>(m.c2, m.c2);
    const Vec4 t0 = Shuffle<0, 1, 2, 0>(m.c3, m.c3), t1 = Shuffle<1, 2, 0, 1>(m.c3, m.c3), t2 = Shuffle<2, 0, 1, 2>(m.c3, m.c3);
    for (int i = 0; i < blocks; ++i, in += 12, out += 12)
    {
        Vec4 v0 = Load4(in), v1 = Load4(in + 4), v2 = Load4(in + 8);

        Vec4 x = Shuffle<0, 0, 0, 3>(v0, v0);
        Vec4 y = Shuffle<1, 1, 0, 0>(v0, v1);
        y = Shuffle<0, 0, 0, 2>(y, y);
        Vec4 z = Shuffle<2, 2, 1, 1>(v0, v1);
        z = Shuffle<0, 0, 0, 2>(z, z);
        Store4(out, Add(Add(Add(t0, Mul(a0, x)), Mul(b0, y)), Mul(c0, z)));

        x = Shuffle<3, 3, 2, 2>(v0, v1);
        y = Shuffle<0, 0, 3, 3>(v1, v1);
        z = Shuffle<1, 1, 0, 0>(v1, v2);
        Store4(out + 4, Add(Add(Add(t1, Mul(a1, x)), Mul(b1, y)), Mul(c1, z)));

        x = Shuffle<2, 2, 1, 1>(v1, v2);
        x = Shuffle<0, 2, 2, 2>(x, x);
        y = Shuffle<3, 3, 2, 2>(v1, v2);
        y = Shuffle<0, 2, 2, 2>(y, y);
        z = Shuffle<0, 3, 3, 3>(v2, v2);
        Store4(out + 8, Add(Add(Add(t2, Mul(a2, x)), Mul(b2, y)), Mul(c2, z)));
    }
}
#endif

#if TOLVU_VERTEX_SIMD && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TOLVU_VERTEX_AVX2 1

// Records of exactly a position, a normal and two copied words (8 floats, the mesh batcher's
// usual layout), one vertex to a 256-bit vector: the low half works out the position and the
// high half the normal, each with TransformPoint's or TransformDirection's operations in
// their order (the normal's first addend is -0, which adds nothing, exactly), so the results
// are those of the plain loop to the last bit.
__attribute__((target("avx2"))) void TransformPositionNormalRecords(const float* matrix, const float* in, float* out,
                                                                    size_t count)
{
    const __m256 c0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(matrix));
    const __m256 c1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(matrix + 4));
    const __m256 c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(matrix + 8));
    const __m256 t = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(matrix + 12)), _mm_set1_ps(-0.0f), 1);
    const __m256i x = _mm256_setr_epi32(0, 0, 0, 0, 3, 3, 3, 3);
    const __m256i y = _mm256_setr_epi32(1, 1, 1, 1, 4, 4, 4, 4);
    const __m256i z = _mm256_setr_epi32(2, 2, 2, 2, 5, 5, 5, 5);
    const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 6, 7);
    for (size_t i = 0; i < count; ++i, in += 8, out += 8)
    {
        const __m256 v = _mm256_loadu_ps(in);
        __m256 r = _mm256_add_ps(t, _mm256_mul_ps(c0, _mm256_permutevar8x32_ps(v, x)));
        r = _mm256_add_ps(r, _mm256_mul_ps(c1, _mm256_permutevar8x32_ps(v, y)));
        r = _mm256_add_ps(r, _mm256_mul_ps(c2, _mm256_permutevar8x32_ps(v, z)));
        // Position and normal side by side, the copied words from the source record.
        _mm256_storeu_ps(out, _mm256_blend_ps(_mm256_permutevar8x32_ps(r, pack), v, 0xC0));
    }
}

const bool g_HasAVX2 = __builtin_cpu_supports("avx2");
#endif

template<int kWords, bool kNormal, bool kTangent>
inline void TransformStrided(const void* srcData, const void* srcDataEnd, const void* addData, const float* matrix,
                             void* outData, int stride, const void* tangentData)
{
    const Columns m = LoadColumns(matrix);
    BytePtr src = static_cast<BytePtr>(srcData);
    BytePtr const end = static_cast<BytePtr>(srcDataEnd);
    BytePtr add = static_cast<BytePtr>(addData);
    BytePtr tangent = static_cast<BytePtr>(tangentData);
    float* out = static_cast<float*>(outData);
    if (!(src < end))
        return;

#if TOLVU_VERTEX_SIMD
    if (kWords == 0 && !kNormal && !kTangent && stride == 12)
    {
        const int blocks = int((end - src) / 48);
        TransformPackedPoints4(m, reinterpret_cast<const float*>(src), out, blocks);
        src += blocks * 48;
        out += blocks * 12;
    }
#endif
#if TOLVU_VERTEX_AVX2
    if (kWords == 2 && kNormal && !kTangent && stride == 32 && add == src + 24 && g_HasAVX2)
    {
        const size_t records = size_t(end - src) / 32;
        TransformPositionNormalRecords(matrix, reinterpret_cast<const float*>(src), out, records);
        src += records * 32;
        add += records * 32;
        out += records * 8;
    }
#endif

    // Every vertex but the last, then the last one with exact stores.
    while (end - src > stride)
    {
        TransformOneVertex<kWords, kNormal, kTangent, false>(m, src, add, tangent, out);
        src += stride;
        add += kWords > 0 ? stride : 0;
        tangent += kTangent ? stride : 0;
    }
    if (src < end)
        TransformOneVertex<kWords, kNormal, kTangent, true>(m, src, add, tangent, out);
}

// Skinning. B = Σ weight_k · M[index_k] over the upper 3x4 part, built column by column.
template<int kBones>
inline Columns BlendBones(const float* bones, const uint8_t* influence)
{
    if (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        return LoadColumns(bones + index * 16);
    }
    float weight[kBones];
    int32_t index[kBones];
    std::memcpy(weight, influence, sizeof(weight));
    std::memcpy(index, influence + sizeof(weight), sizeof(index));
    const float* m = bones + index[0] * 16;
    Vec4 w = Splat(weight[0]);
    Columns b{Mul(Load4(m), w), Mul(Load4(m + 4), w), Mul(Load4(m + 8), w), Mul(Load4(m + 12), w)};
    for (int k = 1; k < kBones; ++k)
    {
        m = bones + index[k] * 16;
        w = Splat(weight[k]);
        b.c0 = Add(b.c0, Mul(Load4(m), w));
        b.c1 = Add(b.c1, Mul(Load4(m + 4), w));
        b.c2 = Add(b.c2, Mul(Load4(m + 8), w));
        b.c3 = Add(b.c3, Mul(Load4(m + 12), w));
    }
    return b;
}

template<int kBones, bool kNormals, int kWords>
inline void SkinVertices(const float* bones, const void* srcData, const void* srcDataEnd, const void* influences,
                         void* outData)
{
    constexpr int kInfluenceSize = kBones == 1 ? 4 : kBones * 8;
    constexpr int kRecordFloats = (kNormals ? 6 : 3) + kWords;
    const float* src = static_cast<const float*>(srcData);
    const float* const end = static_cast<const float*>(srcDataEnd);
    BytePtr influence = static_cast<BytePtr>(influences);
    float* out = static_cast<float*>(outData);

    while (src < end)
    {
        Prefetch(src + 256);
        const Columns b = BlendBones<kBones>(bones, influence);
        // The copied words always close the record, so the 4-float stores below only
        // spill into slots written afterwards.
        Store4(out, TransformPoint(b, src));
        if (kNormals)
            Store4(out + 3, TransformDirection(b, src + 3));
        std::memcpy(out + (kNormals ? 6 : 3), src + (kNormals ? 6 : 3), kWords * 4);
        src += kRecordFloats;
        out += kRecordFloats;
        influence += kInfluenceSize;
    }
}
}

extern "C" {

void MultiplyMatrices4x4_VFP(const float* a, const float* b, float* out)
{
    MultiplyMatrices4x4Inline(a, b, out);
}

void MultiplyMatrixArray4x4_VFP(const float* a, const float* b, float* out, int count)
{
    for (const float* const end = a + count * 16; a < end; a += 16, b += 16, out += 16)
        MultiplyMatrices4x4Inline(a, b, out);
}

#define TOLVU_DEFINE_STRIDED(attrs, n, normal) \
    void s_TransformVertices_Strided_##attrs##_##n##_VFP(const void* srcData, const void* srcDataEnd, \
        const void* addData, const float* matrix, void* outData, int stride) \
    { \
        TransformStrided<n, normal, false>(srcData, srcDataEnd, addData, matrix, outData, stride, nullptr); \
    }
#define TOLVU_DEFINE_STRIDED_T(n) \
    void s_TransformVertices_Strided_XYZNT_##n##_VFP(const void* srcData, const void* srcDataEnd, \
        const void* addData, const float* matrix, void* outData, int stride, const void* tangentData) \
    { \
        TransformStrided<n, true, true>(srcData, srcDataEnd, addData, matrix, outData, stride, tangentData); \
    }

TOLVU_DEFINE_STRIDED(XYZ, 0, false) TOLVU_DEFINE_STRIDED(XYZ, 1, false) TOLVU_DEFINE_STRIDED(XYZ, 2, false)
TOLVU_DEFINE_STRIDED(XYZ, 3, false) TOLVU_DEFINE_STRIDED(XYZ, 4, false) TOLVU_DEFINE_STRIDED(XYZ, 5, false)
TOLVU_DEFINE_STRIDED(XYZN, 0, true) TOLVU_DEFINE_STRIDED(XYZN, 1, true) TOLVU_DEFINE_STRIDED(XYZN, 2, true)
TOLVU_DEFINE_STRIDED(XYZN, 3, true) TOLVU_DEFINE_STRIDED(XYZN, 4, true) TOLVU_DEFINE_STRIDED(XYZN, 5, true)
TOLVU_DEFINE_STRIDED_T(0) TOLVU_DEFINE_STRIDED_T(1) TOLVU_DEFINE_STRIDED_T(2)
TOLVU_DEFINE_STRIDED_T(3) TOLVU_DEFINE_STRIDED_T(4) TOLVU_DEFINE_STRIDED_T(5)

#define TOLVU_DEFINE_SKIN(name, bones, normals, words) \
    void name(const float* boneMatrices, const void* srcData, const void* srcDataEnd, const void* influences, \
              void* outData) \
    { \
        SkinVertices<bones, normals, words>(boneMatrices, srcData, srcDataEnd, influences, outData); \
    }

TOLVU_DEFINE_SKIN(s_SkinVertices_VFP, 1, true, 2)
TOLVU_DEFINE_SKIN(s_SkinVertices_Copy4Ints_VFP, 1, true, 4)
TOLVU_DEFINE_SKIN(s_SkinVertices_NoNormals_VFP, 1, false, 2)
TOLVU_DEFINE_SKIN(s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4)
TOLVU_DEFINE_SKIN(s_SkinVertices2Bones_VFP, 2, true, 2)
TOLVU_DEFINE_SKIN(s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4)
TOLVU_DEFINE_SKIN(s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2)
TOLVU_DEFINE_SKIN(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4)
TOLVU_DEFINE_SKIN(s_SkinVertices4Bones_VFP, 4, true, 2)
TOLVU_DEFINE_SKIN(s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4)
TOLVU_DEFINE_SKIN(s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2)
TOLVU_DEFINE_SKIN(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4)

} // extern "C"

const TransformVerticesStridedFunc kTransformVerticesStridedXYZ[6] = {
    s_TransformVertices_Strided_XYZ_0_VFP, s_TransformVertices_Strided_XYZ_1_VFP, s_TransformVertices_Strided_XYZ_2_VFP,
    s_TransformVertices_Strided_XYZ_3_VFP, s_TransformVertices_Strided_XYZ_4_VFP, s_TransformVertices_Strided_XYZ_5_VFP};
const TransformVerticesStridedFunc kTransformVerticesStridedXYZN[6] = {
    s_TransformVertices_Strided_XYZN_0_VFP, s_TransformVertices_Strided_XYZN_1_VFP,
    s_TransformVertices_Strided_XYZN_2_VFP, s_TransformVertices_Strided_XYZN_3_VFP,
    s_TransformVertices_Strided_XYZN_4_VFP, s_TransformVertices_Strided_XYZN_5_VFP};
const TransformVerticesStridedTangentFunc kTransformVerticesStridedXYZNT[6] = {
    s_TransformVertices_Strided_XYZNT_0_VFP, s_TransformVertices_Strided_XYZNT_1_VFP,
    s_TransformVertices_Strided_XYZNT_2_VFP, s_TransformVertices_Strided_XYZNT_3_VFP,
    s_TransformVertices_Strided_XYZNT_4_VFP, s_TransformVertices_Strided_XYZNT_5_VFP};

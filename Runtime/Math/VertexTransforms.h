#pragma once

// The engine's hottest per-vertex loops: 4x4 products, the strided transforms that batching
// uses to bake interleaved vertices into one buffer, and CPU skinning by 1, 2 or 4 bones.
// Matrices are 16 column-major floats. Every pointer must be 4-byte aligned; nothing else is
// assumed about alignment. An empty range (begin == end, count 0) does nothing.

#ifdef __cplusplus
extern "C" {
#endif

// out = a · b; out may alias a or b.
void MultiplyMatrices4x4_VFP(const float* a, const float* b, float* out);
// out[i] = a[i] · b[i] for count matrices.
void MultiplyMatrixArray4x4_VFP(const float* a, const float* b, float* out, int count);

// Strided transforms. Per source vertex (stride bytes apart): the position (3 floats) at src,
// for N and NT the normal right after it, n words copied from addData, for NT the tangent
// (4 floats) at tangentData. Output is packed: position', normal', the n words, tangent'.
// Normals and tangents go through the upper-left 3x3 and are not renormalised; tangent.w is
// copied.
#define TOLVU_DECLARE_STRIDED(attrs, n) \
    void s_TransformVertices_Strided_##attrs##_##n##_VFP(const void* srcData, const void* srcDataEnd, \
        const void* addData, const float* matrix, void* outData, int stride);
#define TOLVU_DECLARE_STRIDED_T(n) \
    void s_TransformVertices_Strided_XYZNT_##n##_VFP(const void* srcData, const void* srcDataEnd, \
        const void* addData, const float* matrix, void* outData, int stride, const void* tangentData);

TOLVU_DECLARE_STRIDED(XYZ, 0) TOLVU_DECLARE_STRIDED(XYZ, 1) TOLVU_DECLARE_STRIDED(XYZ, 2)
TOLVU_DECLARE_STRIDED(XYZ, 3) TOLVU_DECLARE_STRIDED(XYZ, 4) TOLVU_DECLARE_STRIDED(XYZ, 5)
TOLVU_DECLARE_STRIDED(XYZN, 0) TOLVU_DECLARE_STRIDED(XYZN, 1) TOLVU_DECLARE_STRIDED(XYZN, 2)
TOLVU_DECLARE_STRIDED(XYZN, 3) TOLVU_DECLARE_STRIDED(XYZN, 4) TOLVU_DECLARE_STRIDED(XYZN, 5)
TOLVU_DECLARE_STRIDED_T(0) TOLVU_DECLARE_STRIDED_T(1) TOLVU_DECLARE_STRIDED_T(2)
TOLVU_DECLARE_STRIDED_T(3) TOLVU_DECLARE_STRIDED_T(4) TOLVU_DECLARE_STRIDED_T(5)

#undef TOLVU_DECLARE_STRIDED
#undef TOLVU_DECLARE_STRIDED_T

typedef void (*TransformVerticesStridedFunc)(const void* srcData, const void* srcDataEnd, const void* addData,
                                             const float* matrix, void* outData, int stride);
typedef void (*TransformVerticesStridedTangentFunc)(const void* srcData, const void* srcDataEnd,
                                                    const void* addData, const float* matrix, void* outData,
                                                    int stride, const void* tangentData);

// Skinning. Source and output records are packed alike: position (3 floats), normal (3 floats,
// unless NoNormals), then 2 words (4 for Copy4Ints) copied unchanged. Influences per vertex:
// 1 bone: int index; 2 bones: float weight[2], int index[2]; 4 bones: float weight[4],
// int index[4]. Weights are used as stored. Bone indices are not checked: the caller
// guarantees that every index names one of its bone matrices.
#define TOLVU_DECLARE_SKIN(name) \
    void name(const float* boneMatrices, const void* srcData, const void* srcDataEnd, const void* influences, \
              void* outData);

TOLVU_DECLARE_SKIN(s_SkinVertices_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices_Copy4Ints_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices_NoNormals_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices_NoNormals_Copy4Ints_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices2Bones_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices2Bones_Copy4Ints_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices2Bones_NoNormals_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices4Bones_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices4Bones_Copy4Ints_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices4Bones_NoNormals_VFP)
TOLVU_DECLARE_SKIN(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP)

#undef TOLVU_DECLARE_SKIN

typedef void (*SkinVerticesFunc)(const float* boneMatrices, const void* srcData, const void* srcDataEnd,
                                 const void* influences, void* outData);

#ifdef __cplusplus
}

// The strided routines by attribute set and copied-word count, as batching picks them.
extern const TransformVerticesStridedFunc kTransformVerticesStridedXYZ[6];
extern const TransformVerticesStridedFunc kTransformVerticesStridedXYZN[6];
extern const TransformVerticesStridedTangentFunc kTransformVerticesStridedXYZNT[6];
#endif

/*
 * Moves mesh vertices on the CPU by blending bone matrices. DeformSkinnedMesh first builds one
 * skin matrix per bone in scratch memory, then picks the code for 1, 2 or 4 bones and frees the
 * scratch at the end. A job that wants bounds runs the C++ loops, which gather the box while they
 * write. A job without bounds is offered to TrySkinVerticesVFP where its layout may fit, and falls
 * back to the loops when that returns false, so both paths have to produce the same output.
 */
#include "Runtime/Filters/Deformation/SkinnedMesh.h"

#include "Runtime/Math/VertexTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
typedef const uint8_t* BytePtr;

// The blended matrix, all four columns (the bottom row is never read).
struct Blended
{
    // Column by column: element r of column c is m[c * 4 + r], which puts the translation in m[12]
    // to m[14].
    float m[16];
};

// Reads one vertex's influence record. For one bone it is a single 32-bit index; otherwise all the
// weights come first and then all the indices, so two bones take 8 + 8 bytes. Weights are used as
// stored: if they add up to 0.5, the matrix, translation included, is halved. Indices are not
// checked here.
template<int kBones>
inline void BlendSkinMatrices(const float* skin, BytePtr influence, Blended& b)
{
    if constexpr (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        // A single bone has no weight to apply, so its matrix is taken over whole: 16 floats, 64
        // bytes.
        std::memcpy(b.m, skin + size_t(index) * 16, 64);
    }
    else
    {
        float weight[kBones];
        int32_t index[kBones];
        std::memcpy(weight, influence, sizeof(weight));
        std::memcpy(index, influence + sizeof(weight), sizeof(index));
        const float* m0 = skin + size_t(index[0]) * 16;
        // The first bone assigns and the later ones add, because the caller passes `b`
        // uninitialised.
        for (int e = 0; e < 16; ++e)
            b.m[e] = m0[e] * weight[0];
        for (int k = 1; k < kBones; ++k)
        {
            const float* mk = skin + size_t(index[k]) * 16;
            for (int e = 0; e < 16; ++e)
                b.m[e] += mk[e] * weight[k];
        }
    }
}

// In the order of the packed routines, so that both give the same bits.
inline void SkinPoint(const Blended& b, const float* p, float* out)
{
    // Floating-point sums depend on their grouping, so the brackets are part of the contract. With
    // m[12] = 5, m[0] = 2 and p = (3, 0, 0), out[0] is 5 + 6 = 11. `out` must not be `p`, which is
    // read again for each row.
    for (int r = 0; r < 3; ++r)
        out[r] = ((b.m[12 + r] + b.m[r] * p[0]) + b.m[4 + r] * p[1]) + b.m[8 + r] * p[2];
}

// Leaves out the translation, since a direction has no place. The result can be shorter than its
// input: (1, 0, 0) under half an identity and half a quarter turn about z gives (0.5, 0.5, 0),
// about 0.71 long.
inline void SkinDirection(const Blended& b, const float* d, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = (b.m[r] * d[0] + b.m[4 + r] * d[1]) + b.m[8 + r] * d[2];
}

struct RunningBounds
{
    // Starts inside out, so the first point sets both corners. A not-a-number coordinate fails
    // both comparisons and leaves the box as it was.
    float min[3] = {INFINITY, INFINITY, INFINITY};
    float max[3] = {-INFINITY, -INFINITY, -INFINITY};

    void Add(const float* p)
    {
        for (int i = 0; i < 3; ++i)
        {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
    }
    AABB ToAABB() const
    {
        // Stored as centre and half size: from 1 to 5 along an axis gives centre 3 and extent 2.
        const Vector3f lo(min[0], min[1], min[2]), hi(max[0], max[1], max[2]);
        return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
};

// One loop per combination: nothing inside decides per vertex what to do. Without normals
// the tangent and the layout are not looked at (kTangents, kPacked false).
template<int kBones, bool kNormals, bool kTangents, bool kPacked, bool kBounds>
void SkinMeshVertices(const SkinMeshInfo& info, RunningBounds& bounds)
{
    // The step to the next influence record: 4 bytes for one bone, 16 for two, 32 for four. It
    // must match what BlendSkinMatrices reads.
    constexpr size_t kInfluenceSize = kBones == 1 ? 4 : size_t(kBones) * 8;
    const float* skin = info.skinMatrices->GetPtr();
    BytePtr in = static_cast<BytePtr>(info.inVertices);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    BytePtr influence = static_cast<BytePtr>(info.influences);
    const size_t inStride = size_t(info.inStride), outStride = size_t(info.outStride);
    // The packed form turns the offsets and the copy length into constants: position at 0, normal
    // at 12, two words at 24. Otherwise they come from the job, with the copy length rounded down
    // to whole words, so 10 bytes would copy 8.
    const size_t normalOffset = kPacked ? 12 : size_t(info.normalOffset);
    const size_t tangentOffset = size_t(info.tangentOffset);
    const size_t copyOffset = kPacked ? 24 : size_t(info.copyOffset);
    const size_t copySize = kPacked ? 8 : size_t(info.copySize) & ~size_t(3);

    for (int v = 0; v < info.vertexCount; ++v)
    {
        Blended b;
        BlendSkinMatrices<kBones>(skin, influence, b);
        float p[3], r[3];
        std::memcpy(p, in, 12);
        SkinPoint(b, p, r);
        std::memcpy(out, r, 12);
        // The box is taken from the skinned position, not from the stored one.
        if constexpr (kBounds)
            bounds.Add(r);
        if constexpr (kNormals)
        {
            float n[3];
            std::memcpy(n, in + normalOffset, 12);
            SkinDirection(b, n, r);
            std::memcpy(out + normalOffset, r, 12);
        }
        if constexpr (kTangents)
        {
            float t[4];
            std::memcpy(t, in + tangentOffset, 16);
            SkinDirection(b, t, r);
            std::memcpy(out + tangentOffset, r, 12);
            // The handedness is copied as it is.
            std::memcpy(out + tangentOffset + 12, &t[3], 4);
        }
        if constexpr (kPacked)
            std::memcpy(out + 24, in + 24, 8);
        else
            std::memcpy(out + copyOffset, in + copyOffset, copySize);
        in += inStride;
        out += outStride;
        influence += kInfluenceSize;
    }
}

template<int kBones>
void SkinWithBounds(const SkinMeshInfo& info, RunningBounds& bounds)
{
    // Two words straight after a 12-byte position and a 12-byte normal. The test matters only for
    // jobs with normals; the first branch below ignores it.
    const bool packed = info.copyOffset == 24 && info.copySize == 8;
    if (!info.hasNormals)
        SkinMeshVertices<kBones, false, false, false, true>(info, bounds);
    else if (packed && info.hasTangents)
        SkinMeshVertices<kBones, true, true, true, true>(info, bounds);
    else if (packed)
        SkinMeshVertices<kBones, true, false, true, true>(info, bounds);
    else if (info.hasTangents)
        SkinMeshVertices<kBones, true, true, false, true>(info, bounds);
    else
        SkinMeshVertices<kBones, true, false, false, true>(info, bounds);
}

// Tells whether the copied block has a length the packed routines support. 12 bytes give three
// words and fail; 10 bytes round to two words but fail on the remainder.
bool CopyBlockWords(const SkinMeshInfo& info, int& words)
{
    words = info.copySize / 4;
    return info.copySize % 4 == 0 && (words == 2 || words == 4);
}

template<int kBones>
void SkinWithoutBounds(const SkinMeshInfo& info)
{
    // Only fills the parameter: with kBounds false the loops do not touch it.
    RunningBounds unused;
    const bool packed = info.copyOffset == 24 && info.copySize == 8;
    int words = 0;
    if (!info.hasNormals)
    {
        // CopyBlockWords must run first, as it sets the `words` passed to the second call. If
        // either says no, nothing has been written yet and the loop does the whole job.
        if (!(CopyBlockWords(info, words) && TrySkinVerticesVFP(info, words)))
            SkinMeshVertices<kBones, false, false, false, false>(info, unused);
    }
    else if (packed && info.hasTangents)
        SkinMeshVertices<kBones, true, true, true, false>(info, unused);
    else if (packed)
    {
        if (!TrySkinVerticesVFP(info, 2))
            SkinMeshVertices<kBones, true, false, true, false>(info, unused);
    }
    else if (info.hasTangents)
        SkinMeshVertices<kBones, true, true, false, false>(info, unused);
    else if (!(CopyBlockWords(info, words) && TrySkinVerticesVFP(info, words)))
        SkinMeshVertices<kBones, true, false, false, false>(info, unused);
}

template<int kBones>
void SkinJob(const SkinMeshInfo& info)
{
    if (info.boundsOutput != nullptr)
    {
        // Gathered in a local and stored once all vertices are done, so the loops do not write
        // through the output pointer.
        RunningBounds bounds;
        SkinWithBounds<kBones>(info, bounds);
        *info.boundsOutput = bounds.ToAABB();
    }
    else
    {
        SkinWithoutBounds<kBones>(info);
    }
}

inline void Prefetch(const void* p)
{
    __builtin_prefetch(p);
}
} // namespace

bool TrySkinVerticesVFP(const SkinMeshInfo& info, int copiedWords)
{
    if (info.hasNormals && info.hasTangents)
        return false;
    if (copiedWords != 2 && copiedWords != 4)
        return false;
    if (info.vertexCount <= 0 || info.skinMatrices == nullptr)
        return false;
    // The routines know one layout: position, the normal, then the copied words, packed.
    const int head = info.hasNormals ? 24 : 12;
    // Gives 32 or 40 bytes with normals and 20 or 28 without. Both strides must match exactly,
    // since the routines are passed none.
    const int stride = head + copiedWords * 4;
    if (info.inStride != stride || info.outStride != stride || info.copyOffset != head ||
        info.copySize != copiedWords * 4 || (info.hasNormals && info.normalOffset != 12))
        return false;

    static const SkinVerticesFunc kRoutines[3][2][2] = {
        // [bones 1, 2, 4][no normals, normals][2 words, 4 words]
        {{s_SkinVertices_NoNormals_VFP, s_SkinVertices_NoNormals_Copy4Ints_VFP},
         {s_SkinVertices_VFP, s_SkinVertices_Copy4Ints_VFP}},
        {{s_SkinVertices2Bones_NoNormals_VFP, s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP},
         {s_SkinVertices2Bones_VFP, s_SkinVertices2Bones_Copy4Ints_VFP}},
        {{s_SkinVertices4Bones_NoNormals_VFP, s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP},
         {s_SkinVertices4Bones_VFP, s_SkinVertices4Bones_Copy4Ints_VFP}},
    };
    int bones;
    switch (info.bonesPerVertex)
    {
    case 1: bones = 0; break;
    case 2: bones = 1; break;
    case 4: bones = 2; break;
    default: return false;
    }

    const uint8_t* matrices = reinterpret_cast<const uint8_t*>(info.skinMatrices);
    // Warms the cache for at most 4096 bytes, which is 64 matrices; 10 bones make 640 bytes, or 20
    // steps of 32.
    const size_t matrixBytes = std::min<size_t>(size_t(info.boneCount) * 64, 4096);
    for (size_t at = 0; at < matrixBytes; at += 32)
        Prefetch(matrices + at);
    const uint8_t* input = static_cast<const uint8_t*>(info.inVertices);
    // Starts at the second vertex and covers at most 512 bytes. With a single vertex the size is 0
    // and the loop does not run.
    const size_t inputBytes = std::min<size_t>(size_t(info.inStride) * size_t(info.vertexCount - 1), 512);
    for (size_t at = 0; at < inputBytes; at += 32)
        Prefetch(input + size_t(info.inStride) + at);

    const SkinVerticesFunc routine = kRoutines[bones][info.hasNormals ? 1 : 0][copiedWords == 4 ? 1 : 0];
    // The routine gets no count: the third argument is the end of the input, one stride past the
    // last vertex.
    routine(info.skinMatrices->GetPtr(), input, input + size_t(info.inStride) * size_t(info.vertexCount),
            info.influences, info.outVertices);
    return true;
}

void DeformSkinnedMesh(SkinMeshInfo info)
{
    // Returns before anything is written, so the caller's bounds keep their former value too.
    if (info.boneCount <= 0 || info.vertexCount <= 0 || info.boneMatrices == nullptr)
        return;
    // `info` is the function's own copy, so the caller's struct never sees this pointer.
    info.skinMatrices = static_cast<Matrix4x4f*>(std::malloc(size_t(info.boneCount) * sizeof(Matrix4x4f)));
    if (info.skinMatrices == nullptr)
        return;
    for (int i = 0; i < info.boneCount; ++i)
    {
        Matrix4x4f rootBone;
        // The order of the factors matters: the bind pose acts on a vertex first, then the bone,
        // then the root.
        MultiplyMatrices4x4_VFP(info.rootMatrix.GetPtr(), info.boneMatrices[i].GetPtr(), rootBone.GetPtr());
        const Matrix4x4f& bindPose = info.bindPoses != nullptr ? info.bindPoses[i] : Matrix4x4f::identity;
        MultiplyMatrices4x4_VFP(rootBone.GetPtr(), bindPose.GetPtr(), info.skinMatrices[i].GetPtr());
    }

    switch (info.bonesPerVertex)
    {
    case 1: SkinJob<1>(info); break;
    case 2: SkinJob<2>(info); break;
    case 4: SkinJob<4>(info); break;
    default:
        // No loop runs; a box of no vertices is an empty one at the origin rather than
        // the not-a-number centre of the unvisited running bounds.
        if (info.boundsOutput != nullptr)
            *info.boundsOutput = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        break;
    }
    std::free(info.skinMatrices);
}

// CPU skinning: the blend by 1, 2 and 4 bones, normals, tangents and the copied block in
// packed and general layouts, the bounds, the packed routines agreeing with the generic loops
// and every row of the choice of loop.
#include "Runtime/Filters/Deformation/SkinnedMesh.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Fills small raw vertex buffers and influence records, describes them in a job, runs the skinning
// on it, and compares the output bytes with values worked out by hand or by a simple reference.
// The layout, the number of bones per vertex and whether bounds are wanted together decide which
// loop runs, so many tests repeat the same job with and without bounds. Input and output buffers
// share one layout and must outlive the job, which holds only pointers into them. The influence
// records must have the shape that the number of bones per vertex calls for: a bare index for one,
// weights followed by indices for two and four.
Matrix4x4f TranslationMatrix(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

// About the origin, and free to differ by axis; a negative factor makes a mirroring bone.
Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = x;
    m.Get(1, 1) = y;
    m.Get(2, 2) = z;
    return m;
}

// 90 degrees about z, then a move by (1, 2, 3): (x, y, z) -> (1 - y, 2 + x, 3 + z).
Matrix4x4f TurnedAndMoved()
{
    Matrix4x4f m = Matrix4x4f::identity;
    // These four entries are the quarter turn: x goes to y, and y to minus x. The three set after
    // them are the move, which applies to points but not to normals.
    m.Get(0, 0) = 0;
    m.Get(0, 1) = -1;
    m.Get(1, 0) = 1;
    m.Get(1, 1) = 0;
    m.Get(0, 3) = 1;
    m.Get(1, 3) = 2;
    m.Get(2, 3) = 3;
    return m;
}

// A vertex buffer of one layout: floats at byte offsets, stride bytes apart.
struct Layout
{
    // In bytes, like the offsets below. The stride covers position, optional normal and tangent,
    // and the copied block without gaps, except where a test widens it.
    int stride;
    int normalOffset;  // -1: none
    int tangentOffset; // -1: none
    // This block, such as a UV or a colour, is passed through unchanged and never blended.
    int copyOffset;
    int copySize;
};

struct Buffer
{
    // The bytes start at zero, so a channel a test does not fill is zero on input, and an output
    // the skinning did not write reads as zero.
    explicit Buffer(const Layout& l, int count) : layout(l), bytes(size_t(l.stride) * size_t(count), 0) {}
    // The offset is in bytes and is added before the cast. Strides and offsets here are multiples
    // of 4, so each float is aligned within the vertex.
    float* At(int vertex, int offset) { return reinterpret_cast<float*>(bytes.data() + size_t(vertex) * layout.stride + offset); }
    Vector3f Get3(int vertex, int offset) { float* f = At(vertex, offset); return Vector3f(f[0], f[1], f[2]); }
    void Set3(int vertex, int offset, const Vector3f& v) { std::memcpy(At(vertex, offset), &v, 12); }
    Layout layout;
    std::vector<uint8_t> bytes;
};

// One record as the job reads it with four bones per vertex: four weights and then four indices,
// 32 bytes with no padding.
struct Influence4
{
    float weight[4];
    int32_t index[4];
};
// The same for two bones per vertex, 16 bytes. With one bone there is no weight, and the
// influences are a plain array of int32_t.
struct Influence2
{
    float weight[2];
    int32_t index[2];
};

// The job borrows everything it is given: buffers, influences and matrices have to stay alive and
// must not be resized until the skinning has run.
SkinMeshInfo Job(Buffer& in, Buffer& out, int count, int bones, const void* influences, const Matrix4x4f* matrices,
                 int boneCount)
{
    SkinMeshInfo job;
    job.rootMatrix = Matrix4x4f::identity;
    job.boneMatrices = matrices;
    // Without bind poses the bone matrices are used as they are, so the simpler tests can state
    // the skin matrix directly. Tests that need poses or another root set them afterwards.
    job.bindPoses = nullptr;
    job.bonesPerVertex = bones;
    job.influences = influences;
    job.boneCount = boneCount;
    job.inVertices = in.bytes.data();
    job.outVertices = out.bytes.data();
    job.inStride = in.layout.stride;
    job.outStride = out.layout.stride;
    // The offsets are taken from the input's layout and apply to the output as well, so both
    // buffers have to be laid out alike.
    job.copyOffset = in.layout.copyOffset;
    job.copySize = in.layout.copySize;
    // An absent channel is -1 in the layout. The job gets offset 0 for it, which is also where the
    // position lies, so the flags below alone say whether the channel exists.
    job.normalOffset = std::max(in.layout.normalOffset, 0);
    job.tangentOffset = std::max(in.layout.tangentOffset, 0);
    job.hasNormals = in.layout.normalOffset >= 0;
    job.hasTangents = in.layout.tangentOffset >= 0;
    job.vertexCount = count;
    return job;
}

// Position, normal, UV: the packed layout.
const Layout kPacked = {32, 12, -1, 24, 8};

TEST(CpuSkinning, FourBonesWithWeightOneOnTheFirstLandWhereOneBonePutsTheVertex)
{
    const Matrix4x4f bones[2] = {TurnedAndMoved(), Scale(5, 5, 5)};
    // Several tests add one record after the last vertex's, so that a loop reading one record
    // ahead stays inside the array. The extra record has no effect on the result.
    const int32_t one[2] = {0, 0};  // and the record past the last
    // The three slots with no weight name the bone that scales by 5. If any of them leaked into
    // the blend, the result would differ from that of one bone.
    const Influence4 four[1] = {{{1, 0, 0, 0}, {0, 1, 1, 1}}};
    // Asking for bounds selects a different loop, so the same vertex has to come out right on both
    // paths.
    for (bool bounds : {false, true})
    {
        Buffer in(kPacked, 1), out1(kPacked, 1), out4(kPacked, 1);
        in.Set3(0, 0, Vector3f(1, 0, 0));
        in.Set3(0, 12, Vector3f(0, 1, 0));
        AABB box1, box4;
        SkinMeshInfo job1 = Job(in, out1, 1, 1, one, bones, 2);
        SkinMeshInfo job4 = Job(in, out4, 1, 4, four, bones, 2);
        job1.boundsOutput = bounds ? &box1 : nullptr;
        job4.boundsOutput = bounds ? &box4 : nullptr;
        DeformSkinnedMesh(job1);
        DeformSkinnedMesh(job4);
        // (1, 0, 0) goes to (1 - 0, 2 + 1, 3 + 0) = (1, 3, 3). The values are small whole numbers,
        // so exact comparison is fair.
        EXPECT_EQ(out1.Get3(0, 0), Vector3f(1, 3, 3)) << bounds;
        EXPECT_EQ(out4.Get3(0, 0), Vector3f(1, 3, 3)) << bounds;
        // The normal (0, 1, 0) is turned to (-1, 0, 0) and the move by (1, 2, 3) is left out.
        EXPECT_EQ(out1.Get3(0, 12), Vector3f(-1, 0, 0)) << bounds;
        EXPECT_EQ(out4.Get3(0, 12), Vector3f(-1, 0, 0)) << bounds;
    }
}

TEST(CpuSkinning, HalfAndHalfBetweenTheIdentityAndAMoveByTwoMovesByOne)
{
    const Matrix4x4f bones[2] = {Matrix4x4f::identity, TranslationMatrix(2, 0, 0)};
    // The second record lies past the only vertex and carries no weight.
    const Influence2 two[2] = {{{0.5f, 0.5f}, {0, 1}}, {{0, 0}, {0, 1}}};
    for (bool bounds : {false, true})
    {
        Buffer in(kPacked, 1), out(kPacked, 1);
        in.Set3(0, 0, Vector3f(3, 4, 5));
        in.Set3(0, 12, Vector3f(0, 0, 1));
        AABB box;
        SkinMeshInfo job = Job(in, out, 1, 2, two, bones, 2);
        job.boundsOutput = bounds ? &box : nullptr;
        DeformSkinnedMesh(job);
        // In x: 0.5 x 3 + 0.5 x (3 + 2) = 4.
        EXPECT_EQ(out.Get3(0, 0), Vector3f(4, 4, 5)) << bounds;
        // A translation leaves the normal alone.
        EXPECT_EQ(out.Get3(0, 12), Vector3f(0, 0, 1)) << bounds;
    }
}

TEST(CpuSkinning, TheSkinMatrixIsRootTimesBoneTimesBindPose)
{
    // Bind pose: back from (1, 0, 0); bone: turned and moved; root: back by (0, 0, 3).
    const Matrix4x4f bones[1] = {TurnedAndMoved()};
    // The order of the factors matters: with bone and bind pose swapped, (2, 0, 0) would go to (1,
    // 4, 3), then (0, 4, 3), and end at (0, 4, 0).
    const Matrix4x4f poses[1] = {TranslationMatrix(-1, 0, 0)};
    const int32_t one[2] = {0, 0};
    Buffer in(kPacked, 1), out(kPacked, 1);
    in.Set3(0, 0, Vector3f(2, 0, 0));
    SkinMeshInfo job = Job(in, out, 1, 1, one, bones, 1);
    job.bindPoses = poses;
    job.rootMatrix = TranslationMatrix(0, 0, -3);
    DeformSkinnedMesh(job);
    // (2,0,0) -> (1,0,0) -> (1, 3, 3) -> (1, 3, 0).
    EXPECT_EQ(out.Get3(0, 0), Vector3f(1, 3, 0));
}

TEST(CpuSkinning, TheTangentsHandednessKeepsItsSignUnderAMirroringBone)
{
    // Position, normal, UV, tangent (packed with tangents) and position, normal, colour, UV,
    // tangent (general with tangents).
    const Layout layouts[2] = {{48, 12, 32, 24, 8}, {52, 12, 36, 24, 12}};
    const Matrix4x4f bones[1] = {Scale(-1, 1, 1)};
    const int32_t one[3] = {0, 0, 0};
    for (const Layout& layout : layouts)
        for (bool bounds : {false, true})
        {
            Buffer in(layout, 2), out(layout, 2);
            for (int v = 0; v < 2; ++v)
            {
                float* t = in.At(v, layout.tangentOffset);
                t[0] = 1;
                t[1] = 2;
                t[2] = 3;
                // One vertex of each sign, so a fourth component that was fixed to 1, or flipped
                // by the mirror, would fail on at least one of them.
                t[3] = v == 0 ? -1.0f : 1.0f;
            }
            AABB box;
            SkinMeshInfo job = Job(in, out, 2, 1, one, bones, 1);
            job.boundsOutput = bounds ? &box : nullptr;
            DeformSkinnedMesh(job);
            for (int v = 0; v < 2; ++v)
            {
                const float* t = out.At(v, layout.tangentOffset);
                // The mirror negates the tangent's x as it does for any direction; only the fourth
                // component is exempt and is carried over.
                EXPECT_EQ(Vector3f(t[0], t[1], t[2]), Vector3f(-1, 2, 3)) << layout.stride << bounds;
                EXPECT_EQ(t[3], v == 0 ? -1.0f : 1.0f) << layout.stride << bounds;
            }
        }
}

TEST(CpuSkinning, AUniformlyScaledBoneKeepsTheScaleInTheNormalsLength)
{
    const Matrix4x4f bones[1] = {Scale(3, 3, 3)};
    const int32_t one[2] = {0, 0};
    for (bool bounds : {false, true})
    {
        Buffer in(kPacked, 1), out(kPacked, 1);
        // A unit vector: 0.36 + 0.64 = 1. The length found after skinning is therefore the bone's
        // scale itself.
        in.Set3(0, 12, Vector3f(0.6f, 0.8f, 0));
        AABB box;
        SkinMeshInfo job = Job(in, out, 1, 1, one, bones, 1);
        job.boundsOutput = bounds ? &box : nullptr;
        DeformSkinnedMesh(job);
        // The normal becomes (1.8, 2.4, 0), of length 3. Normalising it in the loop would give 1,
        // and using the inverse transpose would give 1/3; whoever uses the output has to normalise
        // it.
        EXPECT_FLOAT_EQ(Magnitude(out.Get3(0, 12)), 3.0f) << bounds;
    }
}

TEST(CpuSkinning, TheBoundsOfOneVertexAreThatVertexWithNoExtent)
{
    const Matrix4x4f bones[1] = {TranslationMatrix(1, 2, 3)};
    const int32_t one[2] = {0, 0};
    Buffer in(kPacked, 1), out(kPacked, 1);
    in.Set3(0, 0, Vector3f(4, 5, 6));
    // Filled with nines so that old contents would show: the skinning has to replace the box, not
    // extend it.
    AABB box(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    SkinMeshInfo job = Job(in, out, 1, 1, one, bones, 1);
    job.boundsOutput = &box;
    DeformSkinnedMesh(job);
    // The skinned vertex, (4 + 1, 5 + 2, 6 + 3). The box is measured after the bone has moved the
    // vertex.
    EXPECT_EQ(box.m_Center, Vector3f(5, 7, 9));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
}

TEST(CpuSkinning, BoundsSpanTheSkinnedPositions)
{
    const Matrix4x4f bones[2] = {Matrix4x4f::identity, TranslationMatrix(0, 10, 0)};
    // Only the middle vertex follows the bone that moves by 10 in y; the fourth index is the
    // record past the last vertex.
    const int32_t one[4] = {0, 1, 0, 0};
    Buffer in(kPacked, 3), out(kPacked, 3);
    in.Set3(0, 0, Vector3f(-1, 0, 2));
    in.Set3(1, 0, Vector3f(3, 0, 0));
    in.Set3(2, 0, Vector3f(0, -4, -2));
    AABB box;
    SkinMeshInfo job = Job(in, out, 3, 1, one, bones, 2);
    job.boundsOutput = &box;
    DeformSkinnedMesh(job);
    // x -1..3, y -4..10, z -2..2.
    EXPECT_EQ(box.m_Center, Vector3f(1, 3, 0));
    // Half of each span: x from -1 to 3 gives 2, y from -4 to 10 gives 7, and z from -2 to 2 gives
    // 2. Vertex 1's stored y of 0 would have left y at -4..0.
    EXPECT_EQ(box.m_Extent, Vector3f(2, 7, 2));
}

TEST(CpuSkinning, TangentsWithoutNormalsAreLeftAsTheOutputHoldsThem)
{
    // Position, UV, tangent; the tangent flag without normals is not looked at.
    const Layout layout = {36, -1, 20, 12, 8};
    const Matrix4x4f bones[1] = {TranslationMatrix(1, 0, 0)};
    const int32_t one[2] = {0, 0};
    for (bool bounds : {false, true})
    {
        Buffer in(layout, 1), out(layout, 1);
        in.Set3(0, 0, Vector3f(1, 1, 1));
        in.At(0, 12)[0] = 0.25f;
        in.At(0, 12)[1] = 0.75f;
        for (int k = 0; k < 4; ++k)
        {
            in.At(0, 20)[k] = 1;
            // The output holds 7, 8, 9 and 10 where the input holds ones, so either copying or
            // skinning the tangent would be noticed.
            out.At(0, 20)[k] = 7.0f + float(k);
        }
        AABB box;
        SkinMeshInfo job = Job(in, out, 1, 1, one, bones, 1);
        // Stated outright although the layout already sets it, because the point is that the flag
        // is on and still has no effect.
        job.hasTangents = true;
        job.boundsOutput = bounds ? &box : nullptr;
        DeformSkinnedMesh(job);
        EXPECT_EQ(out.Get3(0, 0), Vector3f(2, 1, 1)) << bounds;
        // The copied block is still passed through, so only the tangent is left out and not
        // everything after the position.
        EXPECT_EQ(out.At(0, 12)[0], 0.25f);
        EXPECT_EQ(out.At(0, 12)[1], 0.75f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.At(0, 20)[k], 7.0f + float(k)) << bounds;
    }
}

TEST(CpuSkinning, PackedAndGeneralLayoutsGiveTheSameVertex)
{
    // The same position, normal and UV: packed (p, n, uv) and general (p, uv, n).
    const Layout general = {32, 20, -1, 12, 8};
    const Matrix4x4f bones[2] = {TurnedAndMoved(), Scale(2, 1, 1)};
    // The weights already sum to 1, and they are exact in binary, as are the positions. That
    // allows the exact comparison of positions below.
    const Influence2 two[2] = {{{0.25f, 0.75f}, {0, 1}}, {{0, 0}, {0, 0}}};
    for (bool bounds : {false, true})
    {
        Buffer packedIn(kPacked, 1), packedOut(kPacked, 1), generalIn(general, 1), generalOut(general, 1);
        // Both buffers are given the same values at different offsets: the normal at 12 against
        // 20, the copied block at 24 against 12.
        packedIn.Set3(0, 0, Vector3f(1, 2, 3));
        packedIn.Set3(0, 12, Vector3f(0, 0.6f, 0.8f));
        packedIn.At(0, 24)[0] = 0.5f;
        packedIn.At(0, 24)[1] = 0.125f;
        generalIn.Set3(0, 0, Vector3f(1, 2, 3));
        generalIn.Set3(0, 20, Vector3f(0, 0.6f, 0.8f));
        generalIn.At(0, 12)[0] = 0.5f;
        generalIn.At(0, 12)[1] = 0.125f;
        AABB a, b;
        SkinMeshInfo packed = Job(packedIn, packedOut, 1, 2, two, bones, 2);
        SkinMeshInfo other = Job(generalIn, generalOut, 1, 2, two, bones, 2);
        packed.boundsOutput = bounds ? &a : nullptr;
        other.boundsOutput = bounds ? &b : nullptr;
        DeformSkinnedMesh(packed);
        DeformSkinnedMesh(other);
        // By hand: 0.25 (1 - y, 2 + x, 3 + z) + 0.75 (2x, y, z) at (1, 2, 3) = (1.25, 2.25, 3.75).
        EXPECT_EQ(packedOut.Get3(0, 0), Vector3f(1.25f, 2.25f, 3.75f));
        EXPECT_EQ(generalOut.Get3(0, 0), packedOut.Get3(0, 0));
        // Normal: 0.25 (-y, x, z) + 0.75 (2x, y, z) = (-0.15, 0.45, 0.8).
        const Vector3f n = packedOut.Get3(0, 12);
        // 0.6 and 0.8 have no exact binary form, so the normal is compared to within a few units
        // in the last place. The two layouts must still agree exactly with each other.
        EXPECT_FLOAT_EQ(n.x, -0.15f);
        EXPECT_FLOAT_EQ(n.y, 0.45f);
        EXPECT_FLOAT_EQ(n.z, 0.8f);
        EXPECT_EQ(generalOut.Get3(0, 20), n);
        EXPECT_EQ(generalOut.At(0, 12)[0], 0.5f);
        EXPECT_EQ(generalOut.At(0, 12)[1], 0.125f);
        EXPECT_EQ(packedOut.At(0, 24)[0], 0.5f);
        EXPECT_EQ(packedOut.At(0, 24)[1], 0.125f);
    }
}

TEST(CpuSkinning, ABonesPerVertexOtherThanOneTwoOrFourLeavesTheOutput)
{
    const Matrix4x4f bones[1] = {TranslationMatrix(1, 0, 0)};
    const int32_t one[2] = {0, 0};
    Buffer in(kPacked, 1), out(kPacked, 1);
    in.Set3(0, 0, Vector3f(1, 1, 1));
    out.Set3(0, 0, Vector3f(8, 8, 8));
    AABB box(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    // Three bones per vertex has no loop of its own. It must not fall through to the loop for two
    // or four.
    SkinMeshInfo job = Job(in, out, 1, 3, one, bones, 1);
    job.boundsOutput = &box;
    DeformSkinnedMesh(job);
    // The output keeps its earlier eights: the vertex is neither skinned to (2, 1, 1) nor copied
    // as (1, 1, 1).
    EXPECT_EQ(out.Get3(0, 0), Vector3f(8, 8, 8));
    // The box does not keep its nines. It becomes a zero box, so a caller reading it gets neither
    // stale nor infinite bounds.
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
}

// --- Every row of the choice, against a reference computed here -----------------------------

struct Row
{
    const char* name;
    Layout layout;
    bool tangentFlag;       // set on the job (for no-normal rows: not looked at)
    bool packedTakesRoutine; // whether the packed routines take the job without bounds
};

// The strides add up from the parts, for example 12 + 12 + 8 + 16 = 48 in the first row. The last
// column is true exactly where there is no tangent and the copied block is 2 or 4 words long.
const Row kRows[] = {
    {"packed, tangents", {48, 12, 32, 24, 8}, true, false},
    {"packed", {32, 12, -1, 24, 8}, false, true},
    {"general, tangents", {52, 12, 36, 24, 12}, true, false},
    {"general, 3 words", {36, 12, -1, 24, 12}, false, false},
    {"general, 4 words", {40, 12, -1, 24, 16}, false, true},
    {"no normals, 2 words", {20, -1, -1, 12, 8}, false, true},
    {"no normals, 4 words", {28, -1, -1, 12, 16}, false, true},
    {"no normals, 3 words", {24, -1, -1, 12, 12}, false, false},
    {"no normals, tangent flag", {36, -1, 20, 12, 8}, true, false},
};

// A plain version of the blend to compare with: it mixes whole skin matrices first and transforms
// the vertex once. It knows nothing of layouts, so one blend serves every row.
struct Reference
{
    std::vector<Matrix4x4f> skin;

    // Takes the four-bone record whatever the bone count and reads just the first ones, so a
    // single table of influences feeds all the cases.
    Matrix4x4f Blend(int bones, const Influence4& influence) const
    {
        const int n = bones == 4 ? 4 : bones;
        Matrix4x4f m;
        for (int e = 0; e < 16; ++e)
            m.GetPtr()[e] = 0;
        // Summed over the bones in use only. For weights 0.4 and 0.3 the sum is 0.7, and the two
        // become 4/7 and 3/7.
        float sum = 0;
        for (int k = 0; k < n; ++k)
            sum += influence.weight[k];
        for (int k = 0; k < n; ++k)
        {
            // One bone: weight 1; two bones: the two weights scaled to sum 1.
            const float w = bones == 1 ? 1.0f : bones == 2 ? influence.weight[k] / sum : influence.weight[k];
            for (int e = 0; e < 16; ++e)
                m.GetPtr()[e] += w * skin[size_t(influence.index[k])].GetPtr()[e];
        }
        return m;
    }
};

TEST(CpuSkinning, EveryRowOfTheChoiceSkinsAsTheReference)
{
    const int kVertices = 7;
    const Matrix4x4f bones[3] = {TurnedAndMoved(), Scale(2, 3, 0.5f), TranslationMatrix(-4, 1, 2)};
    // The last pose mirrors y, so a skin matrix that turns space inside out is covered too.
    const Matrix4x4f poses[3] = {TranslationMatrix(0, -1, 0), Matrix4x4f::identity, Scale(1, -1, 1)};
    const Matrix4x4f root = TranslationMatrix(0.5f, 0, -1);
    Reference reference;
    for (int b = 0; b < 3; ++b)
        reference.skin.push_back(root * bones[b] * poses[b]);

    std::vector<Influence4> four;
    for (int v = 0; v < kVertices; ++v)
    {
        // Grows from 0.4 to 0.7 over the seven vertices. The fourth weight makes up the rest to 1,
        // so it falls from 0.1 to -0.2; from the fourth vertex on it is negative, and the blend
        // has to take it as it is.
        const float w0 = 0.4f + 0.05f * float(v);
        // The indices rotate with the vertex, so neighbouring vertices use different bones. With
        // three bones the fourth slot repeats the first, so one bone is named twice in a record.
        four.push_back({{w0, 0.3f, 0.2f, 1.0f - w0 - 0.5f}, {v % 3, (v + 1) % 3, (v + 2) % 3, v % 3}});
    }
    std::vector<int32_t> one;
    std::vector<Influence2> two;
    for (const Influence4& f : four)
    {
        one.push_back(f.index[0]);
        const float sum = f.weight[0] + f.weight[1];
        // The two-bone loop is handed weights that already sum to 1. The reference gets the
        // unscaled ones and divides by their sum itself, so both end up with the same blend.
        two.push_back({{f.weight[0] / sum, f.weight[1] / sum}, {f.index[0], f.index[1]}});
    }
    // The record past the last vertex, as in the tests above. Repeating the last index keeps it a
    // bone that exists.
    one.push_back(one.back());
    two.push_back({{0, 0}, {0, 0}});

    // Nine layouts by three bone counts by bounds on or off: 54 jobs, each on fresh buffers.
    for (const Row& row : kRows)
        for (int bonesPerVertex : {1, 2, 4})
            for (bool bounds : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << row.name << ", " << bonesPerVertex << " bones, bounds " << bounds);
                const Layout& l = row.layout;
                Buffer in(l, kVertices), out(l, kVertices);
                for (int v = 0; v < kVertices; ++v)
                {
                    float* all = in.At(v, 0);
                    // Fills the whole vertex, whatever its channels, with values that differ by
                    // vertex and by word, so a read at a wrong offset or stride changes the
                    // result.
                    for (int f = 0; f < l.stride / 4; ++f)
                        all[f] = 0.25f * float(v + 1) - 0.5f * float(f % 5) + 0.125f * float(f);
                    if (l.tangentOffset >= 0)
                        in.At(v, l.tangentOffset)[3] = v % 2 ? 1.0f : -1.0f;
                    // What an output tangent holds before, for the rows that leave it.
                    float* outAll = out.At(v, 0);
                    for (int f = 0; f < l.stride / 4; ++f)
                        outAll[f] = 99.0f;
                }
                // The record type has to follow the bone count, since the job sees only an untyped
                // pointer and would read weights as indices if they did not match.
                const void* influences = bonesPerVertex == 1   ? static_cast<const void*>(one.data())
                                         : bonesPerVertex == 2 ? static_cast<const void*>(two.data())
                                                               : static_cast<const void*>(four.data());
                AABB box;
                SkinMeshInfo job = Job(in, out, kVertices, bonesPerVertex, influences, bones, 3);
                job.bindPoses = poses;
                job.rootMatrix = root;
                job.hasTangents = row.tangentFlag;
                job.boundsOutput = bounds ? &box : nullptr;
                DeformSkinnedMesh(job);

                // Starting from infinities, the first vertex sets both ends of every axis.
                Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
                for (int v = 0; v < kVertices; ++v)
                {
                    const Matrix4x4f m = reference.Blend(bonesPerVertex, four[size_t(v)]);
                    const Vector3f p = m.MultiplyPoint3(in.Get3(v, 0));
                    const Vector3f got = out.Get3(v, 0);
                    for (int i = 0; i < 3; ++i)
                        EXPECT_NEAR(got[i], p[i], 1e-4f) << "position " << v;
                    // Gathered from the reference's positions and not from the output, so the
                    // bounds are checked independently of the skinned vertices.
                    lo = Min(lo, p);
                    hi = Max(hi, p);
                    if (l.normalOffset >= 0)
                    {
                        // A direction, so the skin matrix's move does not apply, and the result is
                        // not normalised before it is compared.
                        const Vector3f n = m.MultiplyVector3(in.Get3(v, l.normalOffset));
                        const Vector3f gotN = out.Get3(v, l.normalOffset);
                        for (int i = 0; i < 3; ++i)
                            EXPECT_NEAR(gotN[i], n[i], 1e-4f) << "normal " << v;
                    }
                    if (l.tangentOffset >= 0)
                    {
                        const float* t = out.At(v, l.tangentOffset);
                        // Tangents are skinned only together with normals. In the row that has a
                        // tangent but no normal, all four words must still be the 99 written
                        // beforehand.
                        if (l.normalOffset >= 0)
                        {
                            const Vector3f e = m.MultiplyVector3(in.Get3(v, l.tangentOffset));
                            for (int i = 0; i < 3; ++i)
                                EXPECT_NEAR(t[i], e[i], 1e-4f) << "tangent " << v;
                            EXPECT_EQ(t[3], v % 2 ? 1.0f : -1.0f);
                        }
                        else
                        {
                            for (int i = 0; i < 4; ++i)
                                EXPECT_EQ(t[i], 99.0f) << "tangent left " << v;
                        }
                    }
                    // Compared exactly, because these words are only moved and no arithmetic
                    // touches them.
                    for (int w = 0; w < l.copySize / 4; ++w)
                        EXPECT_EQ(out.At(v, l.copyOffset)[w], in.At(v, l.copyOffset)[w]) << "copied " << v;
                }
                if (bounds)
                {
                    for (int i = 0; i < 3; ++i)
                    {
                        // The tolerance is absolute and matches the one for positions, since the
                        // box is made of the same sums.
                        EXPECT_NEAR(box.m_Center[i], (lo[i] + hi[i]) * 0.5f, 1e-4f);
                        EXPECT_NEAR(box.m_Extent[i], (hi[i] - lo[i]) * 0.5f, 1e-4f);
                    }
                }
            }
}

TEST(CpuSkinning, ThePackedRoutinesTakeOnlyTheirLayoutsAndAgreeWithTheGenericLoops)
{
    const Matrix4x4f bones[2] = {TurnedAndMoved(), Scale(2, 3, 4)};
    // The packed routines are called directly here, so the finished skin matrices have to be
    // supplied. With an identity root and no bind poses they are simply the bone matrices.
    std::vector<Matrix4x4f> skin(bones, bones + 2);
    // Two vertices with two working bones each, and a weightless record past the last one.
    const Influence4 four[3] = {{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{0.1f, 0.9f, 0, 0}, {1, 0, 1, 1}},
                                {{0, 0, 0, 0}, {0, 0, 0, 0}}};
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        Buffer in(row.layout, 2), routineOut(row.layout, 2), loopOut(row.layout, 2);
        for (int v = 0; v < 2; ++v)
            for (int f = 0; f < row.layout.stride / 4; ++f)
                in.At(v, 0)[f] = 1.5f * float(f) - float(v);
        SkinMeshInfo job = Job(in, routineOut, 2, 4, four, bones, 2);
        job.hasTangents = row.tangentFlag;
        job.skinMatrices = skin.data();
        // The routines are told the size of the copied block in 4-byte words, so 8 bytes are 2
        // words.
        const int words = row.layout.copySize / 4;
        // The return value says whether the job was taken. A declined job leaves nothing to
        // compare, so the loop moves on to the next row.
        EXPECT_EQ(TrySkinVerticesVFP(job, words), row.packedTakesRoutine);
        if (!row.packedTakesRoutine)
            continue;
        // The generic loop of the same job: the bounds rows never offer it to the routines.
        AABB box;
        SkinMeshInfo loop = Job(in, loopOut, 2, 4, four, bones, 2);
        loop.boundsOutput = &box;
        // The loop gets no skin matrices from the test, only the bones, and has to arrive at the
        // same vertices. Comparing every word of the stride afterwards covers the copied block as
        // well.
        DeformSkinnedMesh(loop);
        for (int v = 0; v < 2; ++v)
            for (int f = 0; f < row.layout.stride / 4; ++f)
                EXPECT_FLOAT_EQ(routineOut.At(v, 0)[f], loopOut.At(v, 0)[f]) << v << " " << f;
    }
    // Strides other than the packed ones are declined.
    Layout wide = kPacked;
    // Packed offsets with 8 unused bytes at the end of each vertex. The stride of 40 is accepted
    // above with a 4-word block; with 2 words it no longer fits the contents and must be refused.
    wide.stride = 40;
    Buffer in(wide, 1), out(wide, 1);
    SkinMeshInfo job = Job(in, out, 1, 4, four, bones, 2);
    job.skinMatrices = skin.data();
    EXPECT_FALSE(TrySkinVerticesVFP(job, 2));
}
} // namespace

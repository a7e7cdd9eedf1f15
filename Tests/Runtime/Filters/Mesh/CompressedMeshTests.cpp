/*
 * Packs small meshes, number arrays and rotation keys, then checks both the packed form (bit
 * width, item count, byte size) and what comes back from decoding. The mesh tests build a source
 * mesh, run Compress on it and read the packed vectors directly; where decoding matters,
 * Decompress fills a second, fresh mesh. The rest drive the packed vectors and the animation curve
 * without a mesh. Packing loses precision, so expected values are worked out from the quantisation
 * step, and exact equality is kept for values that must survive unchanged.
 */
#include "MeshTestSupport.h"
#include "Common/LogCapture.h"

#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <cmath>

namespace
{
class MeshCompression : public MeshTest
{
protected:
    // A mesh of `uv.size()` vertices at the origin with the given first UV set.
    MeshHandle MeshWithUV(const std::vector<Vector2f>& uv)
    {
        MeshHandle mesh = MakeMesh();
        std::vector<Vector3f> positions(uv.size(), Vector3f(0, 0, 0));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), int(positions.size())));
        EXPECT_TRUE(mesh->SetUV(uv.data(), int(uv.size())));
        return mesh;
    }

    static std::vector<uint32_t> Unpacked(const PackedIntVector& v)
    {
        // UnpackInts receives only a destination pointer, so the buffer must already have room for
        // m_NumItems values.
        std::vector<uint32_t> out(v.m_NumItems);
        v.UnpackInts(out.data());
        return out;
    }
};
}

TEST_F(MeshCompression, UVBitsWidenWithTheirSpan)
{
    // A span of 4 adds two bits to the 16, while 0.4 has a log2 of about -1.32, which rounds up to
    // -1 and gives 15.
    struct Case
    {
        float high;
        int bits;  // 16 + ceil(log2(span))
    } cases[] = {{1.0f, 16}, {4.0f, 18}, {0.4f, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.high);
        // The second coordinate reaches only half of `high`, so the first one decides the span.
        // Two vertices of two coordinates make the four items expected below.
        MeshHandle mesh = MeshWithUV({Vector2f(0, 0), Vector2f(c.high, c.high * 0.5f)});
        CompressedMesh packed;
        packed.Compress(*mesh, 1);
        EXPECT_EQ(packed.m_UV.m_NumItems, 4u);
        EXPECT_EQ(packed.m_UV.m_BitSize, c.bits);
        // Items are packed without padding between them and only the total is rounded up to whole
        // bytes: 4 items of 15 bits are 60 bits, so 8 bytes.
        EXPECT_EQ(packed.m_UV.m_Data.size(), size_t(std::ceil(4 * c.bits / 8.0)));
    }
}

TEST_F(MeshCompression, BoneWeightsQuantiseToThirtyFirstsWithTheImpliedFourth)
{
    // Weights are stored until they add up to 31, and the bones stop with them: 15 + 16 ends the
    // second row after two. If three weights fall short, the remainder belongs to the fourth,
    // which is not stored, but all four bones are. In the third row 15 + 9 + 6 = 30, so the fourth
    // bone decodes to 1/31 although its source weight was 0.
    struct Case
    {
        float weights[4];
        std::vector<uint32_t> stored;
        std::vector<uint32_t> bones;  // stored bone indices (bone k is 10 + k)
        float decoded[4];             // in 31sts
    } cases[] = {
        {{1, 0, 0, 0}, {31}, {10}, {31, 0, 0, 0}},
        {{0.5f, 0.5f, 0, 0}, {15, 16}, {10, 11}, {15, 16, 0, 0}},
        {{0.5f, 0.3f, 0.2f, 0}, {15, 9, 6}, {10, 11, 12, 13}, {15, 9, 6, 1}},
        {{0.4f, 0.3f, 0.2f, 0.1f}, {12, 9, 6}, {10, 11, 12, 13}, {12, 9, 6, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        MeshHandle mesh = MakeMesh();
        const Vector3f position(0, 0, 0);
        ASSERT_TRUE(mesh->SetVertices(&position, 1));
        BoneInfluence influence;
        for (int k = 0; k < 4; ++k)
        {
            influence.weight[k] = c.weights[k];
            influence.boneIndex[k] = 10 + k;
        }
        ASSERT_TRUE(mesh->SetBoneWeights(&influence, 1));
        CompressedMesh packed;
        packed.Compress(*mesh, 1);
        EXPECT_EQ(Unpacked(packed.m_Weights), c.stored);
        EXPECT_EQ(Unpacked(packed.m_BoneIndices), c.bones);

        MeshHandle decoded = MakeMesh();
        std::string problem;
        ASSERT_TRUE(packed.Decompress(*decoded, problem)) << problem;
        ASSERT_EQ(decoded->GetSkin().size(), 1u);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(decoded->GetSkin()[0].weight[k], c.decoded[k] / 31.0f) << k;
        EXPECT_EQ(decoded->GetSkin()[0].boneIndex[0], 10);
    }
}

TEST_F(MeshCompression, IndicesTakeTheBitsOfTheLargest)
{
    // 2^24 needs 25 bits, though 2^24 + 1 rounds to 2^24 in single precision.
    const std::pair<uint32_t, int> cases[] = {{255u, 8}, {256u, 9}, {16777216u, 25}, {0xFFFFFFFFu, 32}};
    for (const auto& [largest, bits] : cases)
    {
        PackedIntVector v;
        // The largest value sits between two smaller ones, so the width has to come from the whole
        // array and not from its first or last item.
        const uint32_t values[3] = {0, largest, 7};
        v.PackInts(values, 3);
        EXPECT_EQ(v.m_BitSize, bits);
        EXPECT_EQ(Unpacked(v), std::vector<uint32_t>(values, values + 3));
    }
    // When the largest value is 0 no bits are needed, so the width is 0 and no bytes are stored.
    // This also exercises 16-bit input.
    PackedIntVector zeros;
    const uint16_t none[2] = {0, 0};
    zeros.PackInts(none, 2);
    EXPECT_EQ(zeros.m_BitSize, 0);
    EXPECT_TRUE(zeros.m_Data.empty());
}

TEST_F(MeshCompression, FloatsQuantiseTowardsTheStartAndEqualValuesDecodeExactly)
{
    const float values[4] = {-3.0f, 0.123456f, 2.0f, 1.999999f};
    PackedFloatVector v;
    // With 20 bits the range of 5 is cut into 2^20 - 1 = 1048575 steps, the divisor in the
    // tolerance below.
    v.PackFloats(values, 4, 20, false);
    EXPECT_EQ(v.m_Start, -3.0f);
    EXPECT_EQ(v.m_Range, 5.0f);
    EXPECT_EQ(v.m_Data.size(), 10u);  // 80 bits
    float out[4];
    v.UnpackFloats(out);
    for (int i = 0; i < 4; ++i)
    {
        // Quantising drops the fraction of a step, so a decoded value may lie up to one step below
        // its source but not above it, apart from float rounding.
        EXPECT_LE(out[i], values[i] + 1e-6f);
        EXPECT_NEAR(out[i], values[i], 5.0 / 1048575);
    }
    float tail[2];
    // Reads two items beginning at item 2, which at 20 bits each starts at bit 40. It must agree
    // with the full decode above.
    v.UnpackFloats(tail, 2, 2);
    EXPECT_EQ(tail[0], out[2]);

    // Equal values have a span of zero, so there is nothing to scale by and each item must come
    // back as the start itself, hence the exact comparisons.
    const float same[3] = {0.7f, 0.7f, 0.7f};
    PackedFloatVector flat;
    flat.PackFloats(same, 3, 8, false);
    flat.UnpackFloats(out);
    EXPECT_EQ(out[0], 0.7f);
    EXPECT_EQ(out[2], 0.7f);
}

TEST_F(MeshCompression, NormalsRebuildTheirZAndFallBackToUnitXYPastTheSphere)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    // x and y share one span [-0.8, 0.8]; -0.6 quantises to -0.6055, past the unit circle.
    const Vector3f normals[3] = {Vector3f(0, 0, -1), Vector3f(0.8f, 0.6f, 0), Vector3f(-0.8f, -0.6f, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    CompressedMesh packed;
    packed.Compress(*mesh, 1);
    MeshHandle decoded = MakeMesh();
    std::string problem;
    ASSERT_TRUE(packed.Decompress(*decoded, problem)) << problem;
    ASSERT_EQ(decoded->GetNormals().size(), 3u);
    const Vector3f& past = decoded->GetNormals()[2];
    EXPECT_EQ(past.z, 0.0f);
    EXPECT_NEAR(std::sqrt(past.x * past.x + past.y * past.y), 1.0, 1e-6);
    // The expected y follows the 8-bit quantisation: (-0.6 + 0.8) / 1.6 * 255 = 31.875 is cut to
    // 31, which decodes to about -0.6055. Then x² + y² is about 1.0066, which leaves no real root
    // for z, so z becomes 0 and x and y are divided by their length.
    const double x = -0.8, y = 31 * 1.6 / 255 - 0.8, length = std::sqrt(x * x + y * y);
    EXPECT_NEAR(past.x, x / length, 1e-5);
    EXPECT_NEAR(past.y, y / length, 1e-5);
    // x and y cannot tell which way z points, so this checks that its sign survives. The zeros
    // decode to about -0.003, which keeps the rebuilt z well within the tolerance.
    EXPECT_NEAR(decoded->GetNormals()[0].z, -1.0f, 1e-4);
}

TEST_F(MeshCompression, OnlyASecondUVSetIsDroppedWithTheMessage)
{
    MeshHandle mesh = MakeMesh();
    const Vector3f position(0, 0, 0);
    const Vector2f uv(0.5f, 0.5f);
    ASSERT_TRUE(mesh->SetVertices(&position, 1));
    ASSERT_TRUE(mesh->SetUV1(&uv, 1));
    // The capture starts after the mesh is set up, so the single entry expected is the one from
    // Compress.
    LogCapture log;
    CompressedMesh packed;
    packed.Compress(*mesh, 1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will be "
              "dropped.");
    EXPECT_EQ(packed.m_UV.m_NumItems, 0u);
}

TEST_F(MeshCompression, QuaternionsKeepTheirLargestComponentInThreeBits)
{
    const Quaternionf values[2] = {Quaternionf(0, 0, 0, 1), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)};
    PackedQuatVector v;
    v.PackQuats(values, 2);
    ASSERT_EQ(v.m_Data.size(), 8u);
    // Each quaternion takes four bytes. The low two bits of the first byte give the index of the
    // largest component, here 3 for w, and the third bit is clear because that component is
    // positive.
    EXPECT_EQ(v.m_Data[0] & 7, 3);
    EXPECT_EQ(v.m_Data[4] & 7, 0);  // ties favour x
    Quaternionf out[2];
    v.UnpackQuats(out);
    EXPECT_NEAR(out[0].x, 0, 0.002);
    EXPECT_NEAR(out[0].y, 0, 0.002);
    EXPECT_NEAR(out[0].z, 0, 0.002);
    EXPECT_NEAR(out[0].w, 1, 0.002);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(out[1][k], 0.5, 0.004);

    const Quaternionf negative(0, -0.8f, 0, 0.6f);
    PackedQuatVector n;
    n.PackQuats(&negative, 1);
    // Index 1 for y, plus 4 because it is negative. Decoding must give back -0.8 and not the
    // negated quaternion, though both describe the same rotation.
    EXPECT_EQ(n.m_Data[0] & 7, 1 | 4);
    n.UnpackQuats(out);
    EXPECT_NEAR(out[0].y, -0.8, 0.004);
}

TEST_F(MeshCompression, RotationCurveKeysDecodeTimesInHundredthsAndShareSlopes)
{
    std::vector<QuaternionKeyframe> keys(3);
    const float times[3] = {0.0f, 0.25f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        keys[size_t(i)].time = times[i];
        keys[size_t(i)].value = Quaternionf(0, 0, 0, 1);
        keys[size_t(i)].inSlope = Quaternionf(0.1f * i, 0, 0, 0);
        keys[size_t(i)].outSlope = keys[size_t(i)].inSlope;
    }
    CompressedAnimationCurve curve;
    curve.CompressQuatKeys(keys.data(), 3);
    // Three keys of four components: the out-slopes equal the in-slopes, so one set serves both.
    // Once they differ, as further down, the count doubles to 24.
    EXPECT_EQ(curve.m_Slopes.m_NumItems, 12u);
    // Times are stored as differences in hundredths of a second: 0, 25, then 100 - 25 = 75.
    // Decoding adds them up again.
    EXPECT_EQ(Unpacked(curve.m_Times), std::vector<uint32_t>({0, 25, 75}));
    std::vector<QuaternionKeyframe> decoded;
    ASSERT_TRUE(curve.DecompressQuatKeys(decoded));
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_FLOAT_EQ(decoded[1].time, 0.25f);
    EXPECT_FLOAT_EQ(decoded[2].time, 1.0f);
    // The slopes span 0 to 0.2 and the tolerance is one step of a 6-bit quantisation, 0.2 / 63.
    EXPECT_NEAR(decoded[2].inSlope.x, 0.2f, 0.2 / 63);
    EXPECT_EQ(decoded[2].outSlope.x, decoded[2].inSlope.x);

    // Out-slopes that differ from the in-slopes (and a not-a-number in-slope) are kept;
    // keys 0.005 s apart collapse.
    for (QuaternionKeyframe& key : keys)
        key.outSlope = Quaternionf(9, 9, 9, 9);
    keys[0].inSlope.y = std::nanf("");
    keys[1].time = 0.005f;
    CompressedAnimationCurve separate;
    separate.CompressQuatKeys(keys.data(), 3);
    EXPECT_EQ(separate.m_Slopes.m_NumItems, 24u);
    ASSERT_TRUE(separate.DecompressQuatKeys(decoded));
    // 0.005 s is half a hundredth and is cut to 0, so the second key lands on the time of the
    // first.
    EXPECT_EQ(decoded[1].time, 0.0f);
    // 9 is the top of the slopes' span, so it decodes almost exactly, provided the not-a-number
    // slope of the first key does not spoil the range shared by the others.
    EXPECT_NEAR(decoded[1].outSlope.x, 9.0f, 1e-3);

    // Values that do not cover the keys are refused.
    separate.m_Values.m_NumItems = 2;
    EXPECT_EQ(separate.DecodedKeyCount(), -1);
    EXPECT_FALSE(separate.DecompressQuatKeys(decoded));
}

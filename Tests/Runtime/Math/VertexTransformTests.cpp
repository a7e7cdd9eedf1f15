/*
 * Compares the strided transform routines and the skinning routines with plain scalar versions of
 * the same arithmetic, mostly on random vertices. A layout or variant record describes one
 * routine's vertex format; buffer sizes and offsets follow from it, so it has to agree with what
 * the routine reads and writes. Both sides run on the same input and the results are compared
 * record by record, copied words by their bits. A guard word behind the output shows a write past
 * the last record.
 */
#include "MathTestHelpers.h"

#include "Runtime/Math/VertexTransforms.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Compared by its bits through WordsEqual. As a float the pattern is finite, about -6.26e18, not a
// NaN, so keeping it in a float vector doesn't change it.
const uint32_t kGuard = 0xDEADBEEF;

// Scalar reference: M·(p, 1) for points, the 3x3 for directions.
void RefPoint(const float* m, const float* p, float* out)
{
    // The matrix is stored by columns: row 0 reads m[0], m[4], m[8] and the translation m[12]. The
    // bottom row is ignored, so there is no divide by w. out must not overlap p, which is still
    // read after out[0] is written.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}
void RefDirection(const float* m, const float* d, float* out)
{
    // Elements 12 to 14 are left out, so a translation doesn't change a direction. The 3x3 is
    // applied as it is, without inverse transpose or normalising.
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * d[0] + m[4 + r] * d[1] + m[8 + r] * d[2];
}

::testing::AssertionResult FloatsNear(const float* a, const float* b, int count, float eps = 1e-4f)
{
    // The tolerance has an absolute and a relative part: for b = 0 it is eps, for b = 100 it is
    // 101 times eps, 0.0101 by default. Writing the test as a negated <= makes a NaN on either
    // side fail, since a comparison with NaN is false.
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(a[i] - b[i]) <= eps * (1.0f + std::fabs(b[i]))))
            return ::testing::AssertionFailure() << "float " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// count is in 4-byte words. Comparing memory tells -0 from +0 and accepts equal NaN patterns,
// neither of which a float == would do.
bool WordsEqual(const void* a, const void* b, int count) { return std::memcmp(a, b, count * 4) == 0; }

enum Attributes
{
    kXYZ,
    kXYZN,
    kXYZNT
};

// Turns a vertex format into byte offsets for the source and a float count for the packed output,
// which has no padding. With kXYZNT, two words and 4 bytes of padding, the words start at 24, the
// tangent at 32, the stride is 32 + 16 + 4 = 52, and the output takes 6 + 2 + 4 = 12 floats.
struct StridedLayout
{
    Attributes attributes;
    int words;
    int padding;  // extra bytes per source vertex beyond what the routine reads

    bool Normal() const { return attributes != kXYZ; }
    bool Tangent() const { return attributes == kXYZNT; }
    // Source record: position, normal, the words, tangent, padding.
    int WordOffset() const { return Normal() ? 24 : 12; }
    int TangentOffset() const { return WordOffset() + words * 4; }
    int Stride() const { return TangentOffset() + (Tangent() ? 16 : 0) + padding; }
    int OutputFloats() const { return (Normal() ? 6 : 3) + words + (Tangent() ? 4 : 0); }
};

void RunStrided(const StridedLayout& layout, const uint8_t* src, int vertexCount, const float* m, float* out)
{
    // The routines take this end pointer, not a vertex count; it lies a whole number of strides
    // from src, padding included.
    const uint8_t* end = src + layout.Stride() * vertexCount;
    const uint8_t* add = src + layout.WordOffset();
    switch (layout.attributes)
    {
    case kXYZ: kTransformVerticesStridedXYZ[layout.words](src, end, add, m, out, layout.Stride()); break;
    case kXYZN: kTransformVerticesStridedXYZN[layout.words](src, end, add, m, out, layout.Stride()); break;
    case kXYZNT:
        kTransformVerticesStridedXYZNT[layout.words](src, end, add, m, out, layout.Stride(), src + layout.TangentOffset());
        break;
    }
}

// Walks the same records with the scalar helpers and writes position, normal, words and tangent in
// turn, moving out forward after each part, so the output is packed just as OutputFloats() counts
// it.
void ReferenceStrided(const StridedLayout& layout, const uint8_t* src, int vertexCount, const float* m, float* out)
{
    for (int v = 0; v < vertexCount; ++v)
    {
        const uint8_t* record = src + v * layout.Stride();
        const float* p = reinterpret_cast<const float*>(record);
        RefPoint(m, p, out);
        out += 3;
        if (layout.Normal())
        {
            RefDirection(m, p + 3, out);
            out += 3;
        }
        std::memcpy(out, record + layout.WordOffset(), layout.words * 4);
        out += layout.words;
        if (layout.Tangent())
        {
            const float* t = reinterpret_cast<const float*>(record + layout.TangentOffset());
            RefDirection(m, t, out);
            out[3] = t[3];
            out += 4;
        }
    }
}

std::vector<uint8_t> RandomBytes(MathRandom& rnd, size_t size)
{
    // Floats in a sane range; the copied words are checked bit for bit, so any pattern will do.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        float f = rnd.Range(-10, 10);
        std::memcpy(&bytes[i], &f, 4);
    }
    return bytes;
}
}

TEST(VertexTransforms, StridedRoutinesMatchReferenceForEveryLayout)
{
    // Three attribute sets, six word counts and three paddings make 54 layouts. Of the vertex
    // counts, 37 is odd, so a routine that works on groups of vertices has a remainder to handle.
    MathRandom rnd(7);
    for (Attributes attributes : {kXYZ, kXYZN, kXYZNT})
        for (int words = 0; words <= 5; ++words)
            for (int padding : {0, 4, 12})
            {
                StridedLayout layout{attributes, words, padding};
                SCOPED_TRACE(::testing::Message() << "attributes " << attributes << " words " << words << " stride "
                                                  << layout.Stride());
                Matrix4x4f m = rnd.Matrix();
                for (int count : {1, 2, 37})
                {
                    std::vector<uint8_t> src = RandomBytes(rnd, layout.Stride() * count);
                    const int outFloats = layout.OutputFloats() * count;
                    std::vector<float> out(outFloats + 4);
                    out[outFloats] = std::bit_cast<float>(kGuard);
                    std::vector<float> expected(outFloats);
                    RunStrided(layout, src.data(), count, m.m_Data, out.data());
                    ReferenceStrided(layout, src.data(), count, m.m_Data, expected.data());

                    // Per record: transformed floats compare with a tolerance, copied words exactly.
                    const int rec = layout.OutputFloats();
                    const int wordsAt = layout.Normal() ? 6 : 3;
                    for (int v = 0; v < count; ++v)
                    {
                        const float* o = &out[v * rec];
                        const float* e = &expected[v * rec];
                        ASSERT_TRUE(FloatsNear(o, e, wordsAt)) << "vertex " << v;
                        ASSERT_TRUE(WordsEqual(o + wordsAt, e + wordsAt, words)) << "vertex " << v;
                        if (layout.Tangent())
                        {
                            // With two words a tangent record has 12 floats: words at 6 and 7, the
                            // tangent's direction at 8 to 10, and its last float at rec - 1 = 11.
                            ASSERT_TRUE(FloatsNear(o + wordsAt + words, e + wordsAt + words, 3));
                            // Handedness passes through untouched.
                            ASSERT_TRUE(WordsEqual(o + rec - 1, e + rec - 1, 1));
                        }
                    }
                    EXPECT_TRUE(WordsEqual(&out[outFloats], &kGuard, 1)) << "wrote past the packed output";
                }
            }
}

// Position, normal and two words in 32-byte records, the batcher's layout, which has a
// vector path of its own: bit for bit the formulas in the routines' order, (t + m0·x) + m1·y
// + m2·z for points and (m0·x + m1·y) + m2·z for normals, signed zeros included; the same
// with the words in another array (the plain path); never past the last record.
TEST(VertexTransforms, PositionNormalAndTwoWordsMatchTheFormulasBitForBit)
{
    MathRandom rnd(11);
    Matrix4x4f m = rnd.Matrix();
    // Positive first-row entries of the 3x3: a normal of three -0 turns into -0 there.
    m.m_Data[0] = 0.5f;
    m.m_Data[4] = 0.25f;
    m.m_Data[8] = 2.0f;
    const float* c = m.m_Data;
    for (bool wordsApart : {false, true})
        for (int count : {1, 2, 3, 8, 37})
        {
            SCOPED_TRACE(::testing::Message() << "count " << count << (wordsApart ? ", words apart" : ""));
            std::vector<float> src(size_t(8 * count)), words(size_t(8 * count));
            for (float& f : src)
                f = rnd.Range(-10, 10);
            for (float& f : words)
                f = rnd.Range(-10, 10);
            // Signed zeros on the first vertex: a position of +0 and -0, a normal of -0.
            for (int k = 0; k < 6; ++k)
                src[size_t(k)] = k == 1 || k >= 3 ? -0.0f : 0.0f;
            std::vector<float> out(size_t(8 * count + 1));
            out.back() = std::bit_cast<float>(kGuard);
            // In both cases the words start 6 floats in and step by 8, since the routine has one
            // stride for vertices and words alike.
            const float* add = wordsApart ? words.data() + 6 : src.data() + 6;
            s_TransformVertices_Strided_XYZN_2_VFP(src.data(), src.data() + 8 * count, add, c, out.data(), 32);
            for (int v = 0; v < count; ++v)
            {
                const float* p = &src[size_t(8 * v)];
                const float* w = add + 8 * v;
                float expected[8];
                for (int r = 0; r < 3; ++r)
                {
                    // One addition per statement keeps the order the test pins down: float
                    // addition isn't associative, and another grouping could round differently and
                    // fail the bit comparison.
                    float point = c[12 + r] + c[r] * p[0];
                    point = point + c[4 + r] * p[1];
                    expected[r] = point + c[8 + r] * p[2];
                    // On the first vertex row 0 gives 0.5 · -0 = -0, and adding two more products
                    // of -0 keeps it -0. A sum begun from +0 would end as +0, which WordsEqual
                    // rejects.
                    float normal = c[r] * p[3];
                    normal = normal + c[4 + r] * p[4];
                    expected[3 + r] = normal + c[8 + r] * p[5];
                }
                expected[6] = w[0];
                expected[7] = w[1];
                ASSERT_TRUE(WordsEqual(&out[size_t(8 * v)], expected, 8)) << "vertex " << v;
            }
            EXPECT_TRUE(WordsEqual(&out.back(), &kGuard, 1)) << "wrote past the last record";
        }
}

TEST(VertexTransforms, StridedRangeBounds)
{
    // begin + stride = end writes exactly one record; an empty range writes nothing.
    float src[8] = {1, 2, 3, 0.5f, 0.25f, 0.125f, 9, 9};
    float out[8];
    for (float& f : out)
        std::memcpy(&f, &kGuard, 4);
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 1, 1), Quaternionf::identity(), Vector3f(2, 2, 2));
    s_TransformVertices_Strided_XYZ_0_VFP(src, src, nullptr, m.m_Data, out, 32);
    EXPECT_TRUE(WordsEqual(&out[0], &kGuard, 1));
    s_TransformVertices_Strided_XYZ_0_VFP(src, reinterpret_cast<uint8_t*>(src) + 32, nullptr, m.m_Data, out, 32);
    // Scale 2 and translation 1 take (1, 2, 3) to (3, 5, 7). These values are exact in float, so
    // EXPECT_EQ is enough.
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[2], 7.0f);
    EXPECT_TRUE(WordsEqual(&out[3], &kGuard, 1));

    // Normals are not renormalised.
    s_TransformVertices_Strided_XYZN_0_VFP(src, src + 8, nullptr, m.m_Data, out, 32);
    // The normal (0.5, 0.25, 0.125) is doubled to (1, 0.5, 0.25), and the translation isn't added.
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[5], 0.25f);
}

namespace
{
// One skinning routine with the format it works on. RecordFloats and InfluenceWords size the
// buffers from these fields, so a wrong entry would make the routine run over the wrong amount of
// memory.
struct SkinVariant
{
    SkinVerticesFunc func;
    int bones;
    bool normals;
    int words;
};

const SkinVariant kSkinVariants[] = {
    {s_SkinVertices_VFP, 1, true, 2},
    {s_SkinVertices_Copy4Ints_VFP, 1, true, 4},
    {s_SkinVertices_NoNormals_VFP, 1, false, 2},
    {s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4},
    {s_SkinVertices2Bones_VFP, 2, true, 2},
    {s_SkinVertices2Bones_Copy4Ints_VFP, 2, true, 4},
    {s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2},
    {s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4},
    {s_SkinVertices4Bones_VFP, 4, true, 2},
    {s_SkinVertices4Bones_Copy4Ints_VFP, 4, true, 4},
    {s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2},
    {s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4},
};

int RecordFloats(const SkinVariant& v) { return (v.normals ? 6 : 3) + v.words; }
// A single bone needs just its index; otherwise each bone has a weight and an index, so four bones
// take 8 words.
int InfluenceWords(const SkinVariant& v) { return v.bones == 1 ? 1 : v.bones * 2; }

// Influences as words: the weights (floats), then the indices.
std::vector<uint32_t> RandomInfluences(MathRandom& rnd, const SkinVariant& v, int count, int boneCount)
{
    std::vector<uint32_t> words;
    for (int i = 0; i < count; ++i)
    {
        if (v.bones > 1)
            for (int k = 0; k < v.bones; ++k)
            {
                // The weights are drawn independently and needn't add up to 1; routine and
                // reference both have to use them as they are.
                float w = rnd.Range(0, 1);
                uint32_t bits;
                std::memcpy(&bits, &w, 4);
                words.push_back(bits);
            }
        for (int k = 0; k < v.bones; ++k)
            words.push_back(static_cast<uint32_t>(rnd.Int(0, boneCount - 1)));
    }
    return words;
}

// Blends the bone matrices by weight first and then transforms each vertex once with the result.
// Source, output and influences advance together, one record each per vertex.
void ReferenceSkin(const SkinVariant& v, const float* bones, const float* src, int count, const uint32_t* influences,
                   float* out)
{
    const int rec = RecordFloats(v);
    for (int i = 0; i < count; ++i, src += rec, out += rec, influences += InfluenceWords(v))
    {
        float b[16] = {};
        for (int k = 0; k < v.bones; ++k)
        {
            float weight = 1.0f;
            if (v.bones > 1)
                std::memcpy(&weight, &influences[k], 4);
            // Indices follow the weights: with two bones they are words 2 and 3. A matrix takes 16
            // floats, so bone 3 begins at float 48.
            const float* m = bones + 16 * influences[v.bones > 1 ? v.bones + k : 0];
            for (int e = 0; e < 16; ++e)
                b[e] += weight * m[e];
        }
        RefPoint(b, src, out);
        if (v.normals)
            RefDirection(b, src + 3, out + 3);
        std::memcpy(out + (v.normals ? 6 : 3), src + (v.normals ? 6 : 3), v.words * 4);
    }
}
}

TEST(VertexTransforms, SkinningRoutinesMatchReference)
{
    MathRandom rnd(11);
    const int kBoneCount = 9;
    // The matrices lie next to each other, and the routines get the address of the first as one
    // array of 16 floats per bone.
    std::vector<Matrix4x4f> bones(kBoneCount);
    for (Matrix4x4f& m : bones)
        m.SetTRS(rnd.Vector(), rnd.Rotation(), Vector3f(rnd.Range(0.5f, 2), rnd.Range(0.5f, 2), rnd.Range(0.5f, 2)));

    for (const SkinVariant& v : kSkinVariants)
    {
        SCOPED_TRACE(::testing::Message() << "bones " << v.bones << " normals " << v.normals << " words " << v.words);
        for (int count : {1, 3, 50})
        {
            const int rec = RecordFloats(v);
            std::vector<uint8_t> srcBytes = RandomBytes(rnd, rec * 4 * count);
            const float* src = reinterpret_cast<const float*>(srcBytes.data());
            std::vector<uint32_t> influences = RandomInfluences(rnd, v, count, kBoneCount);
            std::vector<float> out(rec * count + 1), expected(rec * count);
            out[rec * count] = std::bit_cast<float>(kGuard);

            v.func(bones[0].m_Data, src, src + rec * count, influences.data(), out.data());
            ReferenceSkin(v, bones[0].m_Data, src, count, influences.data(), expected.data());
            const int wordsAt = v.normals ? 6 : 3;
            for (int i = 0; i < count; ++i)
            {
                ASSERT_TRUE(FloatsNear(&out[i * rec], &expected[i * rec], wordsAt)) << "vertex " << i;
                ASSERT_TRUE(WordsEqual(&out[i * rec + wordsAt], &expected[i * rec + wordsAt], v.words)) << "vertex " << i;
            }
            EXPECT_TRUE(WordsEqual(&out[rec * count], &kGuard, 1)) << "wrote past the output";
        }
    }
}

TEST(VertexTransforms, SkinningBlendsAsStored)
{
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(2, 0, 0));
    bones[1].SetTranslate(Vector3f(0, 2, 0));

    // Two half weights on two translations move the vertex by their average.
    float src[8] = {1, 1, 1, 0, 0, 1, 7, 8};
    struct
    {
        float weight[2];
        int32_t index[2];
    } influence = {{0.5f, 0.5f}, {0, 1}};
    float out[8];
    // Half of each translation adds up to (1, 1, 0), taking (1, 1, 1) to (2, 2, 1). The weights
    // sum to 1 and neither matrix turns anything, so the normal stays (0, 0, 1).
    s_SkinVertices2Bones_VFP(bones[0].m_Data, src, src + 8, &influence, out);
    const float moved[6] = {2, 2, 1, 0, 0, 1};
    EXPECT_TRUE(FloatsNear(out, moved, 6, 1e-6f));
    EXPECT_TRUE(WordsEqual(out + 6, src + 6, 2));

    // A uniform scale of 2 doubles the normal's length: no renormalisation.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 2));
    int32_t index = 0;
    s_SkinVertices_VFP(scale.m_Data, src, src + 8, &index, out);
    EXPECT_FLOAT_EQ(Magnitude(Vector3f(out + 3)), 2.0f);

    // An empty range writes nothing.
    float untouched[8];
    std::memcpy(untouched, out, sizeof(out));
    s_SkinVertices4Bones_VFP(scale.m_Data, src, src, &index, out);
    EXPECT_TRUE(WordsEqual(out, untouched, 8));
}

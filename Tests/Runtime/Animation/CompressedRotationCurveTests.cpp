#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The packed forms that compressed clips store their rotation curves in, by the cases of the
// stored form: bit layouts written out by hand, least significant bit first.
namespace
{
QuaternionKeyframe RotationKey(float time, Quaternionf value = Quaternionf(0, 0, 0, 1),
                               Quaternionf inSlope = Quaternionf(0, 0, 0, 0),
                               Quaternionf outSlope = Quaternionf(0, 0, 0, 0))
{
    return QuaternionKeyframe{time, value, inSlope, outSlope};
}

std::vector<float> KeyTimes(const std::vector<QuaternionKeyframe>& keys)
{
    std::vector<float> times;
    for (const QuaternionKeyframe& key : keys)
        times.push_back(key.time);
    return times;
}

std::vector<QuaternionKeyframe> RoundTrip(const std::vector<QuaternionKeyframe>& keys,
                                          CompressedAnimationCurve* packed = nullptr)
{
    CompressedAnimationCurve curve;
    curve.CompressQuatKeys(keys.data(), uint32_t(keys.size()));
    std::vector<QuaternionKeyframe> back;
    EXPECT_TRUE(curve.DecompressQuatKeys(back));
    if (packed)
        *packed = curve;
    return back;
}
}

// A stored curve of no keys reads into no keys: nothing is decoded through the keys' pointer,
// which an empty array leaves null (the sanitizer build checks the pointer arithmetic).
TEST(CompressedRotationCurve, ACurveOfNoKeysReadsBackEmptyAndUnit)
{
    CompressedAnimationCurve curve;
    curve.CompressQuatKeys(nullptr, 0);
    bool unit = false;
    EXPECT_TRUE(curve.DecompressQuatKeys(nullptr, &unit));
    EXPECT_TRUE(unit);
    EXPECT_TRUE(RoundTrip({}).empty());
}

TEST(CompressedRotationCurve, TimesAreDeltasOfHundredthsInTheFewestBits)
{
    CompressedAnimationCurve packed;
    std::vector<QuaternionKeyframe> back = RoundTrip({RotationKey(0), RotationKey(0.5f), RotationKey(1)}, &packed);
    // Deltas 0, 50, 50 in 6 bits (ceil(log2 51)): 000000 | 110010 | 110010 from bit 0 up.
    EXPECT_EQ(packed.m_Times.m_NumItems, 3u);
    EXPECT_EQ(packed.m_Times.m_BitSize, 6);
    EXPECT_EQ(packed.m_Times.m_Data, (std::vector<uint8_t>{0x80, 0x2c, 0x03}));
    EXPECT_EQ(KeyTimes(back), (std::vector<float>{0, 0.5f, 1}));

    // Negative times come back shifted to start at 0; hundredths are truncated.
    EXPECT_EQ(KeyTimes(RoundTrip({RotationKey(-0.25f), RotationKey(0.75f)})), (std::vector<float>{0, 1}));
    EXPECT_EQ(KeyTimes(RoundTrip({RotationKey(0.019f)})), std::vector<float>{0.01f});
}

TEST(CompressedRotationCurve, TimesReadBackKeepTheirHundredthsWhenPackedAgain)
{
    // 0.53 s reads back as the float just below it (52.99999 hundredths); every time read
    // back from whole hundredths must pack to the same hundredths again, or each copy of a
    // compressed clip moves keys a hundredth earlier. 0.019 s still truncates to 0.01 s.
    std::vector<QuaternionKeyframe> keys;
    for (int h = 0; h <= 100000; h += 53)
        keys.push_back(RotationKey(float(double(h) * 0.01)));
    CompressedAnimationCurve first, second;
    std::vector<QuaternionKeyframe> back = RoundTrip(keys, &first);
    RoundTrip(back, &second);
    EXPECT_EQ(first.m_Times.m_Data, second.m_Times.m_Data);
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(back[i].time, keys[i].time) << i;
    EXPECT_EQ(KeyTimes(RoundTrip({RotationKey(0.53f)})), std::vector<float>{0.53f});
    EXPECT_EQ(KeyTimes(RoundTrip({RotationKey(0.019f)})), std::vector<float>{0.01f});
}

TEST(CompressedRotationCurve, TheIdentityPacksWithItsHeaderAndHalfwayItems)
{
    PackedQuatVector packed;
    Quaternionf identity(0, 0, 0, 1);
    packed.PackQuats(&identity, 1);
    // Header 3 (w left out, positive), then x in 9 bits (255), y and z in 10 bits (511 each):
    // 3 | 255 << 3 | 511 << 12 | 511 << 22 = 0x7fdff7fb.
    EXPECT_EQ(packed.m_Data, (std::vector<uint8_t>{0xfb, 0xf7, 0xdf, 0x7f}));
    Quaternionf back;
    packed.UnpackQuats(&back);
    EXPECT_NEAR(back.x, 255.0 / 255.5 - 1.0, 1e-7);   // −0.001957
    EXPECT_NEAR(back.y, 511.0 / 511.5 - 1.0, 1e-7);   // −0.000978
    EXPECT_NEAR(back.z, 511.0 / 511.5 - 1.0, 1e-7);
    EXPECT_NEAR(back.w, std::sqrt(1.0 - 3.83e-6 - 2 * 9.556e-7), 2e-6);  // 0.999997
}

TEST(CompressedRotationCurve, OutSlopesAreStoredUnlessEveryKeyHasEqualSlopes)
{
    Quaternionf a(0.1f, 0.2f, -0.3f, 0.4f), b(-0.5f, 0.25f, 0.0f, 0.125f);
    CompressedAnimationCurve packed;
    RoundTrip({RotationKey(0, Quaternionf(0, 0, 0, 1), a, a), RotationKey(1, Quaternionf(0, 0, 0, 1), b, b)}, &packed);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 8u);  // 4n

    // One corner (numeric slopes that differ) keeps every out-slope.
    std::vector<QuaternionKeyframe> back =
        RoundTrip({RotationKey(0, Quaternionf(0, 0, 0, 1), a, a), RotationKey(1, Quaternionf(0, 0, 0, 1), a, b)}, &packed);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 16u);  // 8n
    ASSERT_EQ(back.size(), 2u);
    // 6 bits over the range −0.5 … 0.4: within one step of 0.9 / 63.
    EXPECT_NEAR(back[1].outSlope.x, b.x, 0.9 / 63);
    EXPECT_NEAR(back[1].inSlope.x, a.x, 0.9 / 63);
}

TEST(CompressedRotationCurve, EqualSlopesStoreNoRangeAndReadBackExactly)
{
    Quaternionf s(0.3f, 0.3f, 0.3f, 0.3f);
    CompressedAnimationCurve packed;
    std::vector<QuaternionKeyframe> back =
        RoundTrip({RotationKey(0, Quaternionf(0, 0, 0, 1), s, s), RotationKey(2, Quaternionf(0, 0, 0, 1), s, s)}, &packed);
    EXPECT_EQ(packed.m_Slopes.m_Range, 0.0f);
    EXPECT_EQ(packed.m_Slopes.m_Start, 0.3f);
    ASSERT_EQ(back.size(), 2u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(back[0].inSlope[i], 0.3f);
        EXPECT_EQ(back[1].outSlope[i], 0.3f);
    }
}

namespace
{
// Bits [first, first + count) of a stream, least significant bit first, one at a time.
uint32_t StreamBits(const std::vector<uint8_t>& data, size_t first, int count)
{
    uint32_t value = 0;
    for (int b = 0; b < count; ++b)
    {
        size_t bit = first + size_t(b);
        value |= uint32_t((data[bit >> 3] >> (bit & 7)) & 1u) << b;
    }
    return value;
}
}

TEST(CompressedRotationCurve, LongStreamsReadBackEveryItemByTheStoredFormula)
{
    // Many items (read through the whole-word reader and the item tables) against the stored
    // bits read one at a time and the formulas of the stored form.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> any(-3.0f, 3.0f);
    std::vector<float> slopes(803);
    for (float& s : slopes)
        s = any(rng);
    PackedFloatVector floats;
    floats.PackFloats(slopes.data(), uint32_t(slopes.size()), 6, false);
    std::vector<float> back(slopes.size());
    floats.UnpackFloats(back.data());
    for (size_t i = 0; i < slopes.size(); ++i)
    {
        uint32_t q = StreamBits(floats.m_Data, i * 6, 6);
        float expected = float(q) / (63.0f * (1.0f / floats.m_Range)) + floats.m_Start;
        ASSERT_EQ(back[i], expected) << i;
    }
    // From an item in the middle of a byte.
    std::vector<float> tail(10);
    floats.UnpackFloats(tail.data(), 793, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tail[size_t(i)], back[size_t(793 + i)]);

    std::vector<Quaternionf> rotations;
    for (int i = 0; i < 301; ++i)
    {
        Quaternionf q(any(rng), any(rng), any(rng), any(rng));
        float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        rotations.push_back(Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length));
    }
    PackedQuatVector quats;
    quats.PackQuats(rotations.data(), uint32_t(rotations.size()));
    std::vector<Quaternionf> read(rotations.size());
    EXPECT_TRUE(quats.UnpackQuats(read.data()));
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        size_t bit = i * 32;
        int omitted = int(StreamBits(quats.m_Data, bit, 2));
        bool negative = StreamBits(quats.m_Data, bit + 2, 1) != 0;
        bit += 3;
        float c[4] = {0, 0, 0, 0};
        float sum = 0;
        for (int k = 0; k < 4; ++k)
        {
            if (k == omitted)
                continue;
            int n = k == (omitted + 1) % 4 ? 9 : 10;
            uint32_t q = StreamBits(quats.m_Data, bit, n);
            bit += size_t(n);
            c[k] = float(double(q) / (double((1u << n) - 1) * 0.5) - 1.0);
            sum += c[k] * c[k];
        }
        c[omitted] = std::sqrt(std::max(0.0f, 1.0f - sum)) * (negative ? -1.0f : 1.0f);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(read[i][k], c[k]) << i << " component " << k;
        // And it is near what was packed (the sign of a whole quaternion may not flip).
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(read[i][k], rotations[i][k], 1e-2) << i;
    }
}

namespace
{
// A stored item's quaternion by the stored form, component by component (the rebuilt one
// compared by value: its zero may carry either sign).
Quaternionf ItemByTheStoredForm(const std::vector<uint8_t>& data, size_t item, bool* unit)
{
    size_t bit = item * 32;
    int omitted = int(StreamBits(data, bit, 2));
    bool negative = StreamBits(data, bit + 2, 1) != 0;
    bit += 3;
    Quaternionf q(0, 0, 0, 0);
    float sum = 0;
    for (int k = 0; k < 4; ++k)
    {
        if (k == omitted)
            continue;
        int n = k == (omitted + 1) % 4 ? 9 : 10;
        uint32_t stored = StreamBits(data, bit, n);
        bit += size_t(n);
        q[k] = float(double(stored) / (double((1u << n) - 1) * 0.5) - 1.0);
        sum += q[k] * q[k];
    }
    *unit = sum <= 1.0f;
    q[omitted] = std::sqrt(std::max(0.0f, 1.0f - sum)) * (negative ? -1.0f : 1.0f);
    return q;
}

// Every stored field value in every place, under both signs (the others mid-range), then
// random words: quaternions whose three stored components square-sum above 1 among them.
std::vector<uint32_t> QuaternionItems()
{
    std::vector<uint32_t> items;
    for (uint32_t omitted = 0; omitted < 4; ++omitted)
        for (uint32_t sign = 0; sign < 2; ++sign)
        {
            int at = 3;
            for (int k = 0; k < 4; ++k)
            {
                if (int(k) == int(omitted))
                    continue;
                int n = k == int(omitted + 1) % 4 ? 9 : 10;
                for (uint32_t q = 0; q < (1u << n); ++q)
                {
                    uint32_t item = omitted | sign << 2 | 0x0A5294A5u << 3;  // fields near their middle
                    item &= ~(((1u << n) - 1) << at);
                    items.push_back(item | q << at);
                }
                at += n;
            }
        }
    std::mt19937 rng(11);
    for (int i = 0; i < 1003; ++i)
        items.push_back(uint32_t(rng()));
    return items;
}
}

TEST(CompressedRotationCurve, EveryFieldOfEveryKeyReadsBackByTheStoredFormulaWithOrWithoutTheVectorUnit)
{
    // Key counts around the decoders' groups of eight and two, slopes stored 4n and 8n, each
    // read with the vector decoders and without; both give the stored form's values, and the
    // same bits.
    std::vector<uint32_t> all = QuaternionItems();
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> slope(-4.0f, 4.0f);
    std::uniform_int_distribution<uint32_t> step(0, 40);
    for (uint32_t count : {1u, 2u, 3u, 7u, 8u, 9u, 17u, 203u, uint32_t(all.size())})
        for (bool eightSlopes : {false, true})
        {
            SCOPED_TRACE(testing::Message() << count << " keys, " << (eightSlopes ? 8 : 4) << " slopes a key");
            CompressedAnimationCurve curve;
            std::vector<uint32_t> steps(count);
            for (uint32_t& s : steps)
                s = step(rng);
            curve.m_Times.PackInts(steps.data(), count);
            curve.m_Values.m_NumItems = count;
            const size_t first = rng() % (all.size() - count + 1);
            curve.m_Values.m_Data.resize(size_t(count) * 4);
            for (uint32_t i = 0; i < count; ++i)
                for (int b = 0; b < 4; ++b)
                    curve.m_Values.m_Data[i * 4 + b] = uint8_t(all[first + i] >> (8 * b));
            std::vector<float> slopes(size_t(count) * (eightSlopes ? 8 : 4));
            for (float& s : slopes)
                s = slope(rng);
            curve.m_Slopes.PackFloats(slopes.data(), uint32_t(slopes.size()), 6, false);

            std::vector<QuaternionKeyframe> keys[2];
            bool unit[2];
            for (int path = 0; path < 2; ++path)
            {
                const bool was = SetVectorDecoding(path == 0);
                keys[path].assign(count, QuaternionKeyframe{});
                ASSERT_TRUE(curve.DecompressQuatKeys(keys[path].data(), &unit[path]));
                SetVectorDecoding(was);
            }
            bool expectedUnit = true;
            uint32_t hundredths = 0;
            const float denominator = 63.0f * (1.0f / curve.m_Slopes.m_Range);
            for (uint32_t i = 0; i < count; ++i)
            {
                hundredths += steps[i];
                bool itemUnit;
                const Quaternionf value = ItemByTheStoredForm(curve.m_Values.m_Data, i, &itemUnit);
                expectedUnit = expectedUnit && itemUnit;
                for (int path = 0; path < 2; ++path)
                {
                    const QuaternionKeyframe& key = keys[path][i];
                    ASSERT_EQ(key.time, float(double(hundredths) / 100.0)) << i;
                    for (int c = 0; c < 4; ++c)
                    {
                        ASSERT_EQ(key.value[c], value[c]) << "key " << i << " component " << c << " path " << path;
                        const size_t in = size_t(i) * 4 + size_t(c);
                        const size_t out = eightSlopes ? size_t(count) * 4 + in : in;
                        ASSERT_EQ(key.inSlope[c],
                                  float(StreamBits(curve.m_Slopes.m_Data, in * 6, 6)) / denominator + curve.m_Slopes.m_Start);
                        ASSERT_EQ(key.outSlope[c],
                                  float(StreamBits(curve.m_Slopes.m_Data, out * 6, 6)) / denominator + curve.m_Slopes.m_Start);
                    }
                }
                ASSERT_EQ(std::memcmp(&keys[0][i], &keys[1][i], sizeof(QuaternionKeyframe)), 0) << i;
            }
            EXPECT_EQ(unit[0], expectedUnit);
            EXPECT_EQ(unit[1], expectedUnit);
        }
}

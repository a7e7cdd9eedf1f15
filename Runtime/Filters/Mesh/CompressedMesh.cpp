#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
const char* const kCompressedMeshLogSource = "Runtime/Filters/Mesh/CompressedMesh";

// A zero-bit stream costs no bytes whatever its length, so its length is bounded apart:
// more than this many all-zero items is no mesh.
const uint32_t kMaxZeroBitItems = 4u * Mesh::kMaxVertexCount;

uint32_t LowMask(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Writes and reads a stream a byte at a time.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        while (bits > 0)
        {
            const int shift = int(m_Bit & 7);
            const int take = std::min(8 - shift, bits);
            m_Data[m_Bit >> 3] |= uint8_t((value & LowMask(take)) << shift);
            value = take >= 32 ? 0 : value >> take;
            bits -= take;
            m_Bit += size_t(take);
        }
    }

private:
    uint8_t* m_Data;
    size_t m_Bit = 0;
};

class BitReader
{
public:
    // Reads items of up to 32 bits from `firstBit` on, never past the `size` bytes.
    BitReader(const uint8_t* data, size_t size, size_t firstBit) : m_Data(data), m_Size(size), m_Next(firstBit >> 3)
    {
        if (firstBit & 7)
            Read(int(firstBit & 7));
    }
    uint32_t Read(int bits)
    {
        if (m_Count < bits)
            Refill();
        const uint32_t value = uint32_t(m_Buffer & ((uint64_t(1) << bits) - 1u));
        m_Buffer >>= bits;
        m_Count -= bits;
        return value;
    }

private:
    // Tops the buffer up to at least 56 bits: eight bytes at once while they exist, then a
    // byte at a time (bits past the end read as zeros).
    void Refill()
    {
        if (m_Next + 8 <= m_Size)
        {
            uint64_t word;
            std::memcpy(&word, m_Data + m_Next, 8);
            m_Buffer |= word << m_Count;
            m_Next += size_t(63 - m_Count) >> 3;
            m_Count |= 56;
            return;
        }
        while (m_Count <= 56 && m_Next < m_Size)
        {
            m_Buffer |= uint64_t(m_Data[m_Next++]) << m_Count;
            m_Count += 8;
        }
        if (m_Count < 32)
            m_Count = 64;  // past the end: zeros
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Next;
    uint64_t m_Buffer = 0;
    int m_Count = 0;
};

bool StreamHolds(uint32_t items, int bits, size_t bytes)
{
    return bits <= 32 && uint64_t(items) * uint64_t(bits) <= uint64_t(bytes) * 8u;
}

// Bits of a float channel by level: positions 20, UVs 16 (widened), normals and tangents 8.
struct LevelBits
{
    int vertices, uv, normals, tangents;
};
LevelBits BitsForLevel(int)
{
    return {20, 16, 8, 8};
}

// Normals and tangents keep x and y; z comes back from the unit length and its sign.
Vector3f UnpackDirection(float x, float y, bool positiveZ)
{
    const float t = 1.0f - x * x - y * y;
    Vector3f v;
    if (t >= 0.0f)
    {
        v = Vector3f(x, y, std::sqrt(t));
    }
    else
    {
        const float length = std::sqrt(x * x + y * y);
        v = Vector3f(x / length, y / length, 0.0f);
    }
    if (!positiveZ)
        v.z = -v.z;
    return v;
}
}

size_t PackedByteCount(uint32_t items, int bits)
{
    const float bytes = float(double(items) * double(bits) * 0.125);
    return size_t(std::ceil(bytes));
}

// --- Floats ------------------------------------------------------------------------------------

void PackedFloatVector::PackFloats(const float* values, uint32_t count, int bitSize, bool widenByRange)
{
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (values[i] < lowest)
            lowest = values[i];
        if (values[i] > highest)
            highest = values[i];
    }
    // No values (or only not-a-numbers) leave no span.
    if (!(lowest <= highest))
        lowest = highest = 0.0f;
    m_Range = highest - lowest;
    if (widenByRange)
    {
        // A span of 2^-16 or less would leave no bits, one above 2^15 more than the
        // quantiser holds.
        const float extra = std::ceil(std::log2(m_Range));
        bitSize = std::isfinite(extra) ? bitSize + int(extra) : 1;
        bitSize = std::clamp(bitSize, 1, 31);
    }
    bitSize = std::clamp(bitSize, 0, 32);
    m_BitSize = uint8_t(bitSize);
    m_Start = lowest;
    m_NumItems = count;
    m_Data.assign(PackedByteCount(count, bitSize), 0);

    const float scale = 1.0f / m_Range;
    const float top = float(LowMask(bitSize));
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        float x = (values[i] - m_Start) * scale;
        // Not-a-number (a zero span, or a stored NaN) stores 0.
        if (!(x >= 0.0f))
            x = 0.0f;
        else if (x > 1.0f)
            x = 1.0f;
        const float q = top * x;
        writer.Write(q >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(q), bitSize);
    }
}

namespace
{
// Hands item first + i to put(i, value) for i < n, by the one expression every reader of
// the vector uses; few distinct items (8 bits or less) are each computed once.
template<class Put>
void DecodeFloats(const PackedFloatVector& v, uint32_t first, uint32_t n, Put put)
{
    const float scale = 1.0f / v.m_Range;
    const float denominator = float(LowMask(v.m_BitSize)) * scale;
    BitReader reader(v.m_Data.data(), v.m_Data.size(), size_t(first) * v.m_BitSize);
    if (v.m_BitSize <= 8 && n > 64)
    {
        float values[256];
        for (uint32_t q = 0; q <= LowMask(v.m_BitSize); ++q)
            values[q] = float(q) / denominator + v.m_Start;
        for (uint32_t i = 0; i < n; ++i)
            put(i, values[reader.Read(v.m_BitSize)]);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        put(i, float(reader.Read(v.m_BitSize)) / denominator + v.m_Start);
}
}

void PackedFloatVector::UnpackFloats(float* out, uint32_t first, int count) const
{
    const uint32_t n = count < 0 ? m_NumItems - first : uint32_t(count);
    DecodeFloats(*this, first, n, [out](uint32_t i, float value) { out[i] = value; });
}

bool PackedFloatVector::HoldsItems() const
{
    return StreamHolds(m_NumItems, m_BitSize, m_Data.size());
}

// --- Integers ------------------------------------------------------------------------------------

template<class T>
void PackedIntVector::PackInts(const T* values, uint32_t count)
{
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i)
        highest = std::max(highest, uint32_t(values[i]));
    // The bits of the largest value, counted exactly: log2 of its successor in single
    // precision comes out one short from 2^24 up.
    int bits = 0;
    while (bits < 32 && (highest >> bits) != 0)
        ++bits;
    m_BitSize = uint8_t(bits);
    m_NumItems = count;
    m_Data.assign(PackedByteCount(count, m_BitSize), 0);
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(uint32_t(values[i]), m_BitSize);
}

template<class T>
void PackedIntVector::UnpackInts(T* out) const
{
    BitReader reader(m_Data.data(), m_Data.size(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = T(reader.Read(m_BitSize));
}

template void PackedIntVector::PackInts<uint32_t>(const uint32_t*, uint32_t);
template void PackedIntVector::PackInts<int32_t>(const int32_t*, uint32_t);
template void PackedIntVector::PackInts<uint16_t>(const uint16_t*, uint32_t);
template void PackedIntVector::UnpackInts<uint32_t>(uint32_t*) const;
template void PackedIntVector::UnpackInts<int32_t>(int32_t*) const;
template void PackedIntVector::UnpackInts<uint16_t>(uint16_t*) const;

bool PackedIntVector::HoldsItems() const
{
    return StreamHolds(m_NumItems, m_BitSize, m_Data.size());
}

// --- Quaternions ---------------------------------------------------------------------------------

void PackedQuatVector::PackQuats(const Quaternionf* values, uint32_t count)
{
    m_NumItems = count;
    m_Data.assign(PackedByteCount(count, 32), 0);
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
    {
        const float c[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        const float ax = std::fabs(c[0]), ay = std::fabs(c[1]), az = std::fabs(c[2]), aw = std::fabs(c[3]);
        int largest;
        if (aw > std::max(ax, std::max(ay, az)))
            largest = 3;
        else if (az > std::max(ax, ay))
            largest = 2;
        else
            largest = ax >= ay ? 0 : 1;
        writer.Write(uint32_t(largest) | (c[largest] < 0.0f ? 4u : 0u), 3);
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int bits = k == (largest + 1) % 4 ? 9 : 10;
            const float m = std::clamp((c[k] + 1.0f) * 0.5f, 0.0f, 1.0f);
            writer.Write(uint32_t(float(LowMask(bits)) * m), bits);
        }
    }
}

namespace
{
// Decoding without a branch on the omitted component: an item is its 3 header bits and 29
// bits of the three others in index order, the one after the omitted one in 9 bits and the
// other two in 10. Per omitted index, each component's bit offset in those 29 bits, its mask
// and where its values start in one table of component values, q / ((2^n − 1) / 2) − 1 in
// double precision rounded to float (a table read gives exactly that division's result); the
// omitted component reads the table's final 0.
struct QuatDecoding
{
    static const uint32_t kZero = 512 + 1024;
    float values[512 + 1024 + 1];
    uint8_t offset[4][4];
    uint32_t mask[4][4];
    uint32_t base[4][4];
    float pick[4][4];
    // For eight lanes at once: per stored field (of the three, in their order), its offset, its
    // mask and (2^n − 1) / 2 by omitted index, repeated (a lane picks its row by index).
    alignas(32) int32_t laneShift[3][8];
    alignas(32) int32_t laneMask[3][8];
    alignas(32) float laneHalf[3][8];

    QuatDecoding()
    {
        for (uint32_t q = 0; q < 512; ++q)
            values[q] = float(double(q) / (double(LowMask(9)) * 0.5) - 1.0);
        for (uint32_t q = 0; q < 1024; ++q)
            values[512 + q] = float(double(q) / (double(LowMask(10)) * 0.5) - 1.0);
        values[kZero] = 0.0f;
        for (int omitted = 0; omitted < 4; ++omitted)
        {
            int at = 0;
            for (int k = 0; k < 4; ++k)
            {
                pick[omitted][k] = k == omitted ? 1.0f : 0.0f;
                if (k == omitted)
                {
                    offset[omitted][k] = 0;
                    mask[omitted][k] = 0;
                    base[omitted][k] = kZero;
                    continue;
                }
                const bool nine = k == ((omitted + 1) & 3);
                offset[omitted][k] = uint8_t(at);
                mask[omitted][k] = nine ? 511u : 1023u;
                base[omitted][k] = nine ? 0u : 512u;
                at += nine ? 9 : 10;
            }
        }
        for (int lane = 0; lane < 8; ++lane)
        {
            const int omitted = lane & 3;
            int field = 0;
            for (int k = 0; k < 4; ++k)
            {
                if (k == omitted)
                    continue;
                laneShift[field][lane] = offset[omitted][k];
                laneMask[field][lane] = int32_t(mask[omitted][k]);
                laneHalf[field][lane] = float(double(mask[omitted][k]) * 0.5);
                ++field;
            }
        }
    }
};

const QuatDecoding& QuatTables()
{
    static const QuatDecoding tables;
    return tables;
}
}

namespace
{
// Item i of a quaternion stream: each item is a whole 32-bit word, so it starts on byte 4i.
uint32_t QuatItem(const uint8_t* data, uint32_t i)
{
    uint32_t item;
    std::memcpy(&item, data + size_t(i) * 4, 4);
    return item;
}

// Writes item i to `out` (four floats); false when its three stored components square-sum
// above 1.
bool DecodeQuat(const QuatDecoding& d, uint32_t item, float* out)
{
    const uint32_t omitted = item & 3;
    const uint32_t rest = item >> 3;
    // Four scalars, not an array: an array filled one float at a time and read as a whole
    // waits for the stores.
    auto component = [&](int k) {
        return d.values[d.base[omitted][k] + ((rest >> d.offset[omitted][k]) & d.mask[omitted][k])];
    };
    const float c[4] = {component(0), component(1), component(2), component(3)};
    const float sum = c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3];
    // The root of a value never below 0 needs no error handling: the instruction alone.
    float largest = __builtin_sqrtf(std::max(0.0f, 1.0f - sum));
    largest = (item & 4) ? -largest : largest;
    // The omitted component read 0 and gains the rebuilt one by a 0 or 1 factor: neither a
    // store by index (read back wide, it stalls) nor a branch on the index.
    const float* pick = d.pick[omitted];
    out[0] = c[0] + largest * pick[0];
    out[1] = c[1] + largest * pick[1];
    out[2] = c[2] + largest * pick[2];
    out[3] = c[3] + largest * pick[3];
    // The three stored components of a unit quaternion are never the largest, so their
    // squares sum to at most 3/4; above 1 the data was not written from one. Rounding may
    // take the three just past a unit length otherwise.
    return sum <= 1.0f;
}

#if defined(__x86_64__)
// Eight items a step, each lane one item, by the scalar decoder's own operations in its order,
// so that every bit of the result is the same. The three stored fields are decoded in their
// order (the square sum then adds them as the scalar decoder does, its 0 for the omitted
// component changing nothing) and only then put in their components' places. A field is
// (q − h) / h with h = (2^n − 1) / 2, which rounds to the table's double-precision q / h − 1
// for every 9- and 10-bit q; the rebuilt component is the root plus 0, as 0 + largest x 1
// gives it.
struct QuatLanes
{
    __m256i shift[3], mask[3];
    __m256 half[3];
};

__attribute__((target("avx2"), always_inline)) inline __m256 QuatField(const QuatLanes& l, int j, __m256i rest,
                                                                        __m256i omitted)
{
    const __m256i q = _mm256_and_si256(_mm256_srlv_epi32(rest, _mm256_permutevar8x32_epi32(l.shift[j], omitted)),
                                       _mm256_permutevar8x32_epi32(l.mask[j], omitted));
    const __m256 h = _mm256_permutevar8x32_ps(l.half[j], omitted);
    return _mm256_div_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(q), h), h);
}

// Items [0, 8) of `data` to out + i x stride; `over` gains the lanes whose stored components
// square-sum above 1.
__attribute__((target("avx2"), always_inline)) inline void DecodeEightQuats(const QuatLanes& l, const uint8_t* data,
                                                                             uint8_t* out, size_t stride, __m256& over)
{
    const __m256i items = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    const __m256i omitted = _mm256_and_si256(items, _mm256_set1_epi32(3));
    const __m256i rest = _mm256_srli_epi32(items, 3);
    const __m256 f0 = QuatField(l, 0, rest, omitted), f1 = QuatField(l, 1, rest, omitted),
                 f2 = QuatField(l, 2, rest, omitted);
    __m256 sum = _mm256_mul_ps(f0, f0);
    sum = _mm256_add_ps(sum, _mm256_mul_ps(f1, f1));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(f2, f2));
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    over = _mm256_or_ps(over, _mm256_cmp_ps(sum, one, _CMP_GT_OQ));
    __m256 largest = _mm256_sqrt_ps(_mm256_max_ps(_mm256_sub_ps(one, sum), zero));
    // Bit 2 of the item is the sign.
    largest = _mm256_xor_ps(
        largest, _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_and_si256(items, _mm256_set1_epi32(4)), 29)));
    largest = _mm256_add_ps(largest, zero);
    const __m256 is0 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(omitted, _mm256_setzero_si256()));
    const __m256 is1 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(omitted, _mm256_set1_epi32(1)));
    const __m256 is2 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(omitted, _mm256_set1_epi32(2)));
    const __m256 is3 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(omitted, _mm256_set1_epi32(3)));
    // Omitted 0: (largest, f0, f1, f2); 1: (f0, largest, f1, f2); 2: (f0, f1, largest, f2);
    // 3: (f0, f1, f2, largest).
    const __m256 x = _mm256_blendv_ps(f0, largest, is0);
    const __m256 y = _mm256_blendv_ps(_mm256_blendv_ps(f1, f0, is0), largest, is1);
    const __m256 z = _mm256_blendv_ps(_mm256_blendv_ps(f1, f2, is3), largest, is2);
    const __m256 w = _mm256_blendv_ps(f2, largest, is3);
    // Lanes to quaternions: t0 = x0 y0 x1 y1 | x4 y4 x5 y5 and so on.
    const __m256 t0 = _mm256_unpacklo_ps(x, y), t1 = _mm256_unpackhi_ps(x, y);
    const __m256 t2 = _mm256_unpacklo_ps(z, w), t3 = _mm256_unpackhi_ps(z, w);
    const __m256 q04 = _mm256_shuffle_ps(t0, t2, 0x44), q15 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 q26 = _mm256_shuffle_ps(t1, t3, 0x44), q37 = _mm256_shuffle_ps(t1, t3, 0xEE);
    _mm_storeu_ps(reinterpret_cast<float*>(out), _mm256_castps256_ps128(q04));
    _mm_storeu_ps(reinterpret_cast<float*>(out + stride), _mm256_castps256_ps128(q15));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 2 * stride), _mm256_castps256_ps128(q26));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 3 * stride), _mm256_castps256_ps128(q37));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * stride), _mm256_extractf128_ps(q04, 1));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 5 * stride), _mm256_extractf128_ps(q15, 1));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 6 * stride), _mm256_extractf128_ps(q26, 1));
    _mm_storeu_ps(reinterpret_cast<float*>(out + 7 * stride), _mm256_extractf128_ps(q37, 1));
}

// All `count` items; the last few through a buffer padded with copies of the last item (which
// adds no fault of its own). Returns DecodeQuat's result for all of them.
__attribute__((target("avx2"))) bool DecodeQuatsAvx2(const uint8_t* data, uint32_t count, uint8_t* out, size_t stride)
{
    const QuatDecoding& d = QuatTables();
    QuatLanes l;
    for (int j = 0; j < 3; ++j)
    {
        l.shift[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(d.laneShift[j]));
        l.mask[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(d.laneMask[j]));
        l.half[j] = _mm256_load_ps(d.laneHalf[j]);
    }
    __m256 over = _mm256_setzero_ps();
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
        DecodeEightQuats(l, data + size_t(i) * 4, out + size_t(i) * stride, stride, over);
    if (i < count)
    {
        const uint32_t left = count - i;
        uint8_t items[32];
        std::memcpy(items, data + size_t(i) * 4, size_t(left) * 4);
        for (uint32_t j = left; j < 8; ++j)
            std::memcpy(items + j * 4, data + size_t(count - 1) * 4, 4);
        float quats[8][4];
        DecodeEightQuats(l, items, reinterpret_cast<uint8_t*>(quats), sizeof(quats[0]), over);
        for (uint32_t j = 0; j < left; ++j)
            std::memcpy(out + size_t(i + j) * stride, quats[j], sizeof(quats[j]));
    }
    return _mm256_movemask_ps(over) == 0;
}

bool gUseAvx2 = __builtin_cpu_supports("avx2");
#endif

// Writes item i's four floats at out + i x stride bytes; false when some item's three stored
// components square-sum above 1. The caller checked HoldsItems.
bool DecodeQuats(const PackedQuatVector& v, uint8_t* out, size_t stride)
{
    const QuatDecoding& d = QuatTables();
    const uint8_t* data = v.m_Data.data();
#if defined(__x86_64__)
    if (gUseAvx2)
        return DecodeQuatsAvx2(data, v.m_NumItems, out, stride);
#endif
    bool unit = true;
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
    {
        float q[4];
        unit = DecodeQuat(d, QuatItem(data, i), q) && unit;
        std::memcpy(out + size_t(i) * stride, q, sizeof(q));
    }
    return unit;
}
}

bool SetVectorDecoding(bool enabled)
{
#if defined(__x86_64__)
    const bool was = gUseAvx2;
    gUseAvx2 = enabled && __builtin_cpu_supports("avx2");
    return was;
#else
    (void)enabled;
    return false;
#endif
}

bool PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    if (!HoldsItems())
        return false;
    return DecodeQuats(*this, reinterpret_cast<uint8_t*>(out), sizeof(Quaternionf));
}

bool PackedQuatVector::HoldsItems() const
{
    return StreamHolds(m_NumItems, 32, m_Data.size());
}

// --- Meshes ----------------------------------------------------------------------------------------

void CompressedMesh::Compress(const Mesh& mesh, int level)
{
    const LevelBits bits = BitsForLevel(level);
    const uint32_t n = uint32_t(mesh.m_Vertices.size());

    m_Vertices.PackFloats(mesh.m_Vertices.empty() ? nullptr : &mesh.m_Vertices[0].x, n * 3, bits.vertices, false);

    const size_t indexBytes = mesh.m_IndexBuffer.size();
    if (mesh.m_Use16BitIndices)
    {
        std::vector<uint16_t> indices(indexBytes / 2);
        if (!indices.empty())
            std::memcpy(indices.data(), mesh.m_IndexBuffer.data(), indices.size() * 2);
        m_Triangles.PackInts(indices.data(), uint32_t(indices.size()));
    }
    else
    {
        std::vector<uint32_t> indices(indexBytes / 4);
        if (!indices.empty())
            std::memcpy(indices.data(), mesh.m_IndexBuffer.data(), indices.size() * 4);
        m_Triangles.PackInts(indices.data(), uint32_t(indices.size()));
    }

    if (!mesh.m_UV.empty())
    {
        std::vector<float> uv(&mesh.m_UV[0].x, &mesh.m_UV[0].x + size_t(n) * 2);
        if (!mesh.m_UV1.empty())
            uv.insert(uv.end(), &mesh.m_UV1[0].x, &mesh.m_UV1[0].x + size_t(n) * 2);
        m_UV.PackFloats(uv.data(), uint32_t(uv.size()), bits.uv, true);
    }
    else if (!mesh.m_UV1.empty())
    {
        LogMessage("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs will "
                   "be dropped.",
                   0, kCompressedMeshLogSource, __LINE__, kError, 0, 0);
    }

    if (!mesh.m_Normals.empty())
    {
        std::vector<float> xy(size_t(n) * 2);
        std::vector<uint32_t> signs(n);
        for (uint32_t v = 0; v < n; ++v)
        {
            const Vector3f& normal = mesh.m_Normals[v];
            xy[v * 2] = normal.x;
            xy[v * 2 + 1] = normal.y;
            signs[v] = normal.z > 0.0f ? 1 : 0;
        }
        m_Normals.PackFloats(xy.data(), n * 2, bits.normals, false);
        m_NormalSigns.PackInts(signs.data(), n);
    }

    if (!mesh.m_Tangents.empty())
    {
        std::vector<float> xy(size_t(n) * 2);
        std::vector<uint32_t> signs(size_t(n) * 2);
        for (uint32_t v = 0; v < n; ++v)
        {
            const Vector4f& tangent = mesh.m_Tangents[v];
            xy[v * 2] = tangent.x;
            xy[v * 2 + 1] = tangent.y;
            signs[v * 2] = tangent.z > 0.0f ? 1 : 0;
            signs[v * 2 + 1] = tangent.w > 0.0f ? 1 : 0;
        }
        m_Tangents.PackFloats(xy.data(), n * 2, bits.tangents, false);
        m_TangentSigns.PackInts(signs.data(), n * 2);
    }

    if (!mesh.m_Skin.empty())
    {
        std::vector<uint32_t> weights;
        std::vector<int32_t> bones;
        weights.reserve(size_t(n) * 3);
        bones.reserve(size_t(n) * 4);
        for (const BoneInfluence& influence : mesh.m_Skin)
        {
            int last = 0;
            for (int k = 3; k >= 1 && last == 0; --k)
                if (influence.weight[k] != 0.0f)
                    last = k;
            int j = 0;
            uint32_t sum = 0;
            while (j <= last && j <= 2 && sum <= 30)
            {
                const float scaled = influence.weight[j] * 31.0f;
                // Weights outside 0 .. 1 (and not-a-number) quantise to the nearest end.
                const uint32_t q = scaled > 0.0f ? uint32_t(std::min(scaled, 31.0f)) : 0u;
                weights.push_back(q);
                bones.push_back(influence.boneIndex[j]);
                sum += q;
                ++j;
            }
            if (j <= 2 && sum <= 30)
                weights.back() += 31 - sum;
            else if (j == 3 && sum <= 30)
                bones.push_back(influence.boneIndex[3]);
        }
        m_Weights.PackInts(weights.data(), uint32_t(weights.size()));
        m_BoneIndices.PackInts(bones.data(), uint32_t(bones.size()));
    }
}

bool CompressedMesh::Decompress(Mesh& mesh, std::string& problem) const
{
    struct Stream
    {
        const char* name;
        bool holds;
        uint32_t items;
        int bits;
        size_t bytes;
    };
    const Stream streams[] = {
        {"m_Vertices", m_Vertices.HoldsItems(), m_Vertices.m_NumItems, m_Vertices.m_BitSize, m_Vertices.m_Data.size()},
        {"m_UV", m_UV.HoldsItems(), m_UV.m_NumItems, m_UV.m_BitSize, m_UV.m_Data.size()},
        {"m_BindPoses", m_BindPoses.HoldsItems(), m_BindPoses.m_NumItems, m_BindPoses.m_BitSize,
         m_BindPoses.m_Data.size()},
        {"m_Normals", m_Normals.HoldsItems(), m_Normals.m_NumItems, m_Normals.m_BitSize, m_Normals.m_Data.size()},
        {"m_Tangents", m_Tangents.HoldsItems(), m_Tangents.m_NumItems, m_Tangents.m_BitSize,
         m_Tangents.m_Data.size()},
        {"m_Weights", m_Weights.HoldsItems(), m_Weights.m_NumItems, m_Weights.m_BitSize, m_Weights.m_Data.size()},
        {"m_NormalSigns", m_NormalSigns.HoldsItems(), m_NormalSigns.m_NumItems, m_NormalSigns.m_BitSize,
         m_NormalSigns.m_Data.size()},
        {"m_TangentSigns", m_TangentSigns.HoldsItems(), m_TangentSigns.m_NumItems, m_TangentSigns.m_BitSize,
         m_TangentSigns.m_Data.size()},
        {"m_BoneIndices", m_BoneIndices.HoldsItems(), m_BoneIndices.m_NumItems, m_BoneIndices.m_BitSize,
         m_BoneIndices.m_Data.size()},
        {"m_Triangles", m_Triangles.HoldsItems(), m_Triangles.m_NumItems, m_Triangles.m_BitSize,
         m_Triangles.m_Data.size()},
    };
    auto fail = [&](const char* field, const std::string& what) {
        problem = Format("m_CompressedMesh.%s: %s", field, what.c_str());
        return false;
    };
    for (const Stream& s : streams)
    {
        if (!s.holds)
            return fail(s.name, s.bits > 32 ? Format("%d bits per item are more than 32", s.bits)
                                            : Format("%u items of %d bits need more than its %zu bytes", s.items,
                                                     s.bits, s.bytes));
        if (s.bits == 0 && s.items > kMaxZeroBitItems)
            return fail(s.name, Format("%u items of 0 bits are no mesh", s.items));
    }

    if (m_Vertices.m_NumItems % 3 != 0)
        return fail("m_Vertices", Format("%u items are no whole number of positions", m_Vertices.m_NumItems));
    const uint32_t n = m_Vertices.m_NumItems / 3;
    if (n > uint32_t(Mesh::kMaxVertexCount))
        return fail("m_Vertices", Format("%u vertices are more than %d", n, int(Mesh::kMaxVertexCount)));
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems != 2 * n && m_UV.m_NumItems != 4 * n)
        return fail("m_UV", Format("%u items are not one or two UV sets of %u vertices", m_UV.m_NumItems, n));
    if (m_BindPoses.m_NumItems % 16 != 0)
        return fail("m_BindPoses", Format("%u items are no whole number of matrices", m_BindPoses.m_NumItems));
    if (m_Normals.m_NumItems != 0 && m_Normals.m_NumItems != 2 * n)
        return fail("m_Normals", Format("%u items are not the normals of %u vertices", m_Normals.m_NumItems, n));
    if (m_Normals.m_NumItems != 0 && m_NormalSigns.m_NumItems != n)
        return fail("m_NormalSigns", Format("%u signs are not one for each of the %u normals", m_NormalSigns.m_NumItems, n));
    if (m_Tangents.m_NumItems != 0 && m_Tangents.m_NumItems != 2 * n)
        return fail("m_Tangents", Format("%u items are not the tangents of %u vertices", m_Tangents.m_NumItems, n));
    if (m_Tangents.m_NumItems != 0 && m_TangentSigns.m_NumItems != 2 * n)
        return fail("m_TangentSigns",
                    Format("%u signs are not the %u the tangents need", m_TangentSigns.m_NumItems, 2 * n));
    // A vertex stores at most three weights and four bone indices.
    if (m_Weights.m_NumItems > 3 * n)
        return fail("m_Weights", Format("%u weights are more than %u vertices hold", m_Weights.m_NumItems, n));
    if (m_Weights.m_NumItems != 0 && m_BoneIndices.m_NumItems > 4 * n)
        return fail("m_BoneIndices",
                    Format("%u bone indices are more than %u vertices hold", m_BoneIndices.m_NumItems, n));
    const int indexSize = mesh.m_Use16BitIndices ? 2 : 4;
    if (indexSize == 2 && m_Triangles.m_BitSize > 16)
        return fail("m_Triangles", Format("%d bits per index do not fit 16-bit indices", int(m_Triangles.m_BitSize)));

    // Everything is decoded aside and moved in only when all of it holds.
    typedef Mesh::Array<uint8_t> Bytes;
    Bytes indexBuffer(size_t(m_Triangles.m_NumItems) * size_t(indexSize), 0, mesh.m_IndexBuffer.get_allocator());
    if (indexSize == 2)
    {
        std::vector<uint16_t> indices(m_Triangles.m_NumItems);
        m_Triangles.UnpackInts(indices.data());
        if (!indices.empty())
            std::memcpy(indexBuffer.data(), indices.data(), indexBuffer.size());
    }
    else
    {
        std::vector<uint32_t> indices(m_Triangles.m_NumItems);
        m_Triangles.UnpackInts(indices.data());
        if (!indices.empty())
            std::memcpy(indexBuffer.data(), indices.data(), indexBuffer.size());
    }

    Mesh::Array<Vector3f> vertices(n, mesh.m_Vertices.get_allocator());
    if (n > 0)
        m_Vertices.UnpackFloats(&vertices[0].x);

    Mesh::Array<Vector2f> uv(mesh.m_UV.get_allocator()), uv1(mesh.m_UV1.get_allocator());
    if (m_UV.m_NumItems != 0 && n > 0)
    {
        uv.resize(n);
        m_UV.UnpackFloats(&uv[0].x, 0, int(2 * n));
        if (m_UV.m_NumItems == 4 * n)
        {
            uv1.resize(n);
            m_UV.UnpackFloats(&uv1[0].x, 2 * n, int(2 * n));
        }
    }

    Mesh::Array<Matrix4x4f> bindPoses(mesh.m_BindPose.get_allocator());
    if (m_BindPoses.m_NumItems != 0)
    {
        std::vector<float> elements(m_BindPoses.m_NumItems);
        m_BindPoses.UnpackFloats(elements.data());
        bindPoses.resize(m_BindPoses.m_NumItems / 16);
        // In the order the plain row stores them: row by row.
        for (size_t i = 0; i < bindPoses.size(); ++i)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    bindPoses[i].Get(r, c) = elements[i * 16 + size_t(r) * 4 + size_t(c)];
    }

    Mesh::Array<Vector3f> normals(mesh.m_Normals.get_allocator());
    if (m_Normals.m_NumItems != 0 && n > 0)
    {
        std::vector<float> xy(m_Normals.m_NumItems);
        std::vector<uint32_t> signs(m_NormalSigns.m_NumItems);
        m_Normals.UnpackFloats(xy.data());
        m_NormalSigns.UnpackInts(signs.data());
        normals.resize(n);
        for (uint32_t v = 0; v < n; ++v)
            normals[v] = UnpackDirection(xy[v * 2], xy[v * 2 + 1], signs[v] != 0);
    }

    Mesh::Array<Vector4f> tangents(mesh.m_Tangents.get_allocator());
    if (m_Tangents.m_NumItems != 0 && n > 0)
    {
        std::vector<float> xy(m_Tangents.m_NumItems);
        std::vector<uint32_t> signs(m_TangentSigns.m_NumItems);
        m_Tangents.UnpackFloats(xy.data());
        m_TangentSigns.UnpackInts(signs.data());
        tangents.resize(n);
        for (uint32_t v = 0; v < n; ++v)
        {
            const Vector3f d = UnpackDirection(xy[v * 2], xy[v * 2 + 1], signs[v * 2] != 0);
            tangents[v] = Vector4f(d.x, d.y, d.z, signs[v * 2 + 1] != 0 ? 1.0f : -1.0f);
        }
    }

    Mesh::Array<BoneInfluence> skin(mesh.m_Skin.get_allocator());
    if (m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems);
        std::vector<int32_t> bones(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        skin.assign(n, BoneInfluence());
        size_t vertex = 0, bone = 0;
        int slot = 0;
        uint64_t sum = 0;
        for (uint32_t q : weights)
        {
            if (vertex >= n)
                return fail("m_Weights", Format("the weights go on past the %u vertices", n));
            if (bone >= bones.size())
                return fail("m_BoneIndices", Format("%zu bone indices are fewer than the weights need", bones.size()));
            BoneInfluence& influence = skin[vertex];
            influence.weight[slot] = float(double(q) / 31.0);
            influence.boneIndex[slot] = bones[bone++];
            sum += q;
            if (sum > 30)
            {
                ++vertex;
                slot = 0;
                sum = 0;
            }
            else if (slot == 2)
            {
                // The fourth weight is what the three leave of 31.
                if (bone >= bones.size())
                    return fail("m_BoneIndices",
                                Format("%zu bone indices are fewer than the weights need", bones.size()));
                influence.weight[3] = float(double(31 - sum) / 31.0);
                influence.boneIndex[3] = bones[bone++];
                ++vertex;
                slot = 0;
                sum = 0;
            }
            else
            {
                ++slot;
            }
        }
    }

    mesh.m_IndexBuffer.swap(indexBuffer);
    mesh.m_Vertices.swap(vertices);
    if (!uv.empty())
        mesh.m_UV.swap(uv);
    if (!uv1.empty())
        mesh.m_UV1.swap(uv1);
    if (m_BindPoses.m_NumItems != 0)
        mesh.m_BindPose.swap(bindPoses);
    if (!normals.empty())
        mesh.m_Normals.swap(normals);
    if (!tangents.empty())
        mesh.m_Tangents.swap(tangents);
    if (!skin.empty())
        mesh.m_Skin.swap(skin);
    return true;
}

// --- Rotation curves -----------------------------------------------------------------------------------

void CompressedAnimationCurve::CompressTimes(const QuaternionKeyframe* keys, uint32_t count)
{
    float base = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        base = std::min(base, keys[i].time);
    std::vector<uint32_t> steps(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Hundredths are truncated, but a time read back from hundredths is the nearest
        // float, often just below the exact value (0.53 s is 52.99999 hundredths): a margin
        // of a thousandth of a hundredth (and a millionth of the time) keeps such a time
        // where it was, so that writing a compressed clip again does not move its keys.
        double hundredths = double(keys[i].time - base) * 100.0;
        hundredths += 1e-3 + hundredths * 1e-6;
        const uint32_t c = hundredths > 0.0 ? (hundredths < 4294967295.0 ? uint32_t(hundredths) : 0xFFFFFFFFu) : 0u;
        steps[i] = c - previous;
        previous = c;
    }
    m_Times.PackInts(steps.data(), count);
}

void CompressedAnimationCurve::CompressQuatKeys(const QuaternionKeyframe* keys, uint32_t count)
{
    CompressTimes(keys, count);
    std::vector<Quaternionf> values(count);
    // The out-slopes can be left out only when every key's equal its in-slopes (a key with
    // a corner, or a NaN slope, keeps them all).
    bool sharedSlopes = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i] = keys[i].value;
        for (int k = 0; k < 4; ++k)
            sharedSlopes = sharedSlopes && keys[i].inSlope.GetPtr()[k] == keys[i].outSlope.GetPtr()[k];
    }
    m_Values.PackQuats(values.data(), count);

    std::vector<float> slopes;
    slopes.reserve(size_t(count) * 8);
    for (uint32_t i = 0; i < count; ++i)
        slopes.insert(slopes.end(), keys[i].inSlope.GetPtr(), keys[i].inSlope.GetPtr() + 4);
    if (!sharedSlopes)
        for (uint32_t i = 0; i < count; ++i)
            slopes.insert(slopes.end(), keys[i].outSlope.GetPtr(), keys[i].outSlope.GetPtr() + 4);
    m_Slopes.PackFloats(slopes.data(), uint32_t(slopes.size()), 6, false);
}

int CompressedAnimationCurve::DecodedKeyCount() const
{
    if (!m_Times.HoldsItems() || !m_Values.HoldsItems() || !m_Slopes.HoldsItems())
        return -1;
    const uint64_t k = m_Times.m_NumItems;
    if (k > uint64_t(std::numeric_limits<int>::max() / 8) || m_Values.m_NumItems != k ||
        (m_Slopes.m_NumItems != 4 * k && m_Slopes.m_NumItems != 8 * k))
        return -1;
    return int(k);
}

namespace
{
#if defined(__x86_64__)
// Eight steps of 1 to 8 bits a step: they take exactly `bits` bytes, so each eight start on a
// byte. Their running sums by two shifted adds within each half and the low half's last sum
// carried into the high half; each time is float(double(sum) x 0.01), as the scalar loop
// computes it. The caller made sure that no sum reaches 2^31. Returns the keys done (a
// multiple of 8).
__attribute__((target("avx2"))) uint32_t DecodeTimesAvx2(const PackedIntVector& t, QuaternionKeyframe* keys,
                                                         uint32_t& sum)
{
    const int bits = t.m_BitSize;
    const uint8_t* data = t.m_Data.data();
    const size_t bytes = t.m_Data.size();
    const __m256i shifts = _mm256_setr_epi32(0, bits, 2 * bits, 3 * bits, 0, bits, 2 * bits, 3 * bits);
    const __m256i mask = _mm256_set1_epi32(int32_t(LowMask(bits)));
    const __m256i highHalf = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
    const __m256d hundredth = _mm256_set1_pd(0.01);
    __m256i running = _mm256_setzero_si256();
    uint32_t i = 0;
    for (; i + 8 <= t.m_NumItems; i += 8)
    {
        const size_t at = size_t(i / 8) * size_t(bits);
        uint64_t word = 0;
        if (at + 8 <= bytes)
            std::memcpy(&word, data + at, 8);
        else
            for (int b = 0; b < bits; ++b)
                word |= uint64_t(data[at + size_t(b)]) << (8 * b);
        const __m256i halves =
            _mm256_set_m128i(_mm_set1_epi32(int32_t(word >> (4 * bits))), _mm_set1_epi32(int32_t(word)));
        __m256i x = _mm256_and_si256(_mm256_srlv_epi32(halves, shifts), mask);
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
        x = _mm256_add_epi32(x, _mm256_and_si256(_mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(3)), highHalf));
        x = _mm256_add_epi32(x, running);
        running = _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7));
        const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x)), hundredth));
        const __m128 high =
            _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1)), hundredth));
        QuaternionKeyframe* key = keys + i;
        _mm_store_ss(&key[0].time, low);
        _mm_store_ss(&key[1].time, _mm_shuffle_ps(low, low, 1));
        _mm_store_ss(&key[2].time, _mm_movehl_ps(low, low));
        _mm_store_ss(&key[3].time, _mm_shuffle_ps(low, low, 3));
        _mm_store_ss(&key[4].time, high);
        _mm_store_ss(&key[5].time, _mm_shuffle_ps(high, high, 1));
        _mm_store_ss(&key[6].time, _mm_movehl_ps(high, high));
        _mm_store_ss(&key[7].time, _mm_shuffle_ps(high, high, 3));
    }
    sum = uint32_t(_mm256_cvtsi256_si32(running));
    return i;
}
#endif
}

void CompressedAnimationCurve::DecompressTimes(QuaternionKeyframe* keys) const
{
    uint32_t sum = 0;
    uint32_t i = 0;
#if defined(__x86_64__)
    const int bits = m_Times.m_BitSize;
    if (gUseAvx2 && bits >= 1 && bits <= 8 && uint64_t(m_Times.m_NumItems) * LowMask(bits) < (uint64_t(1) << 31))
        i = DecodeTimesAvx2(m_Times, keys, sum);
#endif
    BitReader reader(m_Times.m_Data.data(), m_Times.m_Data.size(), size_t(i) * m_Times.m_BitSize);
    for (; i < m_Times.m_NumItems; ++i)
    {
        sum += reader.Read(m_Times.m_BitSize);
        keys[i].time = float(double(sum) * 0.01);
    }
}

bool CompressedAnimationCurve::DecompressQuatKeys(std::vector<QuaternionKeyframe>& keys) const
{
    const int k = DecodedKeyCount();
    if (k < 0)
        return false;
    keys.assign(size_t(k), QuaternionKeyframe{});
    return DecompressQuatKeys(keys.data(), nullptr);
}

namespace
{
// Slopes of 6 bits, four a key: key i's are the three bytes from `first` + 3i, so each key's
// four are decoded together and written as one block at byte `slope` of the key (and at
// `copy`, when not 0: the same slopes serving as its out-slopes). A value is
// float(q) / denominator + start, as DecodeFloats computes it.
struct SlopeBlocks
{
    const uint8_t* data;
    size_t first;
    size_t slope;
    size_t copy;
};

#if defined(__x86_64__)
// Two keys a step: the low 24 bits of `word` are the first key's, the next 24 the second's.
__attribute__((target("avx2"), always_inline)) inline __m256 TwoKeysSlopes(uint64_t word, __m256 denominator,
                                                                            __m256 start)
{
    const __m256i both = _mm256_set_m128i(_mm_set1_epi32(int32_t(word >> 24)), _mm_set1_epi32(int32_t(word)));
    const __m256i q = _mm256_and_si256(_mm256_srlv_epi32(both, _mm256_setr_epi32(0, 6, 12, 18, 0, 6, 12, 18)),
                                       _mm256_set1_epi32(63));
    return _mm256_add_ps(_mm256_div_ps(_mm256_cvtepi32_ps(q), denominator), start);
}

// The stores go through byte pointers, which may alias anything: the layout is held in
// locals, and the loop is compiled once with the copy and once without.
template<bool kCopy>
__attribute__((target("avx2"))) void DecodeSlopesAvx2(const PackedFloatVector& v, const SlopeBlocks& b, uint32_t count,
                                                      uint8_t* keys)
{
    const uint8_t* data = b.data + b.first;
    const size_t bytes = size_t(count) * 3;
    const __m256 denominator = _mm256_set1_ps(63.0f * (1.0f / v.m_Range));
    const __m256 start = _mm256_set1_ps(v.m_Start);
    const size_t next = sizeof(QuaternionKeyframe), slope = b.slope, copy = b.copy;
    auto store = [slope, copy](uint8_t* key, __m128 slopes) __attribute__((target("avx2"))) {
        _mm_storeu_ps(reinterpret_cast<float*>(key + slope), slopes);
        if (kCopy)
            _mm_storeu_ps(reinterpret_cast<float*>(key + copy), slopes);
    };
    uint32_t i = 0;
    for (; size_t(i) * 3 + 8 <= bytes; i += 2)
    {
        uint64_t word;
        std::memcpy(&word, data + size_t(i) * 3, 8);
        const __m256 slopes = TwoKeysSlopes(word, denominator, start);
        uint8_t* key = keys + size_t(i) * next;
        store(key, _mm256_castps256_ps128(slopes));
        store(key + next, _mm256_extractf128_ps(slopes, 1));
    }
    // The last keys, whose eight-byte load would pass the data's end, through a buffer.
    for (; i < count; i += 2)
    {
        uint64_t word = 0;
        std::memcpy(&word, data + size_t(i) * 3, std::min<size_t>(6, bytes - size_t(i) * 3));
        const __m256 slopes = TwoKeysSlopes(word, denominator, start);
        uint8_t* key = keys + size_t(i) * next;
        store(key, _mm256_castps256_ps128(slopes));
        if (i + 1 < count)
            store(key + next, _mm256_extractf128_ps(slopes, 1));
    }
}
#endif

void DecodeSixBitSlopes(const PackedFloatVector& v, const SlopeBlocks& b, uint32_t count, QuaternionKeyframe* keys)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(keys);
#if defined(__x86_64__)
    if (gUseAvx2)
        return b.copy ? DecodeSlopesAvx2<true>(v, b, count, bytes) : DecodeSlopesAvx2<false>(v, b, count, bytes);
#endif
    float values[64];
    const float denominator = 63.0f * (1.0f / v.m_Range);
    for (uint32_t q = 0; q < 64; ++q)
        values[q] = float(q) / denominator + v.m_Start;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* at = b.data + b.first + size_t(i) * 3;
        const uint32_t word = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
        const float slopes[4] = {values[word & 63], values[(word >> 6) & 63], values[(word >> 12) & 63],
                                 values[word >> 18]};
        uint8_t* key = bytes + size_t(i) * sizeof(QuaternionKeyframe);
        std::memcpy(key + b.slope, slopes, sizeof(slopes));
        if (b.copy)
            std::memcpy(key + b.copy, slopes, sizeof(slopes));
    }
}
}

bool CompressedAnimationCurve::DecompressQuatKeys(QuaternionKeyframe* keys, bool* unitValues) const
{
    const int k = DecodedKeyCount();
    if (k < 0)
        return false;
    // A curve of no keys gives nothing to decode, and its keys may be null.
    if (k == 0)
    {
        if (unitValues)
            *unitValues = true;
        return true;
    }
    // Each stream is decoded straight into the keys: no temporaries to clear, fill and copy.
    DecompressTimes(keys);
    const bool unit = DecodeQuats(m_Values, reinterpret_cast<uint8_t*>(keys) + offsetof(QuaternionKeyframe, value),
                                  sizeof(QuaternionKeyframe));
    if (unitValues)
        *unitValues = unit;
    const uint32_t slopes = 4 * uint32_t(k);
    const bool shared = m_Slopes.m_NumItems != 2 * slopes;
    if (m_Slopes.m_BitSize == 6)
    {
        // The form the engine writes: every key's slopes start on a byte.
        const size_t in = offsetof(QuaternionKeyframe, inSlope), out = offsetof(QuaternionKeyframe, outSlope);
        DecodeSixBitSlopes(m_Slopes, {m_Slopes.m_Data.data(), 0, in, shared ? out : 0}, uint32_t(k), keys);
        if (!shared)
            DecodeSixBitSlopes(m_Slopes, {m_Slopes.m_Data.data(), size_t(k) * 3, out, 0}, uint32_t(k), keys);
        return true;
    }
    DecodeFloats(m_Slopes, 0, slopes, [keys](uint32_t i, float value) { keys[i >> 2].inSlope.GetPtr()[i & 3] = value; });
    if (!shared)
        DecodeFloats(m_Slopes, slopes, slopes,
                     [keys](uint32_t i, float value) { keys[i >> 2].outSlope.GetPtr()[i & 3] = value; });
    else
        for (int i = 0; i < k; ++i)
            keys[i].outSlope = keys[i].inSlope;
    return true;
}

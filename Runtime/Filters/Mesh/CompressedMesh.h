#pragma once
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <cstdint>
#include <string>
#include <vector>

class Mesh;

// Bit streams of fixed-width items: item k holds stream bits [k x bits, (k + 1) x bits),
// least significant bit first; stream bit b is bit b % 8 of byte b / 8. The packers expect
// an empty vector.

// The byte count a stream of `items` values of `bits` bits takes.
size_t PackedByteCount(uint32_t items, int bits);

// Whether the quaternion and slope decoders use the processor's vector unit where it has one
// (the default); either way every bit decoded is the same. Returns the previous setting.
bool SetVectorDecoding(bool enabled);

// Quantised floats: value = start + q / (2^bits - 1) x range.
struct PackedFloatVector
{
    DECLARE_SERIALIZE_NO_PPTR(PackedBitVector)

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    // Widening adds ceil(log2(range)) bits (kept within 1 .. 31) so that the step stays
    // the same fraction of a unit whatever the span.
    void PackFloats(const float* values, uint32_t count, int bitSize, bool widenByRange);
    // `count` items from `first` (-1: all). The caller checked HoldsItems.
    void UnpackFloats(float* out, uint32_t first = 0, int count = -1) const;
    // The data holds every item and the bit size is at most 32.
    bool HoldsItems() const;
};

// Unsigned integers, each in the bit count of the largest.
struct PackedIntVector
{
    DECLARE_SERIALIZE_NO_PPTR(PackedBitVector)

    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    template<class T> void PackInts(const T* values, uint32_t count);
    template<class T> void UnpackInts(T* out) const;
    bool HoldsItems() const;
};

// Unit quaternions in 32 bits: the largest component's index and sign in 3 bits, the
// others in 9, 10 and 10 bits; the largest is rebuilt from the unit length.
struct PackedQuatVector
{
    DECLARE_SERIALIZE_NO_PPTR(PackedBitVector)

    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    void PackQuats(const Quaternionf* values, uint32_t count);
    // False when some item's three stored components square-sum above 1, which no unit
    // quaternion gives (the item reads back with the fourth 0), or when the data does not
    // hold every item (nothing is written then).
    bool UnpackQuats(Quaternionf* out) const;
    bool HoldsItems() const;
};

// A mesh's channels quantised and packed: the stored form of a mesh whose compression
// level is not 0. Colours and bind poses stay in the mesh's plain rows.
struct CompressedMesh
{
    DECLARE_SERIALIZE_NO_PPTR(CompressedMesh)

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;

    // The record must be fresh. Levels above 3 pack as level 3: with no bits a channel
    // could not be decoded at all.
    void Compress(const Mesh& mesh, int level);
    // Replaces the mesh's index buffer and the channels the record holds. Stored records are
    // outside data: every count and stream length is checked first, and on a fault the mesh
    // is left untouched and `problem` names the field and what is wrong.
    bool Decompress(Mesh& mesh, std::string& problem) const;
};

// One key of a rotation curve: 13 floats.
struct QuaternionKeyframe
{
    float time;
    Quaternionf value;
    Quaternionf inSlope;
    Quaternionf outSlope;
};
static_assert(sizeof(QuaternionKeyframe) == 13 * sizeof(float), "a rotation key is 13 floats");

// A rotation curve's keys packed: times in hundredths as differences, values as packed
// quaternions, slopes in 6 bits.
struct CompressedAnimationCurve
{
    DECLARE_SERIALIZE_NO_PPTR(CompressedAnimationCurve)

    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    void CompressTimes(const QuaternionKeyframe* keys, uint32_t count);
    void CompressQuatKeys(const QuaternionKeyframe* keys, uint32_t count);
    // The key count the record decodes to, or -1 when its vectors do not hold their items
    // or disagree (values and slopes must cover every key).
    int DecodedKeyCount() const;
    void DecompressTimes(QuaternionKeyframe* keys) const;
    // Fills DecodedKeyCount() keys; false, filling nothing, when that is -1.
    bool DecompressQuatKeys(std::vector<QuaternionKeyframe>& keys) const;
    // Fills DecodedKeyCount() keys of the caller's; `unitValues` (if given) learns whether
    // every value was stored from a unit quaternion.
    bool DecompressQuatKeys(QuaternionKeyframe* keys, bool* unitValues) const;
};

template<class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}

template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_BindPoses, "m_BindPoses");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
}

template<class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}

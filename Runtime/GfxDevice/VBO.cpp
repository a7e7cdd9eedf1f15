/*
 * Turns a mesh's separate vertex channels into one block of whole vertices and forwards sub-mesh
 * ranges to a vertex buffer's draw. The mask of present channels drives the packing: it gives the
 * stride and selects the copy routine from a table. The size table, the routines' size lists and
 * the source list all follow the VertexChannel order, and offsets computed elsewhere from
 * GetVertexChannelSize match the packed bytes only while they agree.
 */
#include "Runtime/GfxDevice/VBO.h"

#include <algorithm>
#include <cstring>

namespace
{
const int kChannelSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};

struct Source
{
    const uint8_t* data;
    size_t stride;
};

// One routine per channel-size signature: the sizes are constants, so each copy is a
// fixed-size move the compiler turns into plain loads and stores.
template<int... Sizes>
void InterleaveFixed(const Source* sources, uint8_t* destination, int vertexCount)
{
    constexpr int kCount = sizeof...(Sizes);
    constexpr int kSizes[kCount] = {Sizes...};
    for (int i = 0; i < vertexCount; ++i)
    {
        for (int c = 0; c < kCount; ++c)
        {
            // Each source advances by its own stride while the destination moves on by the size
            // just copied, so no gap is left. With sizes 12, 12, 8, the second channel of vertex 2
            // lands at byte 2 * 32 + 12 = 76.
            std::memcpy(destination, sources[c].data + size_t(i) * sources[c].stride, size_t(kSizes[c]));
            destination += kSizes[c];
        }
    }
}

typedef void (*InterleaveRoutine)(const Source*, uint8_t*, int);

// Signatures of present channels, position first.
struct Signature
{
    uint32_t mask;
    InterleaveRoutine routine;
};

constexpr uint32_t P = 1 << kVertexChannelPosition, N = 1 << kVertexChannelNormal, C = 1 << kVertexChannelColor,
                   U = 1 << kVertexChannelUV, U1 = 1 << kVertexChannelUV1, T = 1 << kVertexChannelTangent;

// The sizes in a row must stand in channel order, not in the order the mask is written. UV and UV1
// are both 8 bytes, so sets that differ only in which of them is present share a routine.
const Signature kSignatures[] = {
    {P, &InterleaveFixed<12>},
    {P | T, &InterleaveFixed<12, 16>},
    {P | N, &InterleaveFixed<12, 12>},
    {P | U, &InterleaveFixed<12, 8>},
    {P | U1, &InterleaveFixed<12, 8>},
    {P | C, &InterleaveFixed<12, 4>},
    {P | N | T, &InterleaveFixed<12, 12, 16>},
    {P | N | U, &InterleaveFixed<12, 12, 8>},
    {P | N | U1, &InterleaveFixed<12, 12, 8>},
    {P | N | C, &InterleaveFixed<12, 12, 4>},
    {P | U | T, &InterleaveFixed<12, 8, 16>},
    {P | U1 | T, &InterleaveFixed<12, 8, 16>},
    {P | U | U1, &InterleaveFixed<12, 8, 8>},
    {P | C | T, &InterleaveFixed<12, 4, 16>},
    {P | C | U, &InterleaveFixed<12, 4, 8>},
    {P | C | U1, &InterleaveFixed<12, 4, 8>},
    {P | N | U | T, &InterleaveFixed<12, 12, 8, 16>},
    {P | N | U1 | T, &InterleaveFixed<12, 12, 8, 16>},
    {P | N | U | U1, &InterleaveFixed<12, 12, 8, 8>},
    {P | N | C | U, &InterleaveFixed<12, 12, 4, 8>},
    {P | N | C | U1, &InterleaveFixed<12, 12, 4, 8>},
    {P | N | C | T, &InterleaveFixed<12, 12, 4, 16>},
    {P | C | U | T, &InterleaveFixed<12, 4, 8, 16>},
    {P | C | U1 | T, &InterleaveFixed<12, 4, 8, 16>},
    {P | C | U | U1, &InterleaveFixed<12, 4, 8, 8>},
    {P | N | U | U1 | T, &InterleaveFixed<12, 12, 8, 8, 16>},
    {P | N | C | U | T, &InterleaveFixed<12, 12, 4, 8, 16>},
    {P | N | C | U1 | T, &InterleaveFixed<12, 12, 4, 8, 16>},
    {P | N | C | U | U1, &InterleaveFixed<12, 12, 4, 8, 8>},
    {P | N | C | U | U1 | T, &InterleaveFixed<12, 12, 4, 8, 8, 16>},
};
}

int GetVertexChannelSize(int channel)
{
    return channel >= 0 && channel < kVertexChannelCount ? kChannelSizes[channel] : 0;
}

// Adds the size of each channel whose bit is set; higher bits are ignored. Position, normal and UV
// give mask 1 + 2 + 8 = 11 and a stride of 12 + 12 + 8 = 32.
int GetVertexStrideForMask(uint32_t channelMask)
{
    int stride = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += kChannelSizes[channel];
    return stride;
}

uint32_t VBOData::GetChannelMask() const
{
    uint32_t mask = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if (channels[channel])
            mask |= 1u << channel;
    return mask;
}

size_t GetVertexChannelSizesSum(const VBOData& data)
{
    // A negative vertex count is taken as zero before the cast, which would otherwise turn it into
    // a huge size.
    return size_t(std::max(data.vertexCount, 0)) * size_t(GetVertexStrideForMask(data.GetChannelMask()));
}

// The destination must have room for GetVertexChannelSizesSum(data) bytes, as nothing here checks
// it.
int InterleaveVertexChannels(const VBOData& data, void* destination)
{
    const uint32_t mask = data.GetChannelMask();
    const Signature* found = nullptr;
    for (const Signature& signature : kSignatures)
        if (signature.mask == mask)
            found = &signature;
    if (!found)
        return 0;
    Source sources[kVertexChannelCount];
    int count = 0;
    // Absent channels are skipped, so entry c lines up with the routine's c-th size. For position
    // and UV, UV sits at index 1 although its channel number is 3.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if (data.channels[channel])
            sources[count++] = {static_cast<const uint8_t*>(data.channels[channel]), size_t(data.GetStride(channel))};
    found->routine(sources, static_cast<uint8_t*>(destination), data.vertexCount);
    return GetVertexStrideForMask(mask);
}

void DrawVBOSubMesh(VBO& vbo, const SubMeshRange* subMeshes, int subMeshCount, const ChannelBindingsView& bindings,
                    int subMeshIndex, uint32_t missingChannels)
{
    if (subMeshCount <= 0 || !subMeshes)
        return;
    // The empty case has to be gone by now, because clamp needs a lower bound no greater than the
    // upper. With three sub-meshes, index 7 draws number 2 and index -1 draws number 0.
    const SubMeshRange& sub = subMeshes[std::clamp(subMeshIndex, 0, subMeshCount - 1)];
    vbo.DrawVBO(bindings, sub.firstByte, sub.indexCount, sub.isStrip, sub.triangleCount, sub.firstVertex,
                sub.vertexCount, missingChannels);
}

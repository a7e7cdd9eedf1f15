#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

// Mesh vertex channels; bit 1 << channel in channel masks.
enum VertexChannel
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelUV = 3,
    kVertexChannelUV1 = 4,
    kVertexChannelTangent = 5,
    kVertexChannelCount = 6
};

// Bytes of one vertex of the channel: 12, 12, 4, 8, 8, 16.
int GetVertexChannelSize(int channel);
// The bytes of one vertex holding the mask's channels, in channel order without padding.
int GetVertexStrideForMask(uint32_t channelMask);

// Vertex channels as a mesh (or an interleaved buffer) holds them.
struct VBOData
{
    void* channels[kVertexChannelCount] = {};
    uint16_t strides[kVertexChannelCount] = {};  // 0: tightly packed
    uint16_t* indices = nullptr;
    int indexFormat = 2;  // kept for the mesh; the device does not read it
    int vertexCount = 0;
    int indexCount = 0;

    uint32_t GetChannelMask() const;
    int GetStride(int channel) const
    {
        return strides[channel] ? strides[channel] : GetVertexChannelSize(channel);
    }
};

// Vertex count x the sizes of the present channels: the bytes of the interleaved copy.
size_t GetVertexChannelSizesSum(const VBOData& data);
// Packs the present channels vertex by vertex into destination (channel order, no
// padding) and answers the stride; 0, and nothing copied, for a set of channels with no
// routine (every set with the position and without the tangent has one).
int InterleaveVertexChannels(const VBOData& data, void* destination);

// A pass's vertex channel bindings as the device reads them: the source channel of each of
// the 29 target slots (-1 none), the target and source masks and whether every target
// holds its natural source. The render code makes one from its VertexChannelBindings.
struct ChannelBindingsView
{
    const int32_t* sources;
    uint32_t targetMask;
    uint32_t sourceMask;
    bool valid;
};

// The draw ranges of one sub-mesh, as the mesh hands them over.
struct SubMeshRange
{
    int firstByte;
    int indexCount;
    bool isStrip;
    int triangleCount;
    int firstVertex;
    int vertexCount;
};

// A vertex buffer: a mesh's channels interleaved, drawn by index ranges.
class VBO
{
public:
    virtual ~VBO() {}
    virtual void UpdateVertexData(const VBOData& data) = 0;
    virtual void UpdateIndexData(const VBOData& data) = 0;
    virtual void DrawVBO(const ChannelBindingsView& bindings, int firstIndexByte, int indexCount, bool strip,
                         int primitiveCount, int firstVertex, int vertexCount, uint32_t missingChannels) = 0;
    virtual void DrawCustomIndexed(const ChannelBindingsView& bindings, const uint16_t* indices, int indexCount,
                                   bool strip, int primitiveCount, int firstVertex, int endVertex, int vertexCount,
                                   uint32_t missingChannels) = 0;
    virtual void Release() = 0;
    virtual void Recreate() = 0;
    virtual bool Map(VBOData& out) = 0;
    virtual void Unmap() = 0;
    virtual bool IsVertexBufferLost() const = 0;
    bool IsMapped() const { return m_Mapped; }
    virtual bool MapForReading(VBOData& out) = 0;
    virtual bool GetStreams(VBOData& out) const = 0;
    virtual void Unused() {}
    virtual int GetSize() const = 0;

    // 1 keeps the vertices in client memory only; anything else puts them in a GL buffer.
    void SetUsage(int usage) { m_Usage = usage; }
    int GetUsage() const { return m_Usage; }

protected:
    bool m_Mapped = false;
    uint8_t m_Spare = 0;
    int m_Usage = 0;
};

enum
{
    kVBOUsageClientMemory = 1
};

// Draws one sub-mesh of the ranges; an index beyond the last draws the last.
void DrawVBOSubMesh(VBO& vbo, const SubMeshRange* subMeshes, int subMeshCount, const ChannelBindingsView& bindings,
                    int subMeshIndex, uint32_t missingChannels);

// Geometry rebuilt every frame, written chunk by chunk into the device's one buffer.
class DynamicVBO
{
public:
    enum PrimitiveType
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip = 1,
        kDrawQuads = 2,
        kDrawIndexedTriangleStrip = 3
    };

    virtual ~DynamicVBO() {}
    virtual bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int primitiveType,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(int vertexCount, int indexCount) = 0;
    virtual void DrawChunk(const ChannelBindingsView& bindings, int primitiveCount) = 0;

    bool IsLocked() const { return m_Locked; }

protected:
    uint32_t m_ChannelMask = 0;
    int m_Stride = 0;
    int m_VertexCount = 0;
    int m_IndexCount = 0;
    int m_Spare = 0;
    bool m_Locked = false;
};

/*
 * Lends out client memory for geometry that is rebuilt often, then draws it straight from there.
 * The calls go in order: GetChunk reserves room and records the layout, the caller writes its
 * vertices and indices, ReleaseChunk fixes the counts and channel addresses, and DrawChunk submits
 * them. The chunks share one vertex block and one index block, so a new chunk overwrites the last
 * one and must wait until that one is drawn. A channel mask of zero after release means there is
 * nothing to draw.
 */
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"
#include "Host/HostClock.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>

#include <cstdlib>

void FillQuadIndices(uint16_t* out, int quadCount)
{
    for (int quad = 0; quad < quadCount; ++quad, out += 6)
    {
        // Quad 2 starts at v = 8 and gets 9, 10, 8 and 10, 11, 8. For the last quad of a full
        // table, 16379, v is 65516 and the highest index 65519, which still fits 16 bits.
        const uint16_t v = uint16_t(quad * 4);
        out[0] = v + 1;
        out[1] = v + 2;
        out[2] = v;
        out[3] = v + 2;
        out[4] = v + 3;
        out[5] = v;
    }
}

namespace
{
// Grows a block to exactly the bytes asked for; false (and the block kept) when the heap
// has no room.
template<class T>
bool Reserve(T*& memory, size_t& capacity, size_t needed)
{
    if (needed <= capacity)
        return true;
    // The result goes to a local first, since a failed realloc returns null but leaves the old
    // block allocated. A null block works too, as realloc then acts like malloc.
    void* grown = std::realloc(memory, needed);
    if (!grown)
        return false;
    memory = static_cast<T*>(grown);
    capacity = needed;
    return true;
}
}

DynamicGLESVBO::DynamicGLESVBO()
{
    m_VertexMemory = static_cast<uint8_t*>(std::malloc(kInitialVertexBytes));
    // Capacity stays 0 if the allocation failed, so the first GetChunk that needs memory tries
    // again through Reserve.
    m_VertexCapacity = m_VertexMemory ? size_t(kInitialVertexBytes) : 0;
    m_IndexMemory = static_cast<uint16_t*>(std::malloc(kInitialIndexBytes));
    m_IndexCapacity = m_IndexMemory ? size_t(kInitialIndexBytes) : 0;
}

DynamicGLESVBO::~DynamicGLESVBO()
{
    std::free(m_VertexMemory);
    std::free(m_IndexMemory);
    std::free(m_QuadIndices);
}

bool DynamicGLESVBO::GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int primitiveType,
                              void** outVertices, void** outIndices)
{
    m_Locked = true;
    m_PrimitiveType = primitiveType;
    m_ChannelMask = channelMask;
    m_Stride = GetVertexStrideForMask(channelMask);
    if (maxVertices < 0 || maxIndices < 0)
    {
        ErrorString("Dynamic vertex buffer chunk with a negative size");
        return false;
    }
    if (primitiveType == kDrawQuads && maxVertices > kMaxQuadVertices)
    {
        // The quad table and 16-bit indices reach only so far.
        ErrorString("Dynamic vertex buffer quads chunk larger than 16380 quads");
        return false;
    }
    // A request for zero vertices still reserves room for eight.
    const int vertices = maxVertices ? maxVertices : 8;
    if (!Reserve(m_VertexMemory, m_VertexCapacity, size_t(vertices) * size_t(m_Stride)))
        return false;
    *outVertices = m_VertexMemory;
    m_ReservedVertices = vertices;
    m_ReservedIndices = 0;
    // Strips and quads without caller indices end here with outIndices left unwritten. The index
    // reservation stays 0, so ReleaseChunk turns down a nonzero index count for them.
    if (maxIndices == 0 || primitiveType == kDrawTriangleStrip || primitiveType == kDrawQuads)
        return true;
    if (!Reserve(m_IndexMemory, m_IndexCapacity, size_t(maxIndices) * 2))
        return false;
    *outIndices = m_IndexMemory;
    m_ReservedIndices = maxIndices;
    return true;
}

// Counts may be smaller than those reserved, so a caller can ask for its upper limit and release
// what it really wrote. Counts out of range are logged and make the chunk empty.
void DynamicGLESVBO::ReleaseChunk(int vertexCount, int indexCount)
{
    m_Locked = false;
    // More than was reserved would draw memory the caller never had.
    if (vertexCount > m_ReservedVertices || indexCount > m_ReservedIndices || vertexCount < 0 || indexCount < 0)
    {
        ErrorString("Dynamic vertex buffer chunk released with more than it reserved");
        vertexCount = 0;
        indexCount = 0;
    }
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    const bool indexed = m_PrimitiveType == kDrawIndexedTriangles || m_PrimitiveType == kDrawIndexedTriangleStrip;
    if (vertexCount == 0 || (indexed && indexCount == 0))
    {
        // DrawChunk tests this mask first, so an empty chunk makes no GL call.
        m_ChannelMask = 0;
        return;
    }
    // Channels lie in the same order that GetVertexStrideForMask adds them up. Position, colour
    // and UV have a stride of 24 and start at bytes 0, 12 and 16.
    size_t offset = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (m_ChannelMask & (1u << channel))
        {
            m_Channels[channel] = m_VertexMemory + offset;
            offset += size_t(GetVertexChannelSize(channel));
        }
        else
        {
            m_Channels[channel] = nullptr;
        }
        m_Strides[channel] = uint16_t(m_Stride);
    }
}

void DynamicGLESVBO::DrawChunk(const ChannelBindingsView& bindings, int primitiveCount)
{
    if (m_ChannelMask == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const GLESFunctions& gl = GetGLESFunctions();
    // With a buffer object bound, GL would read the channel addresses as offsets into it, so
    // buffer 0 must be bound before the arrays are set.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    // The last argument names the channels the bindings read but the chunk does not hold.
    device.SetVertexArrays(bindings, m_Channels, m_Strides, bindings.sourceMask & ~m_ChannelMask);
    device.BeforeDrawCall();
    const uint64_t start = HostAbsoluteTime();
    switch (m_PrimitiveType)
    {
    case kDrawIndexedTriangles:
        gl.drawElements(GL_TRIANGLES, m_IndexCount, GL_UNSIGNED_SHORT, m_IndexMemory);
        break;
    case kDrawTriangleStrip:
        gl.drawArrays(GL_TRIANGLE_STRIP, 0, m_VertexCount);
        break;
    case kDrawQuads:
        if (!m_QuadIndices)
        {
            // Built on the first quad draw at full size, so a quad chunk of any permitted length
            // can use the front of the same table.
            m_QuadIndices = static_cast<uint16_t*>(std::malloc(size_t(kMaxQuads) * 6 * sizeof(uint16_t)));
            if (!m_QuadIndices)
                return;
            FillQuadIndices(m_QuadIndices, kMaxQuads);
        }
        // Whole quads only: a trailing pair would name a vertex past the chunk.
        gl.drawElements(GL_TRIANGLES, (m_VertexCount / 4) * 6, GL_UNSIGNED_SHORT, m_QuadIndices);
        break;
    case kDrawIndexedTriangleStrip:
        gl.drawElements(GL_TRIANGLE_STRIP, m_IndexCount, GL_UNSIGNED_SHORT, m_IndexMemory);
        break;
    default:
        return;
    }
    const uint64_t ticks = HostAbsoluteTime() - start;
    GfxDevice::AddDrawCall(device.GetFrameStats(), primitiveCount, m_VertexCount, ticks, -1);
}

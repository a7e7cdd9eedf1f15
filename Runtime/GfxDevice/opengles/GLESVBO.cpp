/*
 * Keeps a mesh's vertices interleaved in a client copy and, unless the usage is client memory,
 * also in a GL buffer filled from that copy. The stream record holds offsets into the buffer or
 * addresses in the copy, and both draw methods pass it to DrawVBOElements. Indices stay in the
 * caller's memory, which must outlive the draws. Vertex array objects are cached per source mask
 * and dropped whenever the layout or the buffer name may change. Map hands out the client copy,
 * and Unmap sends it to GL again.
 */
#include "Runtime/GfxDevice/opengles/GLESVBO.h"
#include "Host/HostClock.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <GLES/gl.h>

#include <cstdlib>

namespace
{
bool HasVertexArrayObjects()
{
    // Both are needed: the capability flag and the loaded entry point.
    return GetGraphicsCaps().hasVertexArrayObject && GetGLESFunctions().bindVertexArray != nullptr;
}
}

GLESVBO::~GLESVBO()
{
    Release();
}

void GLESVBO::UpdateVertexData(const VBOData& data)
{
    VBOData copy = data;
    // Tangents never reach the buffer.
    copy.channels[kVertexChannelTangent] = nullptr;
    copy.strides[kVertexChannelTangent] = 0;

    // The size is taken after the tangent is removed. 100 vertices with position, normal, UV and
    // tangent need 100 * 32 = 3200 bytes, not 4800. An update of equal size reuses the block.
    const int size = int(GetVertexChannelSizesSum(copy));
    if (size != m_Size || !m_ClientCopy)
    {
        std::free(m_ClientCopy);
        m_ClientCopy = size > 0 ? static_cast<uint8_t*>(std::malloc(size_t(size))) : nullptr;
        m_Size = m_ClientCopy ? size : 0;
    }
    // This also replaces the index pointer, format and count with those in data. The channel
    // pointers still name the source arrays until SetupInterleavedStreams rewrites them, which
    // needs the mask and stride set just below.
    m_Streams = copy;
    m_ChannelMask = copy.GetChannelMask();
    m_Stride = m_ClientCopy ? InterleaveVertexChannels(copy, m_ClientCopy) : 0;
    SetupInterleavedStreams();

    const GLESFunctions& gl = GetGLESFunctions();
    if (!m_Buffer)
    {
        if (m_Usage == kVBOUsageClientMemory)
        {
            // Vertex array objects remember pointers and strides, so those recorded for the
            // previous layout must not be used again.
            DropVertexArrayObjects();
            return;
        }
        gl.genBuffers(1, &m_Buffer);
        if (!m_Buffer)
        {
            DropVertexArrayObjects();
            return;
        }
    }
    Upload();
    DropVertexArrayObjects();
}

void GLESVBO::Upload()
{
    const GLESFunctions& gl = GetGLESFunctions();
    gl.bindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    // Replaces the buffer's whole contents; there is no partial update.
    gl.bufferData(GL_ARRAY_BUFFER, m_Size, m_ClientCopy, GL_STATIC_DRAW);
    // Leaves no buffer bound, so that arrays set later from client memory are read as addresses.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        GfxDeviceStats& stats = device->GetFrameStats();
        ++stats.stateChanges[GfxDeviceStats::kStateVBOUpload];
        stats.stateChanges[GfxDeviceStats::kStateVBOUploadBytes] += m_Size;
    }
}

void GLESVBO::SetupInterleavedStreams()
{
    // Offsets into the buffer object, or addresses in the client copy.
    const uintptr_t base = m_Usage == kVBOUsageClientMemory ? reinterpret_cast<uintptr_t>(m_ClientCopy) : 0;
    uintptr_t offset = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (m_ChannelMask & (1u << channel))
        {
            // With position, normal and UV, a buffer object gets the offsets 0, 12 and 24, each
            // with stride 32. In client memory the same numbers are added to the address of the
            // copy.
            m_Streams.channels[channel] = reinterpret_cast<void*>(base + offset);
            m_Streams.strides[channel] = uint16_t(m_Stride);
            offset += uintptr_t(GetVertexChannelSize(channel));
        }
        else
        {
            m_Streams.strides[channel] = 0;
        }
    }
}

void GLESVBO::UpdateIndexData(const VBOData& data)
{
    // Only the pointer is kept; the indices are not copied.
    m_Streams.indices = data.indices;
    m_Streams.indexFormat = data.indexFormat;
    m_Streams.indexCount = data.indexCount;
}

void GLESVBO::DropVertexArrayObjects()
{
    if (!HasVertexArrayObjects())
        return;
    const GLESFunctions& gl = GetGLESFunctions();
    // Unbinds first, so none of the objects about to be deleted is current.
    gl.bindVertexArray(0);
    for (const auto& entry : m_VertexArrays)
        gl.deleteVertexArrays(1, &entry.second);
    m_VertexArrays.clear();
}

void GLESVBO::DrawVBO(const ChannelBindingsView& bindings, int firstIndexByte, int indexCount, bool strip,
                      int primitiveCount, int firstVertex, int vertexCount, uint32_t missingChannels)
{
    if (!m_Streams.indices)
        return;
    // The offset is in bytes, so it is added before the cast back to 16-bit indices: byte 600 is
    // index 300.
    const uint16_t* indices =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(m_Streams.indices) + firstIndexByte);
    DrawVBOElements(m_Buffer, m_Streams, bindings, indices, indexCount, strip, primitiveCount, firstVertex,
                    firstVertex + vertexCount, vertexCount, missingChannels, &m_VertexArrays);
}

// Draws the buffer's own vertices with indices supplied by the caller, so it works without stored
// ones.
void GLESVBO::DrawCustomIndexed(const ChannelBindingsView& bindings, const uint16_t* indices, int indexCount,
                                bool strip, int primitiveCount, int firstVertex, int endVertex, int vertexCount,
                                uint32_t missingChannels)
{
    DrawVBOElements(m_Buffer, m_Streams, bindings, indices, indexCount, strip, primitiveCount, firstVertex, endVertex,
                    vertexCount, missingChannels, &m_VertexArrays);
}

void GLESVBO::Release()
{
    // The array objects refer to the buffer and go before it. The handle, pointer and size are
    // cleared afterwards, so a second call, such as the destructor's, frees nothing twice.
    DropVertexArrayObjects();
    if (m_Buffer)
        GetGLESFunctions().deleteBuffers(1, &m_Buffer);
    m_Buffer = 0;
    std::free(m_ClientCopy);
    m_ClientCopy = nullptr;
    m_Size = 0;
}

// Refills a new buffer from the client copy, which is why that copy is kept after uploading. The
// old name is overwritten without being deleted, so it must already be gone.
void GLESVBO::Recreate()
{
    if (m_Usage == kVBOUsageClientMemory || !m_ClientCopy)
        return;
    DropVertexArrayObjects();
    GetGLESFunctions().genBuffers(1, &m_Buffer);
    if (m_Buffer)
        Upload();
}

VBOData GLESVBO::ClientStreams() const
{
    if (!m_Buffer)
        return m_Streams;
    // Offsets in the buffer become addresses in the client copy.
    VBOData streams = m_Streams;
    // A normal at offset 12 becomes m_ClientCopy + 12. Without a buffer the streams already hold
    // addresses and are returned unchanged above.
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
        if (m_ChannelMask & (1u << channel))
            streams.channels[channel] = m_ClientCopy + reinterpret_cast<uintptr_t>(streams.channels[channel]);
    return streams;
}

// The pointers lead into the client copy and end with it: Release frees it, and so does an
// UpdateVertexData of another size.
bool GLESVBO::Map(VBOData& out)
{
    out = ClientStreams();
    m_Mapped = true;
    return true;
}

void GLESVBO::Unmap()
{
    m_Mapped = false;
    // Set by MapForReading: nothing was written, so the upload is left out once. Otherwise the
    // whole copy is sent. The array objects can stay, since neither the layout nor the buffer name
    // changes.
    if (m_SkipNextUpload)
    {
        m_SkipNextUpload = false;
        return;
    }
    if (m_Buffer)
        Upload();
}

bool GLESVBO::IsVertexBufferLost() const
{
    return m_Buffer == 0 && m_Usage != kVBOUsageClientMemory;
}

bool GLESVBO::MapForReading(VBOData& out)
{
    out = ClientStreams();
    m_Mapped = true;
    m_SkipNextUpload = true;
    return true;
}

bool GLESVBO::GetStreams(VBOData& out) const
{
    // Gives the streams as GL takes them, so with a buffer the channels are offsets and not
    // readable addresses, unlike those from Map.
    out = m_Streams;
    return true;
}

void DrawVBOElements(unsigned buffer, const VBOData& streams, const ChannelBindingsView& bindings,
                     const uint16_t* indices, int indexCount, bool strip, int primitiveCount, int firstVertex,
                     int endVertex, int vertexCount, uint32_t missingChannels,
                     std::map<uint32_t, unsigned>* vertexArrays)
{
    (void)firstVertex;
    (void)endVertex;
    GfxDevice& device = GetGfxDevice();
    const GLESFunctions& gl = GetGLESFunctions();
    // Array enables belong to the bound vertex array object. The device's record for object 0 is
    // saved here and put back after the draw.
    const uint32_t enabledBefore = device.GetEnabledArrays();

    bool boundObject = false;
    bool arraysReady = false;
    if (HasVertexArrayObjects() && vertexArrays && buffer)
    {
        // The cache key is the source mask alone, so only natural bindings without generated
        // texture coordinates from positions or normals may use it.
        if (bindings.valid && !device.AnyPositionTexGen() && !device.AnyNormalTexGen())
        {
            auto found = vertexArrays->find(bindings.sourceMask);
            if (found != vertexArrays->end())
            {
                gl.bindVertexArray(found->second);
                arraysReady = true;
            }
            else
            {
                gl.bindVertexArray(0);
                GLuint name = 0;
                gl.genVertexArrays(1, &name);
                (*vertexArrays)[bindings.sourceMask] = name;
                // A new object has no array on.
                device.SetEnabledArrays(0);
                // Bound before the arrays are set below, so that the object records them and later
                // draws with this mask can skip that step.
                gl.bindVertexArray(name);
            }
            boundObject = true;
        }
        else
        {
            // Uses the default object, so these arrays do not overwrite a cached one.
            gl.bindVertexArray(0);
        }
    }
    if (!arraysReady)
    {
        // Must come before SetVertexArrays, because GL ties each array pointer to the buffer bound
        // at that moment. Buffer 0 makes the stream pointers plain addresses.
        gl.bindBuffer(GL_ARRAY_BUFFER, buffer);
        device.SetVertexArrays(bindings, streams.channels, streams.strides, missingChannels);
    }

    device.BeforeDrawCall();
    const uint64_t start = HostAbsoluteTime();
    gl.drawElements(strip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    const uint64_t ticks = HostAbsoluteTime() - start;
    // The last argument is the triangle count that follows from the indices: 12 of them make 10
    // triangles as a strip or 4 as a list.
    GfxDevice::AddDrawCall(device.GetFrameStats(), primitiveCount, vertexCount, ticks,
                           strip ? indexCount - 2 : indexCount / 3);

    if (boundObject)
    {
        gl.bindVertexArray(0);
        device.SetEnabledArrays(enabledBefore);
    }
}

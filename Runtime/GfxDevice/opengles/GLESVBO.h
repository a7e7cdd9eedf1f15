#pragma once
#include "Runtime/GfxDevice/VBO.h"

#include <map>

// A mesh's vertex buffer on OpenGL ES: the channels interleaved into a client copy that
// is uploaded into a GL buffer object (or drawn from directly, usage 1), with one vertex
// array object per channel-binding set when the driver has them.
class GLESVBO : public VBO
{
public:
    GLESVBO() = default;
    ~GLESVBO() override;
    GLESVBO(const GLESVBO&) = delete;
    GLESVBO& operator=(const GLESVBO&) = delete;

    void UpdateVertexData(const VBOData& data) override;
    void UpdateIndexData(const VBOData& data) override;
    void DrawVBO(const ChannelBindingsView& bindings, int firstIndexByte, int indexCount, bool strip,
                 int primitiveCount, int firstVertex, int vertexCount, uint32_t missingChannels) override;
    void DrawCustomIndexed(const ChannelBindingsView& bindings, const uint16_t* indices, int indexCount, bool strip,
                           int primitiveCount, int firstVertex, int endVertex, int vertexCount,
                           uint32_t missingChannels) override;
    void Release() override;
    void Recreate() override;
    bool Map(VBOData& out) override;
    void Unmap() override;
    bool IsVertexBufferLost() const override;
    bool MapForReading(VBOData& out) override;
    bool GetStreams(VBOData& out) const override;
    int GetSize() const override { return m_Size; }

    unsigned GetBuffer() const { return m_Buffer; }
    int GetStride() const { return m_Stride; }
    size_t CountVertexArrayObjects() const { return m_VertexArrays.size(); }

private:
    void SetupInterleavedStreams();
    void Upload();
    void DropVertexArrayObjects();
    VBOData ClientStreams() const;

    VBOData m_Streams;
    // Which channels the streams hold: in a buffer object the position's offset is 0, a
    // null pointer.
    uint32_t m_ChannelMask = 0;
    unsigned m_Buffer = 0;
    int m_Size = 0;
    int m_Stride = 0;
    uint8_t* m_ClientCopy = nullptr;
    std::map<uint32_t, unsigned> m_VertexArrays;
    bool m_SkipNextUpload = false;
};

// The shared indexed draw of mesh buffers: vertex array object or pointer set-up, then
// one glDrawElements, timed for the statistics.
void DrawVBOElements(unsigned buffer, const VBOData& streams, const ChannelBindingsView& bindings,
                     const uint16_t* indices, int indexCount, bool strip, int primitiveCount, int firstVertex,
                     int endVertex, int vertexCount, uint32_t missingChannels,
                     std::map<uint32_t, unsigned>* vertexArrays);

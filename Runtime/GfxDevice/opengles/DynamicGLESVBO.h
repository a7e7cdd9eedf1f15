#pragma once
#include "Runtime/GfxDevice/VBO.h"

// The indices that draw quads as triangles, (1, 2, 0) and (2, 3, 0) of each quad's four
// vertices, for quadCount quads (6 indices each).
void FillQuadIndices(uint16_t* out, int quadCount);

// The device's one dynamic buffer, drawn from client memory. Its memory only grows, so
// steady per-frame geometry allocates nothing.
class DynamicGLESVBO : public DynamicVBO
{
public:
    enum
    {
        kInitialVertexBytes = 32768,
        kInitialIndexBytes = 8096,
        // Quads beyond this would need indices past 16 bits.
        kMaxQuads = 16380,
        kMaxQuadVertices = kMaxQuads * 4
    };

    DynamicGLESVBO();
    ~DynamicGLESVBO() override;
    DynamicGLESVBO(const DynamicGLESVBO&) = delete;
    DynamicGLESVBO& operator=(const DynamicGLESVBO&) = delete;

    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int primitiveType, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(int vertexCount, int indexCount) override;
    void DrawChunk(const ChannelBindingsView& bindings, int primitiveCount) override;

    size_t GetVertexCapacity() const { return m_VertexCapacity; }
    size_t GetIndexCapacity() const { return m_IndexCapacity; }
    const uint16_t* GetQuadIndices() const { return m_QuadIndices; }
    int GetStride() const { return m_Stride; }

private:
    void* m_Channels[kVertexChannelCount] = {};
    uint16_t m_Strides[kVertexChannelCount] = {};
    uint16_t* m_QuadIndices = nullptr;
    uint8_t* m_VertexMemory = nullptr;
    size_t m_VertexCapacity = 0;
    uint16_t* m_IndexMemory = nullptr;
    size_t m_IndexCapacity = 0;
    int m_PrimitiveType = 0;
    int m_ReservedVertices = 0;
    int m_ReservedIndices = 0;
};

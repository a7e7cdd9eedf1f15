#pragma once
#include <cstdint>

// Mesh vertex channels, the sources of a binding; bit 1 << channel in channel masks.
enum VertexSourceChannel
{
    kSourcePosition = 0,
    kSourceNormal = 1,
    kSourceColor = 2,
    kSourceUV = 3,
    kSourceUV1 = 4,
    kSourceTangent = 5,
    kSourceChannelCount = 6
};

// Vertex inputs of a pass, numbered as the shader language's channel names.
enum VertexTargetChannel
{
    kTargetVertex = 1,
    kTargetColor = 2,
    kTargetNormal = 3,
    kTargetTexCoord = 4,    // the default texture coordinate
    kTargetTexCoord0 = 5,   // to kTargetTexCoord0 + 7
    kTargetAttr0 = 13,      // to kTargetAttr0 + 15
    kTargetChannelCount = 29
};

// Which mesh channel feeds each vertex input of a pass.
class VertexChannelBindings
{
public:
    VertexChannelBindings();

    // A source outside the mesh channels (-1 for an unknown name) binds the target but sets
    // no source bit; a target outside the slots is ignored.
    void Bind(int source, int target);
    // Binds every target whose entry is not -1.
    void BindAll(const int sources[kTargetChannelCount]);
    void Unbind(int target);
    // Valid again when every bound target holds its natural source.
    void Revalidate();

    static bool IsNaturalPair(int source, int target);

    int GetSource(int target) const { return target >= 0 && target < kTargetChannelCount ? m_Sources[target] : -1; }
    const int32_t* GetSources() const { return m_Sources; }
    uint32_t GetTargetMask() const { return m_TargetMask; }
    uint32_t GetSourceMask() const { return m_SourceMask; }
    bool IsValid() const { return m_Valid; }

private:
    int32_t m_Sources[kTargetChannelCount];
    uint32_t m_TargetMask;
    uint32_t m_SourceMask;
    bool m_Valid;
};

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" in any letter case give
// their source channel; anything else -1.
int ParseVertexChannelName(const char* name);

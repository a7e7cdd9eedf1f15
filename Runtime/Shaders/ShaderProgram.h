#pragma once
#include "External/kesrel/Library/ParserTree.h"
#include "Runtime/Camera/VertexChannelBindings.h"

#include <cstdint>
#include <vector>

class PropertySheet;
class ShaderErrors;

// What the device makes of a program text. This device runs no GPU program, so it makes
// none; the object exists for the parameter bindings a device that runs them would keep.
struct GpuProgram
{
    bool exceedsDeviceLimits = false;
};

// Whether the device takes a program text at all: the known program kinds are declined.
bool DeviceAcceptsProgramText(const std::string& text);
// The device's program for a text, null on this device: "!!error" is reported on the
// console, any other text as an error in the set, the first time a text is seen only.
GpuProgram* CreateDeviceProgram(const std::string& text, ShaderErrors& errors);
// Forgets the texts seen (tests).
void ResetDeviceProgramTexts();

// Binds the channel a texture stage (or a program's texture index) reads for its texture
// generation mode: the normal for sphere maps and cube reflections or normals, nothing for
// object-space generation (it reads the position), the stage's UV set otherwise.
void BindByTexGen(VertexChannelBindings& bindings, int texGen, int index);

struct ShaderSubProgram
{
    struct Parameter
    {
        int index;
        int propertyID;
        int size;  // components, rows or dimension
    };
    GpuProgram* program = nullptr;
    std::vector<Parameter> vectorParams, matrixParams, textureParams;
    VertexChannelBindings channelBindings;

    ~ShaderSubProgram();
};

// The sub-programs of one program block, with the keyword mask of each accepted one.
class ShaderProgram
{
public:
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    static ShaderProgram* Build(const Kesrel::ParserSubProgramList& parsed, ShaderErrors& errors);
    static ShaderSubProgram* BuildSubProgram(const Kesrel::ParserSubProgram& parsed, ShaderErrors& errors);

    bool IsUsable() const { return m_HasSubProgram && !m_Failed; }
    bool HasSubProgram() const { return m_HasSubProgram; }
    bool Failed() const { return m_Failed; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    int GetCount() const { return int(m_SubPrograms.size()); }
    uint32_t GetKeywordMask(int i) const { return m_KeywordMasks[i]; }

    void Retain() { ++m_RefCount; }
    void Release();

    void MergeChannelBindings(VertexChannelBindings& passBindings);
    void BindTextureCoordinates(VertexChannelBindings& bindings, const PropertySheet* properties) const;
    void UpdateShadowKeywordFlag();

private:
    ShaderProgram() = default;
    ~ShaderProgram();
    void AddSubProgram(ShaderSubProgram* subProgram, uint32_t keywordMask);

    std::vector<ShaderSubProgram*> m_SubPrograms;
    std::vector<uint32_t> m_KeywordMasks;
    int m_RefCount = 1;
    bool m_HasSubProgram = false;
    bool m_Failed = false;
    bool m_UsesShadowKeywords = false;
};

// Set bits of a word.
int CountBits(uint32_t word);

#pragma once
#include "External/kesrel/Library/ParserState.h"
#include "Runtime/Camera/VertexChannelBindings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kesrel
{
enum ParserPropertyKind
{
    kPropertyColor = 0,
    kPropertyVector = 1,
    kPropertyFloat = 2,
    kPropertyRange = 3,
    kPropertyTexture = 4
};

struct ParserTextureInfo
{
    std::string matrixName;    // texture-matrix property, empty by default
    std::string defaultName;   // default texture
    int dimension = 5;         // 2 2D and Rect, 3 3D, 4 Cube, 5 any
    int texGenMode = 0;        // 0 none, 1 SphereMap ... 5 CubeNormal
};

struct ParserProperty
{
    std::string name;
    std::string description;
    int kind = kPropertyColor;
    // Colour and vector: the vector; Float: the default first; Range: default, minimum, maximum.
    float values[4] = {0, 0, 0, 0};
    ParserTextureInfo texture;
};

// A program parameter: (name, register or texture index, component count, rows or dimension).
struct ParserProgramParameter
{
    std::string name;
    int index = 0;
    int size = 0;
};

struct ParserConstantBuffer
{
    std::string name;
    int size = 0;
    std::vector<ParserProgramParameter> vectorParameters;
    std::vector<ParserProgramParameter> matrixParameters;
};

struct ParserSubProgram
{
    ParserSubProgram()
    {
        vectorParameters.reserve(8);
        matrixParameters.reserve(4);
        textureParameters.reserve(4);
    }

    std::string programText;
    VertexChannelBindings channelBindings;
    uint32_t keywordMask = 0;
    std::vector<ParserProgramParameter> vectorParameters;   // size: component count
    std::vector<ParserProgramParameter> matrixParameters;   // size: row count
    std::vector<ParserProgramParameter> textureParameters;  // size: dimension
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<std::pair<std::string, int>> constantBufferBindings;
};

typedef std::vector<std::unique_ptr<ParserSubProgram>> ParserSubProgramList;

enum ParserProgramKind
{
    kProgramVertex = 1,    // "vp"
    kProgramFragment = 2,  // "fp"
    kProgramSlotCount = 3
};

class ParserBasePass
{
public:
    enum Kind
    {
        kPass = 0,
        kUsePass = 1,
        kGrabPass = 2
    };
    explicit ParserBasePass(Kind kind) : m_Kind(kind) {}
    virtual ~ParserBasePass() = default;
    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kPass) {}
    // The state in force at the pass's closing brace.
    ParserState state;
    std::vector<ParserTextureStage> textureStages;
    // By program kind; slot 0 stays empty.
    std::unique_ptr<ParserSubProgramList> programs[kProgramSlotCount];
};

class ParserUsePass : public ParserBasePass
{
public:
    explicit ParserUsePass(const std::string& reference) : ParserBasePass(kUsePass), reference(reference) {}
    std::string reference;   // shader name, a slash, pass name
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}
    std::string name;        // upper-cased
    ParserTagMap tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    ParserTagMap tags;
    int lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;   // (name, shader name)
    bool fallbackOff = false;
};
}

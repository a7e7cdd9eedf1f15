#pragma once
#include "Runtime/Camera/VertexChannelBindings.h"

#include <cstdint>
#include <map>
#include <string>

namespace Kesrel
{
// Tag ID to tag ID.
typedef std::map<int, int> ParserTagMap;

// A float that is a literal or a reference to a shader property.
struct ParserValue
{
    float value = 0.0f;    // the literal; 0 for a reference
    int propertyID = -1;   // -1 for a literal

    static ParserValue Literal(float v)
    {
        ParserValue result;
        result.value = v;
        return result;
    }
    static ParserValue Reference(int id)
    {
        ParserValue result;
        result.propertyID = id;
        return result;
    }
};

// Four components (r, g, b, a), or one reference to a whole vector property.
struct ParserVector
{
    ParserValue components[4];
    int propertyID = -1;   // -1 when the components are used

    static ParserVector Literal(float r, float g, float b, float a)
    {
        ParserVector result;
        result.components[0].value = r;
        result.components[1].value = g;
        result.components[2].value = b;
        result.components[3].value = a;
        return result;
    }
};

// Comparison functions of the depth and alpha tests.
enum ParserCompareFunction
{
    kCompareOff = 0,
    kCompareNever = 1,
    kCompareLEqual = 4,
    kCompareAlways = 8
};

// The render state that Category, SubShader and Pass scopes inherit from each other.
struct ParserState
{
    std::string name;              // upper-cased
    int depthTest;                 // 0 off, 1 Never ... 8 Always
    int alphaTest;
    ParserValue alphaTestReference;
    ParserValue shininess;
    int cullMode;                  // 0 off, 1 front, 2 back
    uint8_t depthWrite;
    uint8_t lighting;
    uint8_t alphaToMask;
    int blendSource;
    int blendDestination;
    int alphaBlendSource;
    int alphaBlendDestination;
    int colorMask;                 // R 8, G 4, B 2, A 1
    ParserVector color;
    ParserVector diffuse;
    ParserVector ambient;
    ParserVector specular;
    ParserVector emission;
    uint8_t separateSpecular;
    ParserValue fogStart;
    ParserValue fogEnd;
    ParserValue fogDensity;
    ParserVector fogColor;
    int fogMode;                   // -1 global, 0 off, 1 linear, 2 exp, 3 exp2
    float depthOffsetFactor;
    float depthOffsetUnits;
    int colorMaterial;             // 0 none, 1 emission, 2 ambient and diffuse
    VertexChannelBindings channelBindings;
    ParserTagMap tags;
    int lod;

    ParserState() { SetDefaults(); }
    // The state of the root scope; interns the fog property names.
    void SetDefaults();
};

// Source bytes of a combiner operand and the operations of its operation byte.
enum CombinerCode : uint32_t
{
    kCombinerSourcePrevious = 0,
    kCombinerSourceTexture = 1,
    kCombinerSourceConstant = 2,
    kCombinerSourcePrimary = 3,
    kCombinerAlphaForm = 4,
    kCombinerOneMinus = 8,

    kCombinerReplace = 0,
    kCombinerModulate = 1,
    kCombinerAdd = 2,
    kCombinerAddSigned = 3,
    kCombinerSubtract = 4,
    kCombinerDot3 = 6,
    kCombinerDot3RGBA = 7,
    kCombinerLerp = 0x80,           // + the interpolating source
    kCombinerMultiplyAdd = 0xA0,    // + the multiplying source
    kCombinerMultiplyAddSigned = 0xC0,
    kCombinerMultiplySubtract = 0xE0,

    // Turns both operands of a combiner into their alpha forms.
    kCombinerAlphaOperands = 0x00040004
};

// scale << 24 | first operand << 16 | operation << 8 | second operand.
inline uint32_t MakeCombinerCode(uint32_t scale, uint32_t first, uint32_t operation, uint32_t second)
{
    return (scale << 24) | (first << 16) | (operation << 8) | second;
}

// One fixed-function texture stage of a pass.
struct ParserTextureStage
{
    int texturePropertyID = -1;
    int matrixPropertyID = -1;
    uint32_t colorCombiner = 0x01010000;   // Texture, scale 1
    uint32_t alphaCombiner = 0x01050004;   // Texture Alpha, scale 1
    ParserVector constantColor;            // literal (0, 0, 0, 0)
    uint8_t hasConstantColor = 0;
};
}

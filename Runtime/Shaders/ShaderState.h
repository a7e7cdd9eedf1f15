#pragma once
#include "External/kesrel/Library/ParserState.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class PropertySheet;
class ShaderProgram;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;

// What the shader code asks of the device when it decides whether a pass can run. The
// device does not answer these yet; the values are those of the OpenGL ES 1.1 device,
// and tests may change them.
struct ShaderDeviceSupport
{
    bool hasFixedFunction = true;
    bool hasBlendConstantColor = false;
    // SrcColor / OneMinusSrcColor as source and DstColor / OneMinusDstColor as destination.
    bool hasSwappedColorFactors = false;
    bool hasSeparateAlphaBlend = false;
    bool gpuProgramsAvailable = false;
    // -1: render textures are usable when the device can render to textures.
    int renderTexturesEnabled = -1;

    bool RenderTexturesEnabled() const;
};
ShaderDeviceSupport& GetShaderDeviceSupport();

// The fog mode passes with the global fog mode take: the render settings install it;
// until they do, fog is off (logged once).
void SetGlobalFogModeFunction(int (*function)());
int GetGlobalFogMode();

// The fixed-function state of one pass.
class ShaderState
{
public:
    ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;
    ~ShaderState();

    void Build(const Kesrel::ParserState& parsed);
    void Apply(const PropertySheet* properties);
    bool IsSupported() const;
    bool ProgramsUseShadowKeywords() const;
    bool HasVertexProgram() const { return programs[1] != nullptr; }
    bool HasFragmentProgram() const { return programs[2] != nullptr; }

    GfxBlendState blendDesc;
    GfxDepthState depthDesc;
    GfxRasterState rasterDesc;
    // Made by the device when the pass is built, or on first use when no device existed;
    // made again on use under a device other than the one that made them (a device that
    // is recreated frees the old records).
    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    uint64_t deviceSerial = 0;  // the device the records above belong to; 0 none

    Kesrel::ParserValue alphaTestReference;
    Kesrel::ParserValue shininess;
    uint8_t lighting = 0;
    uint8_t alphaToMask = 0;
    Kesrel::ParserVector color, diffuse, ambient, specular, emission;
    uint8_t separateSpecular = 0;
    Kesrel::ParserValue fogStart, fogEnd, fogDensity;
    Kesrel::ParserVector fogColor;
    int fogMode = 0;
    int colorMaterial = 0;
    ShaderProgram* programs[3] = {nullptr, nullptr, nullptr};
    uint8_t programUnsupported = 0;

private:
    void MakeDeviceStates();
};

float ResolveFloatValue(const Kesrel::ParserValue& value, const PropertySheet* properties);
// Into `out` (four floats); a whole-vector property gives its vector.
void ResolveVectorValue(const Kesrel::ParserVector& value, const PropertySheet* properties, float out[4]);

/*
 * Holds a pass's fixed-function state and sends it to the device. Build copies the parsed state,
 * fills the blend, depth and raster descriptions and has the device make records from them. Apply
 * makes the records again when they are absent or belong to another device, resolves the values
 * that may come from properties, and then sets everything. IsSupported checks the same
 * descriptions against the shared ShaderDeviceSupport, so a change to those settings affects later
 * checks without a rebuild.
 */
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
int NoGlobalFogMode()
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        WarningString("Render settings are not available yet: passes with the global fog mode draw without fog");
    }
    return 0;
}
// Never null, since SetGlobalFogModeFunction puts the default back when given null;
// GetGlobalFogMode relies on that and calls it unchecked.
int (*g_GlobalFogMode)() = &NoGlobalFogMode;

int TruncateTowardZero(float value)
{
    // The negated test also catches NaN, which fails every ordered comparison; converting NaN or a
    // value beyond the range of int is undefined. The limit is the largest float below 2^31, and
    // it gives 0 as well. Within the range, -1.7 becomes -1.
    if (!(std::fabs(value) < 2147483520.0f))
        return 0;
    return int(value);
}
}

bool ShaderDeviceSupport::RenderTexturesEnabled() const
{
    // Zero or more overrides the device: 0 turns render textures off, and a positive value turns
    // them on.
    if (renderTexturesEnabled >= 0)
        return renderTexturesEnabled != 0;
    return GetGraphicsCaps().hasRenderToTexture;
}

ShaderDeviceSupport& GetShaderDeviceSupport()
{
    static ShaderDeviceSupport s_Support;
    return s_Support;
}

void SetGlobalFogModeFunction(int (*function)())
{
    g_GlobalFogMode = function ? function : &NoGlobalFogMode;
}

int GetGlobalFogMode()
{
    return g_GlobalFogMode();
}

float ResolveFloatValue(const Kesrel::ParserValue& value, const PropertySheet* properties)
{
    if (value.propertyID == -1)
        return value.value;
    return LookupFloat(properties, value.propertyID);
}

void ResolveVectorValue(const Kesrel::ParserVector& value, const PropertySheet* properties, float out[4])
{
    if (value.propertyID != -1)
    {
        const float* v = LookupVector(properties, value.propertyID);
        for (int i = 0; i < 4; ++i)
            out[i] = v[i];
        return;
    }
    // Without a whole-vector property each component resolves on its own, so literals and float
    // properties can be mixed: (1, property, 0, 1) with the property at 0.5 gives (1, 0.5, 0, 1).
    for (int i = 0; i < 4; ++i)
        out[i] = ResolveFloatValue(value.components[i], properties);
}

// These values stand until Build replaces them. The colors start as black with a fourth component
// of 1, while the fog color has 0 there.
ShaderState::ShaderState()
{
    color = diffuse = ambient = specular = emission = Kesrel::ParserVector::Literal(0, 0, 0, 1);
    fogColor = Kesrel::ParserVector::Literal(0, 0, 0, 0);
    fogStart = Kesrel::ParserValue::Literal(0);
    fogEnd = Kesrel::ParserValue::Literal(1);
    fogDensity = Kesrel::ParserValue::Literal(1);
}

ShaderState::~ShaderState()
{
    // Programs are reference counted, so the state gives up its own reference instead of deleting
    // them.
    for (ShaderProgram*& program : programs)
    {
        if (program)
            program->Release();
        program = nullptr;
    }
}

// Leaves programs and programUnsupported alone; they are not part of the parsed state copied here.
void ShaderState::Build(const Kesrel::ParserState& parsed)
{
    shininess = parsed.shininess;
    lighting = parsed.lighting;
    alphaToMask = parsed.alphaToMask;
    color = parsed.color;
    diffuse = parsed.diffuse;
    ambient = parsed.ambient;
    specular = parsed.specular;
    emission = parsed.emission;
    separateSpecular = parsed.separateSpecular;
    fogStart = parsed.fogStart;
    fogEnd = parsed.fogEnd;
    fogDensity = parsed.fogDensity;
    fogColor = parsed.fogColor;
    fogMode = parsed.fogMode;
    colorMaterial = parsed.colorMaterial;
    alphaTestReference = parsed.alphaTestReference;

    // Each description is reset to its defaults first, so fields not assigned here keep no value
    // from an earlier Build.
    depthDesc = GfxDepthState();
    depthDesc.depthWrite = parsed.depthWrite;
    depthDesc.depthFunc = parsed.depthTest;

    rasterDesc = GfxRasterState();
    rasterDesc.cullMode = parsed.cullMode;
    // The units become an integer while the slope factor stays a float, so units of 0.9 add no
    // bias.
    rasterDesc.depthBias = TruncateTowardZero(parsed.depthOffsetUnits);
    rasterDesc.slopeScaledDepthBias = parsed.depthOffsetFactor;

    blendDesc = GfxBlendState();
    blendDesc.srcBlend = parsed.blendSource;
    blendDesc.dstBlend = parsed.blendDestination;
    blendDesc.srcBlendAlpha = parsed.alphaBlendSource;
    blendDesc.dstBlendAlpha = parsed.alphaBlendDestination;
    blendDesc.renderTargetWriteMask = parsed.colorMask;
    blendDesc.alphaTest = parsed.alphaTest;
    blendDesc.alphaToMask = parsed.alphaToMask;
    // Has to come last, because the records are made from the finished descriptions.
    MakeDeviceStates();
}

void ShaderState::MakeDeviceStates()
{
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device the records stay as they are; after a first Build they are still null,
    // which makes Apply try again.
    if (!device)
        return;
    depthState = device->CreateDepthState(depthDesc);
    rasterState = device->CreateRasterState(rasterDesc);
    blendState = device->CreateBlendState(blendDesc);
    deviceSerial = device->GetSerial();
}

bool ShaderState::IsSupported() const
{
    if (programUnsupported)
        return false;
    const ShaderDeviceSupport& support = GetShaderDeviceSupport();
    const int s = blendDesc.srcBlend, d = blendDesc.dstBlend;
    // The range test relies on the constant-color factors being consecutive in the enumeration.
    auto isConstant = [](int factor) { return factor >= kBlendConstantColor && factor <= kBlendOneMinusConstantAlpha; };
    if ((isConstant(s) || isConstant(d)) && !support.hasBlendConstantColor)
        return false;
    if ((s == kBlendSrcColor || s == kBlendOneMinusSrcColor || d == kBlendDstColor || d == kBlendOneMinusDstColor) &&
        !support.hasSwappedColorFactors)
        return false;
    // With a single pair of factors for color and alpha, the pass can run only if both pairs are
    // equal. The same source with a different alpha destination is refused.
    if (!support.hasSeparateAlphaBlend)
        return blendDesc.srcBlendAlpha == s && blendDesc.dstBlendAlpha == d;
    return true;
}

bool ShaderState::ProgramsUseShadowKeywords() const
{
    for (const ShaderProgram* program : programs)
        if (program && program->UsesShadowKeywords())
            return true;
    return false;
}

void ShaderState::Apply(const PropertySheet* properties)
{
    GfxDevice& device = GetGfxDevice();
    // Testing blendState alone is enough, since MakeDeviceStates sets the three records together.
    // The serial has to match too, because records of a recreated device are no longer valid.
    if (!blendState || deviceSerial != device.GetSerial())
        MakeDeviceStates();

    // A fogMode of -1 asks for the global mode on each use, so a change to it takes effect without
    // rebuilding the pass.
    const int mode = fogMode == -1 ? GetGlobalFogMode() : fogMode;
    if (mode != 0)
    {
        GfxFogParams fog;
        fog.mode = mode;
        ResolveVectorValue(fogColor, properties, fog.color);
        fog.start = ResolveFloatValue(fogStart, properties);
        fog.end = ResolveFloatValue(fogEnd, properties);
        fog.density = ResolveFloatValue(fogDensity, properties);
        device.SetFog(fog);
    }
    else
    {
        device.DisableFog();
    }

    device.SetLighting(lighting != 0, colorMaterial);
    // A vertex program gets the material even with lighting off. With neither, the device keeps
    // the material it had.
    if (lighting || HasVertexProgram())
    {
        float a[4], d[4], s[4], e[4];
        ResolveVectorValue(ambient, properties, a);
        ResolveVectorValue(diffuse, properties, d);
        ResolveVectorValue(specular, properties, s);
        ResolveVectorValue(emission, properties, e);
        device.SetMaterial(a, d, s, e, ResolveFloatValue(shininess, properties));
    }
    float c[4];
    ResolveVectorValue(color, properties, c);
    device.SetColor(c);
    // The alpha test reference may come from a property, so it is resolved here and passed beside
    // the blend record rather than stored in it.
    device.SetBlendState(blendState, ResolveFloatValue(alphaTestReference, properties));
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
}

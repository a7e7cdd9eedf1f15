#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

#include <atomic>
#include <map>

class DynamicGLESVBO;

enum
{
    kMaxSupportedTextureUnitsGLES = 8,
    kMaxSupportedLightsGLES = 8
};

// What the device last set on one texture unit; the reset values make the next setter
// call GL.
struct TextureUnitStateGLES
{
    unsigned texID;
    int texDim;
    int combineColor;
    int combineAlpha;
    float bias;
    bool identityMatrix;

    void Invalidate()
    {
        texID = unsigned(-1);
        texDim = -1;
        combineColor = -1;
        combineAlpha = -1;
        bias = -1.0e6f;
        identityMatrix = false;
    }
};

struct LightStateGLES
{
    int enabled;
    float attenQuad;
    float spotAngle;

    void Invalidate()
    {
        enabled = -1;
        attenQuad = -1.0f;
        spotAngle = -1000.0f;
    }
};

// A render surface as far as the state setters need it; render targets fill in the rest.
struct RenderSurfaceGLES
{
    int format;       // RenderTextureFormat
    bool colorSurface;
};

// The GL state the device last set. Every cached value has a reset value that no real
// state equals.
struct DeviceStateGLES
{
    unsigned framebufferObject = 0;
    std::atomic<int> textureIDCounter{0};

    int depthFunc;
    int depthWrite;
    int blending;
    int srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    int alphaFunc;
    float alphaValue;
    int culling;
    bool appBackfaceMode;   // the transform is mirrored
    bool userBackfaceMode;  // reverse backfacing asked for
    int normalization;
    int scissor;
    int lighting;
    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
    float ambient[4];
    float matShininess;
    int colorMaterial;
    float offsetFactor, offsetUnits;
    int colorWriteMask;
    float color[4];

    TextureUnitStateGLES textures[kMaxSupportedTextureUnitsGLES];
    int activeTextureUnit;
    uint32_t positionTexGen;
    uint32_t normalTexGen;
    LightStateGLES lights[kMaxSupportedLightsGLES];

    DynamicGLESVBO* dynamicVBO = nullptr;

    int viewport[4];
    int scissorRect[4];

    const void* lastCombiners = nullptr;
    const void* lastPropertySheet = nullptr;

    std::map<GfxBlendState, DeviceBlendState, MemoryOrderLess<GfxBlendState>> blendStates;
    std::map<GfxDepthState, DeviceDepthState, MemoryOrderLess<GfxDepthState>> depthStates;
    std::map<GfxRasterState, DeviceRasterState, MemoryOrderLess<GfxRasterState>> rasterStates;

    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;

    Matrix4x4f viewMatrix{Matrix4x4f::IdentityTag()};
    Matrix4x4f worldMatrix{Matrix4x4f::IdentityTag()};
    Matrix4x4f projectionMatrix{Matrix4x4f::IdentityTag()};

    // Every cached value to its reset value; leaves the maps, the counter and the current
    // records alone.
    void Invalidate();
};

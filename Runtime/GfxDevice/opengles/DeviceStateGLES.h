#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

#include <atomic>
#include <map>
#include <vector>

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
    int texID;
    uint32_t combColor;
    uint32_t combAlpha;
    int texGen;
    Matrix4x4f matrix;
    float bias;
    bool identityMatrix;
    bool identityLoaded;  // GL's texture matrix of the unit already is the identity
    bool enabled;
    bool usesPositions;
    bool usesNormals;

    void Invalidate()
    {
        texID = -1;
        combColor = combAlpha = uint32_t(-1);
        texGen = -1;
        matrix.SetIdentity();
        bias = 1000000.0f;
        identityMatrix = true;
        identityLoaded = false;
        enabled = false;
        usesPositions = false;
        usesNormals = false;
    }
};

// One vertex as the immediate-mode vertex arrays read it.
struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[8][2];
};
static_assert(sizeof(ImmediateVertexGLES) == 92);

// Immediate-mode primitives collected in client memory, drawn when a batch ends.
struct ImmediateModeBufferGLES
{
    enum
    {
        kQuadCount = 256
    };
    std::vector<ImmediateVertexGLES> vertices;
    ImmediateVertexGLES current{};
    int mode = 0;
    // Quad k (first vertex v = 4k): v+1, v+2, v, v+2, v+3, v.
    uint16_t quadIndices[kQuadCount * 6];

    ImmediateModeBufferGLES();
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

// One colour or depth surface of a render texture. For a colour surface the format is a
// RenderTextureFormat, for a depth surface the depth format (0 none, 1 16-bit, 2 24-bit).
struct RenderSurfaceGLES
{
    int format;
    bool colorSurface;
    int textureID = 0;  // GL texture name, 0 for none
    int width = 0;
    int height = 0;
    unsigned renderbuffer = 0;  // GL renderbuffer name, 0 for none
    bool powerOfTwo = false;
    bool cubeMap = false;
    bool mipmapped = false;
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
    ImmediateModeBufferGLES immediate;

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

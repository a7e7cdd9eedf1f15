#pragma once
#include <cstdint>
#include <cstring>

// Engine compare indices of the depth and alpha tests.
enum CompareFunction
{
    kFuncDisabled = 0,
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
    kFuncCount
};

// Engine blend-factor indices; 11 and above are the constant colour and alpha factors,
// which OpenGL ES 1.1 lacks.
enum BlendMode
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
    kBlendConstantColor,
    kBlendOneMinusConstantColor,
    kBlendConstantAlpha,
    kBlendOneMinusConstantAlpha,
    kBlendCount
};

enum CullMode
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2
};

enum NormalizationMode
{
    kNormalizationDisabled = 0,
    kNormalizationNormalize = 1,
    kNormalizationRescale = 2
};

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7
};

// Colour write mask bits.
enum ColorWriteMask
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15
};

enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatCount = 8
};

inline bool IsDepthRTFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

// State descriptions, compared byte by byte as map keys: every byte, padding included,
// is set by the constructor.
struct GfxBlendState
{
    int32_t srcBlend = kBlendOne;
    int32_t dstBlend = kBlendZero;
    int32_t srcBlendAlpha = kBlendOne;
    int32_t dstBlendAlpha = kBlendZero;
    int32_t renderTargetWriteMask = kColorWriteAll;
    int32_t alphaTest = kFuncDisabled;
    uint8_t alphaToMask = 0;
    uint8_t padding[3] = {0, 0, 0};
};
static_assert(sizeof(GfxBlendState) == 28);

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t padding[3] = {0, 0, 0};
    int32_t depthFunc = kFuncLEqual;
};
static_assert(sizeof(GfxDepthState) == 8);

struct GfxRasterState
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};
static_assert(sizeof(GfxRasterState) == 12);

template<class T>
struct MemoryOrderLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// The device's shared records, one per distinct description.
struct DeviceBlendState
{
    GfxBlendState sourceState;
    uint8_t colorMask;
    unsigned alphaFunc;  // GL function of the alpha test
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
    unsigned depthFunc;  // GL
};

struct DeviceRasterState
{
    GfxRasterState sourceState;
    int cullMode;
    int depthBias;
    float slopeScaledDepthBias;
};

// One frame's work.
struct GfxDeviceStats
{
    enum
    {
        kStateTextureBind = 3,
        kStateRenderTarget = 4,
        kStateVBOUpload = 5,
        kStateVBOUploadBytes = 6,
        kStateKindCount = 9
    };
    struct DrawStats
    {
        int calls;
        int primitives;
        int batchedPrimitives;
        int vertices;
        int spare;
        int platformInts[3];
        uint64_t drawTicks;
        uint64_t platformTicks[2];
        uint64_t clearTicks;
    };

    // Draws that stand for several objects (static-batch runs, dynamic batches).
    struct BatchStats
    {
        int batches;
        int objects;
        int primitives;
        int vertices;
        uint64_t ticks;  // spent building the batches
    };

    int stateChanges[kStateKindCount];
    int redundantStateChanges[kStateKindCount];
    DrawStats draw;
    BatchStats batch;

    int screenWidth;
    int screenHeight;
    int screenSamples;
    int64_t screenBytes;
    int64_t renderTextureBytes;

    double timerStart;
    float timerAccumulated;
    bool timerRunning;

    // Screen 64 x 64 without samples, nothing counted, the timer stopped.
    void Initialize();
    // The state-change, redundant-change, draw and batch groups.
    void ResetFrame();
    // One batched draw of that many objects.
    void AddBatch(int primitives, int vertices, int objects, uint64_t ticks);
    void SetScreen(int width, int height, int samples);
};

enum TexGenMode
{
    kTexGenDisabled = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5
};

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3
};

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2
};

enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1
};

enum ColorMaterialMode
{
    kColorMatDisabled = 0,
    kColorMatEmission = 1,
    kColorMatAmbientAndDiffuse = 2
};

// Immediate-mode primitives.
enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStripDeprecated = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3
};

// A light as the light code hands it to the device.
struct GfxVertexLight
{
    float position[4];       // w 0: a directional light; x, y, z the way it travels
    float spotDirection[4];
    float color[4];
    float range;             // not read by this device
    float quadAtten;
    float spotAngle;         // degrees; -1 for a light that is not a spot light
};

struct GfxFogParams
{
    int mode;
    float color[4];
    float start;
    float end;
    float density;
};

// One texture stage of a pass, as the shader code builds it.
struct ShaderTextureStage
{
    int texturePropertyID;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    int constantColorPropertyID;
    bool hasConstantColor;
};

// A pass's stages, made once by the device.
struct TextureCombinersGLES
{
    int count;
    const ShaderTextureStage* stages;
};

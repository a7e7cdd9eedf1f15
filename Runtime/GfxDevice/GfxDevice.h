#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <memory>

struct GLESFunctions;
class GfxDevice;
class VBO;
class DynamicVBO;
struct ChannelBindingsView;
class PropertySheet;

// What the device asks of the shader code while it sets up a pass's texture stages; the
// shader code installs these. Until it does, stages bind nothing (logged once) and
// every stage counts as usable.
struct TextureStageServices
{
    // Whether the stage's texture can be used here (cube maps and 3D textures cannot).
    bool (*isStageUsable)(const ShaderTextureStage& stage, const PropertySheet* sheet);
    // Binds the stage's texture environment on the unit: SetTexture, SetTextureTransform
    // and SetTextureBias.
    void (*applyStageTexture)(GfxDevice& device, int unit, const ShaderTextureStage& stage,
                              const PropertySheet* sheet);
    // The stage's constant colour from the sheet.
    void (*getConstantColor)(const ShaderTextureStage& stage, const PropertySheet* sheet, float out[4]);
};
void SetTextureStageServices(const TextureStageServices* services);

// The one object through which the engine talks to OpenGL ES 1.1. It remembers the GL
// state it last set and skips calls that would change nothing. Main thread only, except
// CreateTextureID.
class GfxDevice
{
public:
    enum
    {
        kRendererOpenGLES = 7
    };

    struct FogCache
    {
        int mode;
        float color[4];
        float start;
        float end;
        float density;
    };

    // Takes the active GL table; the caps must have been read.
    GfxDevice();
    // The player's device lives until the process ends; tests make and drop devices.
    ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Render state.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    DeviceRasterState* CreateRasterState(const GfxRasterState& state);
    void SetBlendState(const DeviceBlendState* state, float alphaRef);
    void SetDepthState(const DeviceDepthState* state);
    void SetRasterState(const DeviceRasterState* state);
    void SetNormalizationBackface(int mode, bool mirrored);
    void SetReverseBackfacing(bool reverse);
    void SetScissor(bool enabled);
    void SetScissorRect(int x, int y, int width, int height);
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int out[4]) const;
    void Clear(int flags, const float color[4], float depth, int stencil);
    void InvalidateState();
    bool IsValidState() const { return true; }

    // Transforms.
    void SetViewMatrix(const float matrix[16]);
    void SetWorldMatrix(const float matrix[16]);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    const Matrix4x4f& GetViewMatrix() const { return m_State.viewMatrix; }
    const Matrix4x4f& GetWorldMatrix() const { return m_State.worldMatrix; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_State.projectionMatrix; }
    void ReadModelViewMatrix(float out[16]) const;
    bool IsRenderTargetFlipped() const { return false; }

    // Frame.
    void BeginFrame() {}
    void EndFrame() {}
    void PresentFrame();
    void ResetFrameStats() { m_Stats.ResetFrame(); }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    static void AddDrawCall(GfxDeviceStats& stats, int primitives, int vertices, uint64_t ticks,
                            int batchedPrimitives);
    static void SetStatsTimer(GfxDeviceStats& stats, bool running);

    // Immediate mode.
    void ImmediateBegin(int mode);
    void ImmediateVertex(float x, float y, float z);
    // The normal is ours: lit immediate drawing needs one.
    void ImmediateNormal(float x, float y, float z);
    void ImmediateTexCoord(int unit, float s, float t);
    void ImmediateTexCoordAll(float s, float t);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateEnd();

    // Fixed-function lighting, fog and material.
    void SetLighting(bool on, int colorMaterial);
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emission[4], float shininess);
    void SetColor(const float color[4]);
    void SetAmbient(const float color[4]);
    void SetLight(int index, const GfxVertexLight& light);
    void DisableLights(int firstLight);
    void SetFog(const GfxFogParams& fog);
    void DisableFog();

    // Texture units and stages.
    void SetTexture(int unit, unsigned name, int dimension = 2);
    void DisableTextureUnit(int unit);
    void SetTextureParams(unsigned name, int dimension, int filter, int wrap, int anisotropy, bool hasMipMaps);
    void SetTextureBias(int unit, float bias);
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]);
    TextureCombinersGLES* CreateTextureCombiners(int count, const ShaderTextureStage* stages,
                                                 const PropertySheet* sheet);
    static void DeleteTextureCombiners(TextureCombinersGLES*& combiners);
    void SetTextureCombiners(const TextureCombinersGLES* combiners, const PropertySheet* sheet);
    void InvalidateTextureCombiners();
    // The forward render loop lets a pass drawn again with the same sheet skip its set-up.
    void SetCombinerCacheAllowed(bool allowed) { m_CombinerCacheAllowed = allowed; }
    void BeforeDrawCall() { ApplyTextureMatrices(); }
    bool UnitUsesPositionTexGen(int unit) const { return (m_State.positionTexGen >> unit) & 1; }
    bool UnitUsesNormalTexGen(int unit) const { return (m_State.normalTexGen >> unit) & 1; }
    bool AnyPositionTexGen() const { return m_State.positionTexGen != 0; }
    bool AnyNormalTexGen() const { return m_State.normalTexGen != 0; }
    const FogCache& GetFogCache() const { return m_Fog; }

    // Client vertex arrays: pointed at the streams for the bindings' targets (without the
    // missing channels), or all off. The mask has a bit per target that is on.
    void SetVertexArrays(const ChannelBindingsView& bindings, void* const channels[6], const uint16_t strides[6],
                         uint32_t missingChannels);
    void DisableVertexArrays();
    uint32_t GetEnabledArrays() const { return m_EnabledArrays; }
    void SetEnabledArrays(uint32_t mask) { m_EnabledArrays = mask; }

    // Vertex buffers.
    VBO* CreateVBO();
    void DeleteVBO(VBO* vbo);
    // Made on first use, and again after InvalidateState dropped it.
    DynamicVBO& GetDynamicVBO();

    // Textures.
    int CreateTextureID();
    void DeleteTexture(unsigned name);
    bool IsTexture(unsigned name) const;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) const;
    void UploadTexture3D();
    void UploadTextureCube();

    // Render targets: the screen's framebuffer, and the colour surface drawn into (null:
    // the screen).
    // The window surface names its framebuffer before the device exists; the render
    // targets return to it.
    static void SetDefaultFramebuffer(unsigned framebuffer);
    static unsigned GetDefaultFramebuffer();
    // Only the record the state setters read (tests); SetRenderTargets binds surfaces.
    void SetActiveRenderColorSurface(const RenderSurfaceGLES* surface) { m_ActiveColorSurface = surface; }

    // Render surfaces over OES framebuffer objects. Creation answers null (and 0 bytes)
    // when the device cannot make the surface; the bytes are counted in the statistics'
    // render-texture memory. A texture name of 0 makes a surface without a texture.
    RenderSurfaceGLES* CreateRenderColorSurface(int textureID, int width, int height, int format, bool powerOfTwo,
                                                bool cubeMap, bool mipmap, int& outBytes);
    RenderSurfaceGLES* CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat,
                                                bool powerOfTwo, bool colorIsShadowMap, int& outBytes);
    // Deletes the surface's storage, takes its bytes off the statistics, nulls the
    // reference and invalidates the cached state. Destroying a current target logs a
    // warning and returns to the screen.
    void DestroyRenderSurface(RenderSurfaceGLES*& surface, int bytes);
    // Both null: the screen. A change forgets the blend state, so that the next pass sends
    // its colour mask for the new target again.
    void SetRenderTargets(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, int face);
    RenderSurfaceGLES* GetActiveRenderColorSurface() const;
    RenderSurfaceGLES* GetActiveRenderDepthSurface() const;
    // The RenderTextureFormat of what is drawn into (the screen's from its renderbuffer).
    int GetCurrentRenderTargetFormat() const;
    // The one framebuffer object every render texture binds, made on first use.
    unsigned GetFramebufferObject();
    // Copies a rectangle of the current target into the colour surface's texture.
    void GrabIntoRenderTexture(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, int x, int y, int width,
                               int height);
    // Projection flips for render targets: OpenGL ES draws render textures the right way up.
    void SetRenderTargetFlipHint(bool flip) { (void)flip; }

    int GetRenderer() const { return m_Renderer; }
    // Distinct for every device made in the process (never reused, unlike an address): the
    // state records a device hands out are only valid while that device lives.
    uint64_t GetSerial() const { return m_Serial; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    const DeviceStateGLES& GetState() const { return m_State; }
    // How many frames the driver may queue ahead: -1 for its own choice, else at most 10. This
    // device has no control of its queue; the value is kept for scripts.
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames < 0 ? -1 : frames > 10 ? 10 : frames; }

private:
    bool TargetHasColor() const;
    void ApplyBackfaceMode();
    void SetBlendingOff();
    void ActivateTextureUnit(int unit);
    void UpdateTexGenBits(int unit);
    void ApplyTextureMatrices();
    void SetTexEnvCombiners(int unit, uint32_t colorWord, uint32_t alphaWord);

    const GLESFunctions& m_GL;
    DeviceStateGLES m_State;
    FogCache m_Fog;
    GfxDeviceStats m_Stats;
    int m_Renderer;
    uint64_t m_Serial;
    bool m_UsesOpenGLTextureCoords;
    bool m_UsesHalfTexelOffset;
    int m_MaxBufferedFrames = -1;
    const RenderSurfaceGLES* m_ActiveColorSurface = nullptr;
    RenderSurfaceGLES* m_CurrentColorSurface = nullptr;
    RenderSurfaceGLES* m_CurrentDepthSurface = nullptr;
    int m_CurrentFace = -1;
    int m_ScreenFramebuffer = -1;  // read from GL when first needed

    friend class RenderTargetsGLES;
    bool m_CombinerCacheAllowed = false;
    uint32_t m_EnabledArrays = 0;
};

// The global device; null until the graphics start-up made it.
GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDevicePtr();
void SetGfxDevice(GfxDevice* device);

// Reads the caps, then makes a device (the context must be current). The caller owns it.
GfxDevice* CreateGfxDevice();
// The global device is destroyed (tests).
void DestroyGfxDevice();

// The depth format of a depth-buffer bit count: 0 none, 1 16-bit, 2 above.
int DepthBitsToDepthFormat(int bits);
// The screen, or a colour surface of a colour format: clears and colour masks reach it.
bool CurrentTargetHasColor();

// The window surface resolves its multisampled screen straight into a render texture's
// attachments through this (true when it did); until it installs one, grabs copy the
// screen (logged once).
typedef bool (*ResolveMSAAFunction)(unsigned framebuffer, unsigned colorTexture, unsigned colorBuffer,
                                    unsigned depthTexture, unsigned depthBuffer);
void SetResolveMSAAFunction(ResolveMSAAFunction function);

// The platform layer, which sits above the device, shows a finished frame through this;
// until it installs one, presenting logs once that frames are not shown.
void SetGfxDevicePresentFunction(void (*present)());

// With the OpenGL conventions this device has, the matrix is the GPU's already.
Matrix4x4f CalculateGPUProjectionMatrix(const Matrix4x4f& matrix, bool openGLConventions, bool flip);

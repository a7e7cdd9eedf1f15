/*
 * Holds the core of the OpenGL ES 1.1 device: creation, cached render state, clears, matrices,
 * vertex arrays, statistics and the global device pointer. CreateGfxDevice reads the capabilities
 * and builds the device, whose constructor brings GL and the cache to a common starting point
 * through InvalidateState; SetGfxDevice then installs it. Render states work in two steps: the
 * Create functions return one shared record per distinct description, and the Set functions take
 * that record and send the parts that differ from the cache. Matrix calls depend on order, as
 * SetViewMatrix resets the world matrix and the model-view mode is expected to stay current
 * between calls.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"
#include "Runtime/GfxDevice/opengles/GLESVBO.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>

#include <algorithm>

namespace
{
// Null until SetGfxDevice installs a device; CreateGfxDevice alone does not set it.
GfxDevice* g_Device = nullptr;
// Kept outside the device so that the window surface can set it before a device exists.
unsigned g_DefaultFramebuffer = 0;

void PresentWithoutPlatform()
{
    static bool s_Told = false;
    if (s_Told)
        return;
    s_Told = true;
    WarningString("The platform layer installed no frame present: frames are not shown");
}

// Replaced by the platform layer and not null at any time, so PresentFrame calls it without a
// test.
void (*g_Present)() = &PresentWithoutPlatform;

// Indexed by the engine's compare function, so the entries must follow the order of those
// constants.
const GLenum kCompareFunctionGL[kFuncCount] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// -1: the factor has no OpenGL ES 1.1 value in that position.
const int kBlendSourceGL[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, -1, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, -1,
                              GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
// Uses the same indices as the source table. Index 2, for instance, is GL_DST_COLOR as a source
// but has no value as a destination.
const int kBlendDestinationGL[] = {GL_ZERO, GL_ONE, -1, GL_SRC_COLOR, -1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                   GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, -1, GL_ONE_MINUS_SRC_ALPHA};
// Also fixes the array length BlendFactorGL accepts, so a table that gets out of step in length
// does not compile.
constexpr int kGLBlendFactorCount = int(sizeof(kBlendSourceGL) / sizeof(kBlendSourceGL[0]));

// An index outside the table gives the same -1 as an unsupported factor, so callers need a single
// test.
int BlendFactorGL(const int (&table)[kGLBlendFactorCount], int index)
{
    return index >= 0 && index < kGLBlendFactorCount ? table[index] : -1;
}

// A value outside the table falls back to GL_ALWAYS, which lets everything pass.
GLenum CompareFunctionGL(int function)
{
    return function >= 0 && function < kFuncCount ? kCompareFunctionGL[function] : GL_ALWAYS;
}

void SetAll4(float* values, float value)
{
    std::fill(values, values + 4, value);
}
}

void GfxDeviceStats::Initialize()
{
    *this = GfxDeviceStats{};
    // Gives the screen figures a usable start before the real size is known: 64 * 64 * 12 = 49152
    // bytes.
    SetScreen(64, 64, 0);
}

// Clears the per-frame counters only; the screen figures and the timer carry on across frames.
void GfxDeviceStats::ResetFrame()
{
    std::fill(std::begin(stateChanges), std::end(stateChanges), 0);
    std::fill(std::begin(redundantStateChanges), std::end(redundantStateChanges), 0);
    draw = DrawStats{};
    batch = BatchStats{};
}

void GfxDeviceStats::AddBatch(int primitives, int vertices, int objects, uint64_t ticks)
{
    ++batch.batches;
    batch.objects += objects;
    batch.primitives += primitives;
    batch.vertices += vertices;
    batch.ticks += ticks;
}

void GfxDeviceStats::SetScreen(int width, int height, int samples)
{
    screenWidth = width;
    screenHeight = height;
    screenSamples = samples;
    // Four bytes a pixel, plus eight for each sample, with 0 samples counted as one. A 480 x 320
    // screen gives 153600 * 12 = 1843200 bytes without multisampling and 153600 * 36 = 5529600
    // with four samples. The cast on the first factor makes the whole product 64-bit.
    screenBytes = int64_t(width) * height * (4 + (4 + 4) * std::max(samples, 1));
}

// Fills the cache with values that ordinary settings do not match, so the next setter calls reach
// GL instead of being skipped. It makes no GL calls itself; InvalidateState does that part.
void DeviceStateGLES::Invalidate()
{
    framebufferObject = 0;
    depthFunc = -1;
    depthWrite = -1;
    blending = -1;
    srcBlend = dstBlend = srcBlendAlpha = dstBlendAlpha = -1;
    alphaFunc = -1;
    alphaValue = -1.0f;
    culling = -1;
    // These two flags have no unknown value, so InvalidateState sends the matching front face
    // itself.
    appBackfaceMode = false;
    userBackfaceMode = false;
    normalization = -1;
    scissor = -1;
    lighting = -1;
    SetAll4(matDiffuse, -1.0f);
    SetAll4(matAmbient, -1.0f);
    SetAll4(matSpecular, -1.0f);
    SetAll4(matEmissive, -1.0f);
    SetAll4(ambient, -1.0f);
    matShininess = -1.0f;
    colorMaterial = -1;
    // Small negative numbers are real depth offsets, so -1 would not do as the unknown value here.
    offsetFactor = offsetUnits = -1000.0f;
    colorWriteMask = -1;
    SetAll4(color, -1.0f);
    for (TextureUnitStateGLES& unit : textures)
        unit.Invalidate();
    activeTextureUnit = -1;
    positionTexGen = normalTexGen = 0;
    for (LightStateGLES& light : lights)
        light.Invalidate();
    std::fill(std::begin(viewport), std::end(viewport), 0);
    std::fill(std::begin(scissorRect), std::end(scissorRect), 0);
    lastCombiners = nullptr;
    lastPropertySheet = nullptr;
    viewMatrix.SetIdentity();
    worldMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
}

ImmediateModeBufferGLES::ImmediateModeBufferGLES()
{
    FillQuadIndices(quadIndices, kQuadCount);
}

// Turns off the client arrays and clears m_EnabledArrays to match, so the next SetVertexArrays
// enables what it needs from nothing.
void GfxDevice::DisableVertexArrays()
{
    const GLESFunctions& gl = m_GL;
    // With a vertex array object bound, the calls below would change that object's arrays instead
    // of the default ones, so it is unbound first.
    if (GetGraphicsCaps().hasVertexArrayObject && gl.bindVertexArray)
        gl.bindVertexArray(0);
    m_EnabledArrays = 0;
    gl.disableClientState(GL_VERTEX_ARRAY);
    gl.disableClientState(GL_NORMAL_ARRAY);
    gl.disableClientState(GL_COLOR_ARRAY);
    const int units = GetGraphicsCaps().maxTexUnits;
    for (int i = 0; i < units; ++i)
    {
        gl.clientActiveTexture(GL_TEXTURE0 + i);
        gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Texture coordinate calls act on the selected client unit; the loop leaves the last one
    // selected.
    gl.clientActiveTexture(GL_TEXTURE0);
}

// Makes GL calls through InvalidateState, so a GL context must be current, and the graphics
// capabilities must already be filled in because the number of texture units is read from them.
GfxDevice::GfxDevice() : m_GL(GetGLESFunctions())
{
    static uint64_t s_NextSerial = 1;
    // Each device gets its own number, starting at 1, which tells a recreated device from the
    // previous one.
    m_Serial = s_NextSerial++;
    m_Stats.Initialize();
    ConsolePrintf("Creating OpenGLES1.x graphics device\n");
    for (TextureUnitStateGLES& unit : m_State.textures)
        unit.texID = 0;
    InvalidateState();
    ResetFrameStats();
    m_Renderer = kRendererOpenGLES;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    // With no record current, the first real state passed to the setters cannot match by pointer.
    m_State.blendState = nullptr;
    m_State.depthState = nullptr;
    m_State.rasterState = nullptr;
}

GfxDevice::~GfxDevice()
{
    delete m_State.dynamicVBO;
}

// Brings GL and the cache back in step after GL state was lost or changed from outside. The cache
// is marked unknown first, then texturing, lights, fog and vertex arrays are switched off in GL
// directly, without consulting it.
void GfxDevice::InvalidateState()
{
    const GLESFunctions& gl = m_GL;
    m_Fog.mode = -1;
    SetAll4(m_Fog.color, -1.0f);
    m_Fog.start = m_Fog.end = m_Fog.density = -1.0f;

    m_State.Invalidate();

    const int units = GetGraphicsCaps().maxTexUnits;
    for (int i = 0; i < units; ++i)
    {
        gl.activeTexture(GL_TEXTURE0 + i);
        gl.disable(GL_TEXTURE_2D);
    }
    // The cached active unit stays unknown although GL is on unit 0, so the next
    // ActivateTextureUnit simply sends its unit.
    gl.activeTexture(GL_TEXTURE0);

    for (int i = 0; i < kMaxSupportedLightsGLES; ++i)
        gl.disable(GL_LIGHT0 + i);
    gl.disable(GL_LIGHTING);

    gl.hint(GL_FOG_HINT, GL_NICEST);
    gl.lightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);

    ApplyBackfaceMode();

    // The dynamic vertex buffer is made again when next asked for.
    delete m_State.dynamicVBO;
    m_State.dynamicVBO = nullptr;

    DisableVertexArrays();

    gl.fogf(GL_FOG_DENSITY, 0.0f);
    gl.disable(GL_FOG);
    m_Fog.mode = 0;
    m_Fog.density = 0.0f;
}

// Looks the description up and makes a record only if it is new. Equal descriptions therefore
// share one pointer, which is what lets SetBlendState compare pointers. Callers hold on to these
// pointers, so records must stay at their address while the device lives.
DeviceBlendState* GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    auto found = m_State.blendStates.find(state);
    if (found != m_State.blendStates.end())
        return &found->second;
    DeviceBlendState record;
    record.sourceState = state;
    record.colorMask = uint8_t(state.renderTargetWriteMask);
    record.alphaFunc = CompareFunctionGL(state.alphaTest);
    return &m_State.blendStates.emplace(state, record).first->second;
}

DeviceDepthState* GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    auto found = m_State.depthStates.find(state);
    if (found != m_State.depthStates.end())
        return &found->second;
    // Holds the GL compare function beside the engine's own description; SetDepthState needs the
    // latter to recognise a disabled test, which has no GL function.
    DeviceDepthState record;
    record.sourceState = state;
    record.depthFunc = CompareFunctionGL(state.depthFunc);
    return &m_State.depthStates.emplace(state, record).first->second;
}

// Shares records like the other two; the values are copied untranslated, and SetRasterState maps
// them to GL.
DeviceRasterState* GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    auto found = m_State.rasterStates.find(state);
    if (found != m_State.rasterStates.end())
        return &found->second;
    DeviceRasterState record;
    record.sourceState = state;
    record.cullMode = state.cullMode;
    record.depthBias = state.depthBias;
    record.slopeScaledDepthBias = state.slopeScaledDepthBias;
    return &m_State.rasterStates.emplace(state, record).first->second;
}

// No active surface means the screen, which has colour. A render texture counts only if it has a
// colour surface and its format is not a depth format.
bool GfxDevice::TargetHasColor() const
{
    return m_ActiveColorSurface == nullptr ||
           (m_ActiveColorSurface->colorSurface && !IsDepthRTFormat(m_ActiveColorSurface->format));
}

void GfxDevice::SetBlendingOff()
{
    // Tests against 0 and not for 1, so an unknown state is also switched off.
    if (m_State.blending != 0)
    {
        m_GL.disable(GL_BLEND);
        m_State.blending = 0;
    }
}

// Sends the colour mask, blending and alpha test of a record, each only where it differs from the
// cache. The reference value is not part of the record, so the same record with a new alphaRef
// still has to go through. A null state is only noted and leaves GL alone.
void GfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_State.blendState && alphaRef == m_State.alphaValue)
        return;
    m_State.blendState = state;
    if (!state)
        return;
    const GLESFunctions& gl = m_GL;
    const GfxBlendState& desc = state->sourceState;

    // A target without colour gets an empty mask, whatever the record asks for.
    const int mask = TargetHasColor() ? state->colorMask : 0;
    if (mask != m_State.colorWriteMask)
    {
        gl.colorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                     (mask & kColorWriteA) != 0);
        m_State.colorWriteMask = mask;
    }

    const int srcColor = BlendFactorGL(kBlendSourceGL, desc.srcBlend);
    const int dstColor = BlendFactorGL(kBlendDestinationGL, desc.dstBlend);
    // Only the colour factors decide whether a mode is supported. An unsupported one is reported
    // and drawn without blending. Factors beyond kBlendOneMinusSrcAlpha lie past the end of the
    // tables and get the message about constant colours.
    if (srcColor < 0 || dstColor < 0)
    {
        if (desc.srcBlend > kBlendOneMinusSrcAlpha || desc.dstBlend > kBlendOneMinusSrcAlpha)
            ErrorString("Blend mode with constant color/alpha are not supported by OpenGLES!");
        else if (dstColor < 0)
            ErrorString("Blend mode not supported by OpenGLES! Check destination factor");
        else
            ErrorString("Blend mode not supported by OpenGLES! Check source factor");
        SetBlendingOff();
    }
    else
    {
        const int srcAlpha = BlendFactorGL(kBlendSourceGL, desc.srcBlendAlpha);
        const int dstAlpha = BlendFactorGL(kBlendDestinationGL, desc.dstBlendAlpha);
        // Source times one plus destination times zero is a plain overwrite, so blending can be
        // off with the same result.
        if (srcColor == GL_ONE && dstColor == GL_ZERO && srcAlpha == GL_ONE && dstAlpha == GL_ZERO)
        {
            SetBlendingOff();
        }
        else
        {
            if (srcColor != m_State.srcBlend || dstColor != m_State.dstBlend || srcAlpha != m_State.srcBlendAlpha ||
                dstAlpha != m_State.dstBlendAlpha)
            {
                // OpenGL ES 1.1 blends alpha with the colour factors; the alpha pair is kept
                // only so that a change of it is seen.
                gl.blendFunc(GLenum(srcColor), GLenum(dstColor));
                m_State.srcBlend = srcColor;
                m_State.dstBlend = dstColor;
                m_State.srcBlendAlpha = srcAlpha;
                m_State.dstBlendAlpha = dstAlpha;
            }
            if (m_State.blending != 1)
            {
                gl.enable(GL_BLEND);
                m_State.blending = 1;
            }
        }
    }

    int alphaFunction = desc.alphaTest;
    // A "greater than almost nothing" test lets every drawn pixel through.
    if (alphaFunction == kFuncGreater && alphaRef <= 0.01f)
        alphaFunction = kFuncDisabled;
    // The cached function is the engine's constant and not GL's, so that a disabled test can be
    // told apart.
    if (alphaFunction != m_State.alphaFunc || alphaRef != m_State.alphaValue)
    {
        if (alphaFunction == kFuncDisabled)
        {
            gl.disable(GL_ALPHA_TEST);
        }
        else
        {
            gl.alphaFunc(CompareFunctionGL(alphaFunction), alphaRef);
            gl.enable(GL_ALPHA_TEST);
        }
        m_State.alphaFunc = alphaFunction;
        m_State.alphaValue = alphaRef;
    }
}

// The same record returns at once; a null one is noted without changing GL. Clear resets the
// cached record when it changes the depth mask, so that this early return does not hide the
// change.
void GfxDevice::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_State.depthState)
        return;
    m_State.depthState = state;
    if (!state)
        return;
    const GLESFunctions& gl = m_GL;
    const int function = state->sourceState.depthFunc;
    if (function != m_State.depthFunc)
    {
        if (function == kFuncDisabled)
        {
            // With the depth test disabled GL writes no depth either, whatever the depth mask
            // says.
            gl.disable(GL_DEPTH_TEST);
        }
        else
        {
            gl.depthFunc(state->depthFunc);
            gl.enable(GL_DEPTH_TEST);
        }
        m_State.depthFunc = function;
    }
    const int write = state->sourceState.depthWrite ? 1 : 0;
    if (write != m_State.depthWrite)
    {
        gl.depthMask(GLboolean(write));
        m_State.depthWrite = write;
    }
}

// Has no early return for a repeated record; each value is compared with the cache instead.
void GfxDevice::SetRasterState(const DeviceRasterState* state)
{
    m_State.rasterState = state;
    if (!state)
        return;
    const GLESFunctions& gl = m_GL;
    if (state->cullMode != m_State.culling)
    {
        switch (state->cullMode)
        {
        case kCullFront:
            gl.cullFace(GL_FRONT);
            gl.enable(GL_CULL_FACE);
            break;
        case kCullBack:
            gl.cullFace(GL_BACK);
            gl.enable(GL_CULL_FACE);
            break;
        // Any other mode, including no culling, draws both sides.
        default:
            gl.disable(GL_CULL_FACE);
            break;
        }
        m_State.culling = state->cullMode;
    }
    // The factor multiplies the polygon's depth slope and the units add a constant step. The
    // offset is switched off only when both are zero, as either one alone moves the depth.
    const float factor = state->slopeScaledDepthBias;
    const float units = float(state->depthBias);
    if (factor != m_State.offsetFactor || units != m_State.offsetUnits)
    {
        gl.polygonOffset(factor, units);
        if (factor != 0.0f || units != 0.0f)
            gl.enable(GL_POLYGON_OFFSET_FILL);
        else
            gl.disable(GL_POLYGON_OFFSET_FILL);
        m_State.offsetFactor = factor;
        m_State.offsetUnits = units;
    }
}

void GfxDevice::ApplyBackfaceMode()
{
    // The engine's front faces wind clockwise; a mirrored transform or a reversal each turn
    // that around, and both together cancel.
    m_GL.frontFace(m_State.appBackfaceMode == m_State.userBackfaceMode ? GL_CW : GL_CCW);
}

// Sets how GL treats the length of normals and whether the transform is mirrored. At most one of
// the two GL switches is on. Rescaling applies one factor taken from the model-view matrix, so it
// suits uniform scales only; full normalisation handles each normal by itself.
void GfxDevice::SetNormalizationBackface(int mode, bool mirrored)
{
    const GLESFunctions& gl = m_GL;
    if (mode != m_State.normalization)
    {
        if (mode == kNormalizationDisabled)
        {
            gl.disable(GL_NORMALIZE);
            gl.disable(GL_RESCALE_NORMAL);
        }
        else if (mode == kNormalizationRescale)
        {
            gl.disable(GL_NORMALIZE);
            gl.enable(GL_RESCALE_NORMAL);
        }
        else
        {
            gl.enable(GL_NORMALIZE);
            gl.disable(GL_RESCALE_NORMAL);
        }
        m_State.normalization = mode;
    }
    if (mirrored != m_State.appBackfaceMode)
    {
        m_State.appBackfaceMode = mirrored;
        ApplyBackfaceMode();
    }
}

// Kept apart from the mirrored flag of the transform, because ApplyBackfaceMode needs both to
// decide the winding.
void GfxDevice::SetReverseBackfacing(bool reverse)
{
    if (reverse == m_State.userBackfaceMode)
        return;
    m_State.userBackfaceMode = reverse;
    ApplyBackfaceMode();
}

void GfxDevice::SetScissor(bool enabled)
{
    const int value = enabled ? 1 : 0;
    if (value == m_State.scissor)
        return;
    if (enabled)
        m_GL.enable(GL_SCISSOR_TEST);
    else
        m_GL.disable(GL_SCISSOR_TEST);
    m_State.scissor = value;
}

// Sets the rectangle only; it has no effect until SetScissor turns the test on. GL counts y from
// the bottom edge.
void GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    m_State.scissorRect[0] = x;
    m_State.scissorRect[1] = y;
    m_State.scissorRect[2] = width;
    m_State.scissorRect[3] = height;
    m_GL.scissor(x, y, width, height);
}

void GfxDevice::SetViewport(int x, int y, int width, int height)
{
    // Remembered so that GetViewport can answer without reading back from GL.
    m_State.viewport[0] = x;
    m_State.viewport[1] = y;
    m_State.viewport[2] = width;
    m_State.viewport[3] = height;
    m_GL.viewport(x, y, width, height);
}

void GfxDevice::GetViewport(int out[4]) const
{
    std::copy(m_State.viewport, m_State.viewport + 4, out);
}

// Clears the requested buffers. GL applies the colour and depth write masks to a clear, so these
// are opened first, and an enabled scissor test limits the area. A colour request is dropped when
// the target has no colour.
void GfxDevice::Clear(int flags, const float color[4], float depth, int stencil)
{
    const GLESFunctions& gl = m_GL;
    GLbitfield bits = 0;
    if ((flags & kGfxClearColor) && TargetHasColor())
    {
        if (m_State.colorWriteMask != kColorWriteAll)
        {
            gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorWriteMask = kColorWriteAll;
            // Forgetting the record keeps SetBlendState from returning early with the same state,
            // so it compares the mask again and restores it.
            m_State.blendState = nullptr;
        }
        gl.clearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kGfxClearDepth)
    {
        gl.depthMask(GL_TRUE);
        m_State.depthWrite = 1;
        // As with the colour mask: the next SetDepthState must not be skipped, or depth writes
        // would stay on.
        m_State.depthState = nullptr;
        gl.clearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kGfxClearStencil)
    {
        gl.clearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    gl.clear(bits);
}

// Starts a new view: the world matrix goes back to identity, so it has to be set again after this
// call and not before it.
void GfxDevice::SetViewMatrix(const float matrix[16])
{
    m_GL.matrixMode(GL_MODELVIEW);
    m_GL.loadMatrixf(matrix);
    m_State.worldMatrix.SetIdentity();
    m_State.viewMatrix = Matrix4x4f(matrix);
}

// Loads view times world, so a vertex goes through the world matrix first. It does not select a
// matrix mode; SetViewMatrix, SetProjectionMatrix and ApplyTextureMatrices leave GL_MODELVIEW
// current for it.
void GfxDevice::SetWorldMatrix(const float matrix[16])
{
    m_State.worldMatrix = Matrix4x4f(matrix);
    Matrix4x4f modelView;
    MultiplyMatrices4x4(&m_State.viewMatrix, &m_State.worldMatrix, &modelView);
    m_GL.loadMatrixf(modelView.GetPtr());
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    const GLESFunctions& gl = m_GL;
    // The cached copy stays without the screen rotation added below.
    m_State.projectionMatrix = matrix;
    gl.matrixMode(GL_PROJECTION);
    // The surface keeps its portrait layout; on the screen the picture is turned to the
    // way the player holds the device.
    float angle = 0.0f;
    // Render textures are not turned; only drawing to the screen follows the orientation. Without
    // a screen manager it counts as portrait.
    if (RenderTexture::GetActive() == nullptr)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        switch (screen ? screen->GetScreenOrientation() : kPortrait)
        {
        case kLandscapeRight:
            angle = 90.0f;
            break;
        case kLandscapeLeft:
            angle = -90.0f;
            break;
        case kPortraitUpsideDown:
            angle = 180.0f;
            break;
        default:
            break;
        }
    }
    if (angle != 0.0f)
    {
        // Gives rotation times projection, so the turn happens after projecting. At 90 degrees the
        // point (1, 0) on the right edge moves to (0, 1) at the top.
        gl.loadIdentity();
        gl.rotatef(angle, 0.0f, 0.0f, 1.0f);
        gl.multMatrixf(matrix.GetPtr());
    }
    else
    {
        gl.loadMatrixf(matrix.GetPtr());
    }
    gl.matrixMode(GL_MODELVIEW);
}

void GfxDevice::ReadModelViewMatrix(float out[16]) const
{
    m_GL.getFloatv(GL_MODELVIEW_MATRIX, out);
}

void GfxDevice::PresentFrame()
{
    g_Present();
}

// Null brings back the fallback that only warns.
void SetGfxDevicePresentFunction(void (*present)())
{
    g_Present = present ? present : &PresentWithoutPlatform;
}

// Adds one draw call to the given statistics. A batchedPrimitives of 0 or less means the draw was
// not batched and counts its own primitives: 10 primitives with 0 batched add 10 to both totals.
void GfxDevice::AddDrawCall(GfxDeviceStats& stats, int primitives, int vertices, uint64_t ticks,
                            int batchedPrimitives)
{
    ++stats.draw.calls;
    stats.draw.primitives += primitives;
    stats.draw.vertices += vertices;
    stats.draw.drawTicks += ticks;
    stats.draw.batchedPrimitives += batchedPrimitives > 0 ? batchedPrimitives : primitives;
}

// Starts or stops a stopwatch. A start at 2.0 s and a stop at 2.5 s add 0.5. Stopping when it is
// not running adds nothing, and starting again while it runs moves the start without adding the
// time so far. Without a time manager the clock reads 0.
void GfxDevice::SetStatsTimer(GfxDeviceStats& stats, bool running)
{
    const TimeManager* time = GetTimeManagerPtr();
    const double now = time ? time->GetRealtimeSinceStartup() : 0.0;
    if (running)
        stats.timerStart = now;
    else if (stats.timerRunning)
        stats.timerAccumulated += float(now - stats.timerStart);
    stats.timerRunning = running;
}

// Names come from an atomic counter and not from GL, so no GL context is needed on the calling
// thread and two threads cannot get the same one. OpenGL ES 1.1 creates a texture when an unused
// name is first bound.
int GfxDevice::CreateTextureID()
{
    // Textures are also made on the loading thread.
    return m_State.textureIDCounter.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void GfxDevice::DeleteTexture(unsigned name)
{
    const GLuint glName = name;
    m_GL.deleteTextures(1, &glName);
    // GL hands a deleted name out again; a unit that held it must not skip the next bind.
    const int units = GetGraphicsCaps().maxTexUnits;
    for (int i = 0; i < units; ++i)
    {
        if (m_State.textures[i].texID == int(name))
            m_State.textures[i].Invalidate();
    }
}

bool GfxDevice::IsTexture(unsigned name) const
{
    return m_GL.isTexture(name) != GL_FALSE;
}

// The buffer must hold width * height * 4 bytes, 614400 for 480 x 320. GL writes the rows from the
// bottom up. Four-byte pixels fit GL's default row alignment, so rows have no padding.
bool GfxDevice::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) const
{
    m_GL.readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

void GfxDevice::UploadTexture3D()
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDevice::UploadTextureCube()
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

void GfxDevice::SetDefaultFramebuffer(unsigned framebuffer)
{
    g_DefaultFramebuffer = framebuffer;
    // The window surface binds another framebuffer (multisampling, a new surface): the
    // render targets return to that one from now on.
    if (g_Device)
        g_Device->m_ScreenFramebuffer = int(framebuffer);
}

unsigned GfxDevice::GetDefaultFramebuffer()
{
    return g_DefaultFramebuffer;
}

// Needs an installed device, as the pointer is not tested; GetGfxDevicePtr is the one to use when
// there may be none.
GfxDevice& GetGfxDevice()
{
    return *g_Device;
}

GfxDevice* GetGfxDevicePtr()
{
    return g_Device;
}

// Only swaps the pointer; a device installed before is not deleted.
void SetGfxDevice(GfxDevice* device)
{
    g_Device = device;
}

GfxDevice* CreateGfxDevice()
{
    // Has to come first, because the constructor already reads the number of texture units.
    InitGraphicsCaps(GetGraphicsCaps());
    return new GfxDevice();
}

void DestroyGfxDevice()
{
    delete g_Device;
    g_Device = nullptr;
}

// The device uses OpenGL's own clip space, so the projection needs no conversion and both flags
// are ignored.
Matrix4x4f CalculateGPUProjectionMatrix(const Matrix4x4f& matrix, bool openGLConventions, bool flip)
{
    (void)openGLConventions;
    (void)flip;
    return matrix;
}

// The caller owns the buffer and gives it back through DeleteVBO.
VBO* GfxDevice::CreateVBO()
{
    return new GLESVBO();
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

// Creates the buffer on first use. InvalidateState deletes it, so ask for it again instead of
// keeping the reference across such a call.
DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (!m_State.dynamicVBO)
        m_State.dynamicVBO = new DynamicGLESVBO();
    return *m_State.dynamicVBO;
}

namespace
{
// Vertex input targets of the channel bindings.
enum
{
    kTargetPosition = 1,
    kTargetColor = 2,
    kTargetNormal = 3,
    kTargetTexCoord0 = 5,
    kTargetLastTexCoord = 12
};

struct ChannelFormat
{
    GLint components;
    GLenum type;
};
// Indexed by vertex channel, so the order must follow the channel constants.
const ChannelFormat kChannelFormats[kVertexChannelCount] = {{3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE},
                                                             {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT}};
}

// Points GL's client arrays at the given channels, enabling and disabling only what differs from
// m_EnabledArrays. Pointers are passed on without a null test, because with a bound buffer they
// are offsets and 0 is a valid one; absent channels are named by missingChannels instead.
void GfxDevice::SetVertexArrays(const ChannelBindingsView& bindings, void* const channels[6], const uint16_t strides[6],
                                uint32_t missingChannels)
{
    const GLESFunctions& gl = m_GL;
    uint32_t targets = bindings.targetMask;
    const struct
    {
        int channel;
        int target;
    } kDropped[] = {{kVertexChannelPosition, kTargetPosition}, {kVertexChannelColor, kTargetColor},
                    {kVertexChannelNormal, kTargetNormal}, {kVertexChannelUV, kTargetTexCoord0},
                    {kVertexChannelUV1, kTargetTexCoord0 + 1}};
    // Takes away the target a missing channel normally feeds, so GL does not read an array without
    // data.
    for (const auto& dropped : kDropped)
        if (missingChannels & (1u << dropped.channel))
            targets &= ~(1u << dropped.target);
    const int units = GetGraphicsCaps().maxTexUnits;
    // Texture targets of units the device lacks, and anything past unit 7, are not ours.
    uint32_t handled = (1u << kTargetPosition) | (1u << kTargetColor) | (1u << kTargetNormal);
    // With two texture units the mask covers bits 1, 2, 3, 5 and 6, which is 0x6E.
    for (int unit = 0; unit < units && kTargetTexCoord0 + unit <= kTargetLastTexCoord; ++unit)
        handled |= 1u << (kTargetTexCoord0 + unit);
    targets &= handled;
    // If position and the first coordinates are on (0x22) and position and normal are wanted
    // (0x0A), this enables 0x08 and disables 0x20. Position stays on and only gets a new pointer.
    const uint32_t toEnable = targets & ~m_EnabledArrays;
    const uint32_t toDisable = m_EnabledArrays & handled & ~targets;

    for (int target = kTargetPosition; target <= kTargetLastTexCoord; ++target)
    {
        const uint32_t bit = 1u << target;
        if (!(handled & bit))
            continue;
        const bool texture = target >= kTargetTexCoord0;
        const GLenum array = target == kTargetPosition ? GL_VERTEX_ARRAY
                             : target == kTargetColor  ? GL_COLOR_ARRAY
                             : target == kTargetNormal ? GL_NORMAL_ARRAY
                                                       : GL_TEXTURE_COORD_ARRAY;
        if (targets & bit)
        {
            const int source = bindings.sources[target];
            if (source < 0 || source >= kVertexChannelCount)
                continue;
            // A stride of 0 means the channel is tightly packed, so its own size is the step.
            const GLsizei stride = strides[source] ? strides[source] : GetVertexChannelSize(source);
            const ChannelFormat format = kChannelFormats[source];
            const void* pointer = channels[source];
            // Both the enable and the pointer call for texture coordinates act on the selected
            // client unit, so it is chosen before either.
            if (texture)
                gl.clientActiveTexture(GL_TEXTURE0 + (target - kTargetTexCoord0));
            if (toEnable & bit)
                gl.enableClientState(array);
            switch (target)
            {
            case kTargetPosition:
                gl.vertexPointer(format.components, format.type, stride, pointer);
                break;
            case kTargetColor:
                gl.colorPointer(format.components, format.type, stride, pointer);
                break;
            case kTargetNormal:
                // GL takes no component count here, as a normal has three.
                gl.normalPointer(format.type, stride, pointer);
                break;
            default:
                gl.texCoordPointer(format.components, format.type, stride, pointer);
                break;
            }
        }
        else if (toDisable & bit)
        {
            if (texture)
                gl.clientActiveTexture(GL_TEXTURE0 + (target - kTargetTexCoord0));
            gl.disableClientState(array);
        }
    }
    m_EnabledArrays = targets;

    // Texture-coordinate generation OpenGL ES lacks: positions or normals go in as the
    // coordinates, and the texture matrix does the rest.
    const struct
    {
        uint32_t units;
        int channel;
    } kTexGenSources[] = {{m_State.positionTexGen, kVertexChannelPosition}, {m_State.normalTexGen, kVertexChannelNormal}};
    // Runs after the loop above so that generated coordinates replace the pointer a unit may just
    // have been given. A channel absent from the bindings' sources is skipped.
    for (const auto& texGen : kTexGenSources)
    {
        if (!texGen.units || !(bindings.sourceMask & (1u << texGen.channel)))
            continue;
        const GLsizei stride = strides[texGen.channel] ? strides[texGen.channel] : GetVertexChannelSize(texGen.channel);
        for (int unit = 0; unit < units; ++unit)
        {
            if (!(texGen.units & (1u << unit)))
                continue;
            gl.clientActiveTexture(GL_TEXTURE0 + unit);
            gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.texCoordPointer(3, GL_FLOAT, stride, channels[texGen.channel]);
            // Recorded so that a later call sees the array as enabled and can turn it off once the
            // unit no longer needs it.
            m_EnabledArrays |= 1u << (kTargetTexCoord0 + unit);
        }
    }
}

/*
 * Sends the fixed-function side of OpenGL ES 1.1: lights, materials, fog, texture binding, texture
 * matrices and the texture combiners. The setters compare against the copies in m_State and m_Fog
 * and mostly call GL only on a difference, so GL state changed elsewhere must also be recorded or
 * invalidated there. Combiner stages go through SetTextureCombiners, which has the installed stage
 * services bind each texture, then sends the constant colour and the packed combiner words.
 * Texture transforms take two steps: SetTextureTransform only records them, and
 * ApplyTextureMatrices loads them later, once the view and world matrices are known.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Compares exactly, with no tolerance. A NaN component never equals itself, so such a value counts
// as changed and is sent again.
bool Equal4(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void Copy4(float* to, const float* from)
{
    std::copy(from, from + 4, to);
}

// Marks a cached colour as unknown. Four components of -1 do not match an ordinary colour, so the
// next Equal4 test fails and the value goes to GL again.
void Forget4(float* values)
{
    std::fill(values, values + 4, -1.0f);
}

// Stands in as applyStageTexture until real services are installed. It binds nothing, and the
// static flag limits the warning to the first call.
void ApplyStageTextureWithoutShaders(GfxDevice&, int, const ShaderTextureStage&, const PropertySheet*)
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        WarningString("No shader property sheets in this build: texture stages bind no texture");
    }
}

void ConstantColorWithoutShaders(const ShaderTextureStage&, const PropertySheet*, float out[4])
{
    std::fill(out, out + 4, 0.0f);
}

const TextureStageServices kServicesWithoutShaders = {
    [](const ShaderTextureStage&, const PropertySheet*) { return true; }, &ApplyStageTextureWithoutShaders,
    &ConstantColorWithoutShaders};
// Not null at any time: SetTextureStageServices puts the fallback table back when given null, so
// the combiner code calls through it without a test.
const TextureStageServices* g_StageServices = &kServicesWithoutShaders;

// Indexed by the low two bits of a combiner argument, so 0 is the previous stage's result and 1 is
// this unit's texture.
const GLenum kCombinerSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
// Indexed by the low three bits of the operation byte. SetTexEnvCombiners tests for the dot
// products by their positions here, 6 and 7, so the order must not change.
const GLenum kCombinerOperations[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                       GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};

// The first flag is a bit of the whole combiner word. The other two are bits within one argument
// byte, above the two source bits.
enum
{
    kCombinerInterpolate = 1 << 15,
    kCombinerArgAlpha = 1 << 2,
    kCombinerArgOneMinus = 1 << 3
};

// Picks the colour combiner's operand from two independent flags. An argument of 0x0C has both set
// and gives GL_ONE_MINUS_SRC_ALPHA; 0x04 gives GL_SRC_ALPHA.
GLenum ColorOperand(unsigned argument)
{
    const bool alpha = argument & kCombinerArgAlpha;
    const bool oneMinus = argument & kCombinerArgOneMinus;
    if (alpha)
        return oneMinus ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return oneMinus ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// GL accepts only alpha operands in the alpha combiner, so the argument's alpha flag makes no
// difference here and only the one-minus flag is read.
GLenum AlphaOperand(unsigned argument)
{
    return (argument & kCombinerArgOneMinus) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
}

// Sends one combiner word's operation, arguments and scale for colour or alpha.
void SendCombiner(const GLESFunctions& gl, uint32_t word, bool alpha)
{
    // The word holds, from the lowest byte up, argument B, the operation, argument A and the
    // scale. For example 0x01010100 has B = 0, operation 1, A = 1 and scale 1: the texture
    // modulated with the previous result.
    const unsigned argB = word & 0xFF;
    const unsigned operation = (word >> 8) & 0xFF;
    const unsigned argA = (word >> 16) & 0xFF;
    // GL takes only 1, 2 or 4 as a combiner scale, so the top byte has to hold one of these.
    const float scale = float(word >> 24);
    const bool interpolate = word & kCombinerInterpolate;
    auto operand = [alpha](unsigned argument) { return alpha ? AlphaOperand(argument) : ColorOperand(argument); };

    // With the interpolate flag set, the low operation bits describe the third argument instead,
    // so they must not be looked up in the operation table.
    gl.texEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB,
               GLint(interpolate ? GL_INTERPOLATE : kCombinerOperations[operation & 7]));
    gl.texEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, GLint(kCombinerSources[argA & 3]));
    gl.texEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, GLint(operand(argA)));
    gl.texEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB, GLint(kCombinerSources[argB & 3]));
    gl.texEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, GLint(operand(argB)));
    if (interpolate)
    {
        // The interpolation factor always takes the alpha operand.
        const unsigned argC = operation & 0xB;  // source bits 8-9 and the one-minus bit 11
        // An operation byte of 0x89 carries the interpolate flag in its top bit and leaves 0x09
        // after the mask: source 1, the texture, with the one-minus bit set. GL then computes A *
        // C + B * (1 - C).
        gl.texEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB, GLint(kCombinerSources[argC & 3]));
        gl.texEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB, GLint(AlphaOperand(argC)));
    }
    gl.texEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}
}

// Keeps the pointer and not a copy, so the table must live as long as it is installed. Null brings
// the fallback back.
void SetTextureStageServices(const TextureStageServices* services)
{
    g_StageServices = services ? services : &kServicesWithoutShaders;
}

void GfxDevice::SetLighting(bool on, int colorMaterial)
{
    const GLESFunctions& gl = m_GL;
    // The cache is an int because it also holds -1 for unknown after an invalidation; neither 0
    // nor 1 matches that, so the first call reaches GL.
    const int value = on ? 1 : 0;
    if (value != m_State.lighting)
    {
        if (on)
            gl.enable(GL_LIGHTING);
        else
            gl.disable(GL_LIGHTING);
        m_State.lighting = value;
    }
    if (colorMaterial != m_State.colorMaterial)
    {
        // An unsupported mode is reported, then takes the same path as ambient and diffuse,
        // because the test below only singles out kColorMatDisabled. As the mode is cached,
        // repeating it reports nothing more.
        if (colorMaterial != kColorMatDisabled && colorMaterial != kColorMatAmbientAndDiffuse)
            ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
        if (colorMaterial != kColorMatDisabled)
        {
            // OpenGL ES 1.1 always feeds the vertex colour into ambient and diffuse.
            gl.enable(GL_COLOR_MATERIAL);
        }
        else
        {
            gl.disable(GL_COLOR_MATERIAL);
            // Vertex colours may have overwritten them.
            Forget4(m_State.matAmbient);
            Forget4(m_State.matDiffuse);
        }
        m_State.colorMaterial = colorMaterial;
    }
}

// Sends the colours that differ from the cache, then the shininess, and finally forgets the
// colours that vertex colours may overwrite. With colour material off or feeding ambient and
// diffuse, those two are therefore sent on each call, while specular and emission can be skipped.
void GfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                            const float emission[4], float shininess)
{
    const GLESFunctions& gl = m_GL;
    struct Entry
    {
        const float* given;
        float* cache;
        GLenum name;
        bool opaque;
    };
    const Entry entries[] = {{ambient, m_State.matAmbient, GL_AMBIENT, true},
                             {diffuse, m_State.matDiffuse, GL_DIFFUSE, false},
                             {specular, m_State.matSpecular, GL_SPECULAR, true},
                             {emission, m_State.matEmissive, GL_EMISSION, true}};
    for (const Entry& entry : entries)
    {
        if (Equal4(entry.given, entry.cache))
            continue;
        Copy4(entry.cache, entry.given);
        // Opaque entries get alpha 1 in the cache before the call, and GL is given the cached
        // copy, so the cache and GL hold the same four values.
        if (entry.opaque)
            entry.cache[3] = 1.0f;
        gl.materialfv(GL_FRONT_AND_BACK, entry.name, entry.cache);
    }
    if (shininess != m_State.matShininess)
    {
        m_State.matShininess = shininess;
        // Maps the 0 to 1 range onto GL's exponent range of 0 to 128, so 0.5 becomes 64. The clamp
        // matters because GL rejects an exponent above 128. The cache keeps the value as given,
        // before clamping.
        gl.materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(shininess, 0.0f, 1.0f) * 128.0f);
    }
    // Colours the vertex colour feeds are not known to hold what was sent.
    if (m_State.colorMaterial == kColorMatEmission)
    {
        Forget4(m_State.matEmissive);
    }
    else if (m_State.colorMaterial == kColorMatDisabled || m_State.colorMaterial == kColorMatAmbientAndDiffuse)
    {
        Forget4(m_State.matAmbient);
        Forget4(m_State.matDiffuse);
    }
}

// A colour equal to the cached one skips both the GL call and ImmediateColor; a new one goes to
// both, so the two receive the same sequence of colours.
void GfxDevice::SetColor(const float color[4])
{
    if (Equal4(color, m_State.color))
        return;
    m_GL.color4f(color[0], color[1], color[2], color[3]);
    Copy4(m_State.color, color);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

// This is the scene-wide ambient term. SetLight gives each light a black ambient colour, so
// ambient light comes from here alone.
void GfxDevice::SetAmbient(const float color[4])
{
    if (Equal4(color, m_State.ambient))
        return;
    Copy4(m_State.ambient, color);
    m_GL.lightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
}

// GL transforms a light's position and spot direction by the model-view matrix current at the time
// of the call. That matrix must therefore match the space the light is given in, and these vectors
// are sent each time, since equal numbers under another matrix mean another light. An index
// outside the supported range is ignored.
void GfxDevice::SetLight(int index, const GfxVertexLight& light)
{
    if (index < 0 || index >= kMaxSupportedLightsGLES)
        return;
    const GLESFunctions& gl = m_GL;
    const GLenum name = GL_LIGHT0 + index;
    LightStateGLES& cache = m_State.lights[index];
    if (cache.enabled != 1)
    {
        gl.enable(name);
        cache.enabled = 1;
    }
    // A non-zero w marks a light with a position; w = 0 marks a directional one.
    if (light.position[3] != 0.0f)
    {
        gl.lightfv(name, GL_POSITION, light.position);
    }
    else
    {
        // GL wants the direction towards the light.
        const float towards[4] = {-light.position[0], -light.position[1], -light.position[2], 0.0f};
        gl.lightfv(name, GL_POSITION, towards);
    }
    // A spot angle of -1 stands for a light that is not a spot, which has no direction to send.
    if (light.spotAngle != -1.0f)
        gl.lightfv(name, GL_SPOT_DIRECTION, light.spotDirection);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gl.lightfv(name, GL_DIFFUSE, light.color);
    gl.lightfv(name, GL_SPECULAR, light.color);
    gl.lightfv(name, GL_AMBIENT, black);
    // With a constant term of 1 and GL's default linear term of 0, the light falls off as 1 / (1 +
    // q * d * d). A quadratic factor of 0.25 at distance 2 gives 1 / (1 + 1), half the light.
    if (light.quadAtten != cache.attenQuad)
    {
        gl.lightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        gl.lightf(name, GL_QUADRATIC_ATTENUATION, light.quadAtten);
        cache.attenQuad = light.quadAtten;
    }
    if (light.spotAngle != cache.spotAngle)
    {
        if (light.spotAngle == -1.0f)
        {
            // 180 is GL's special cutoff value for a light that shines in all directions.
            gl.lightf(name, GL_SPOT_CUTOFF, 180.0f);
        }
        else
        {
            // GL measures the cutoff from the axis to the edge of the cone, hence half the full
            // angle. A 60 degree spot gets cutoff 30 and exponent 18 - 6 = 12. At 180 degrees the
            // exponent reaches 0, the lowest GL allows, so narrower cones are more concentrated.
            gl.lightf(name, GL_SPOT_CUTOFF, light.spotAngle * 0.5f);
            gl.lightf(name, GL_SPOT_EXPONENT, 18.0f - 0.1f * light.spotAngle);
        }
        cache.spotAngle = light.spotAngle;
    }
}

// Turns off the lights from firstLight up to the smaller of the device's limit and the cache size;
// a negative start counts as 0. Typically called with the number of lights just set.
void GfxDevice::DisableLights(int firstLight)
{
    const GLESFunctions& gl = m_GL;
    const int count = std::min(GetGraphicsCaps().maxLights, int(kMaxSupportedLightsGLES));
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = std::max(firstLight, 0); i < count; ++i)
    {
        LightStateGLES& cache = m_State.lights[i];
        // Only a known 0 is skipped, so a light whose state is unknown is still disabled.
        if (cache.enabled == 0)
            continue;
        // The black diffuse colour needs no cache entry, because SetLight sends the diffuse colour
        // on each call.
        gl.lightfv(GL_LIGHT0 + i, GL_DIFFUSE, black);
        gl.disable(GL_LIGHT0 + i);
        cache.enabled = 0;
    }
}

void GfxDevice::SetFog(const GfxFogParams& fog)
{
    const GLESFunctions& gl = m_GL;
    if (fog.mode != m_Fog.mode)
    {
        // The range test below keeps the first entry from being sent.
        static const GLenum kModes[4] = {0, GL_LINEAR, GL_EXP, GL_EXP2};
        if (fog.mode >= kFogLinear && fog.mode <= kFogExp2)
        {
            // The fixed-point call takes an enum value as it is, without 16.16 scaling, so a plain
            // cast is right.
            gl.fogx(GL_FOG_MODE, GLfixed(kModes[fog.mode]));
            gl.enable(GL_FOG);
        }
        m_Fog.mode = fog.mode;
    }
    if (fog.start != m_Fog.start)
    {
        gl.fogf(GL_FOG_START, fog.start);
        m_Fog.start = fog.start;
    }
    if (fog.end != m_Fog.end)
    {
        gl.fogf(GL_FOG_END, fog.end);
        m_Fog.end = fog.end;
    }
    if (fog.density != m_Fog.density)
    {
        gl.fogf(GL_FOG_DENSITY, fog.density);
        m_Fog.density = fog.density;
    }
    if (!Equal4(fog.color, m_Fog.color))
    {
        gl.fogfv(GL_FOG_COLOR, fog.color);
        Copy4(m_Fog.color, fog.color);
    }
}

// Density is zeroed in GL and in the cache together, so a later SetFog with a non-zero density
// sees a difference and sends it.
void GfxDevice::DisableFog()
{
    if (m_Fog.mode == kFogDisabled)
        return;
    m_GL.fogf(GL_FOG_DENSITY, 0.0f);
    m_GL.disable(GL_FOG);
    m_Fog.mode = kFogDisabled;
    m_Fog.density = 0.0f;
}

// Selects the unit that texture binds, texture environment calls and the texture matrix act on.
// The client-side unit for texture coordinate arrays is separate GL state and is not changed here.
void GfxDevice::ActivateTextureUnit(int unit)
{
    if (m_State.activeTextureUnit == unit)
        return;
    m_GL.activeTexture(GL_TEXTURE0 + unit);
    m_State.activeTextureUnit = unit;
}

// Rebuilds this unit's bit in the two masks that SetVertexArrays reads to feed positions or
// normals in as texture coordinates. It must run after a change of the unit's enabled flag or
// generation mode. Unit 2 owns bit 4; a disabled unit ends with both bits clear, so no array is
// set up for it.
void GfxDevice::UpdateTexGenBits(int unit)
{
    const TextureUnitStateGLES& state = m_State.textures[unit];
    const uint32_t bit = 1u << unit;
    m_State.positionTexGen &= ~bit;
    m_State.normalTexGen &= ~bit;
    if (!state.enabled)
        return;
    if (state.usesPositions)
        m_State.positionTexGen |= bit;
    if (state.usesNormals)
        m_State.normalTexGen |= bit;
}

void GfxDevice::SetTexture(int unit, unsigned name, int dimension)
{
    (void)dimension;
    if (unit < 0 || unit >= GetGraphicsCaps().maxTexUnits)
        return;
    // Done before the redundancy test so that the unit is active even on the early return.
    // SetTextureParams depends on this, as its parameter calls act on the texture bound to the
    // active unit.
    ActivateTextureUnit(unit);
    TextureUnitStateGLES& state = m_State.textures[unit];
    // The id alone is not enough: DisableTextureUnit keeps texID, so asking for the same texture
    // afterwards still has to enable the unit.
    if (state.enabled && state.texID == int(name))
    {
        ++m_Stats.redundantStateChanges[GfxDeviceStats::kStateTextureBind];
        return;
    }
    m_GL.enable(GL_TEXTURE_2D);
    m_GL.bindTexture(GL_TEXTURE_2D, name);
    ++m_Stats.stateChanges[GfxDeviceStats::kStateTextureBind];
    state.enabled = true;
    state.texID = int(name);
    UpdateTexGenBits(unit);
}

// Does not check the range, so the unit must be a valid index into the cached units. The cached
// texture id stays, because GL keeps the binding while texturing is off.
void GfxDevice::DisableTextureUnit(int unit)
{
    TextureUnitStateGLES& state = m_State.textures[unit];
    if (!state.enabled)
    {
        ++m_Stats.redundantStateChanges[GfxDeviceStats::kStateTextureBind];
        return;
    }
    ActivateTextureUnit(unit);
    m_GL.disable(GL_TEXTURE_2D);
    ++m_Stats.stateChanges[GfxDeviceStats::kStateTextureBind];
    state.enabled = false;
    UpdateTexGenBits(unit);
}

// Binds the texture to unit 0 to set its parameters and leaves it there with unit 0 active,
// replacing what that unit held. The cache follows, since the bind goes through SetTexture.
void GfxDevice::SetTextureParams(unsigned name, int dimension, int filter, int wrap, int anisotropy, bool hasMipMaps)
{
    const GLESFunctions& gl = m_GL;
    const GraphicsCaps& caps = GetGraphicsCaps();
    SetTexture(0, name, dimension);
    if (caps.hasAnisoFilter)
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));

    // An unsupported wrap mode is reported and falls back to clamping.
    GLint glWrap = GL_CLAMP_TO_EDGE;
    if (wrap == kTexWrapRepeat)
        glWrap = GL_REPEAT;
    else if (wrap != kTexWrapClamp)
        ErrorString("Wrap mode not supported by OpenGLES!");
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap);

    GLint magFilter, minFilter;
    // Without mip maps the minification filter must not name a mipmap mode: GL would treat the
    // texture as incomplete and draw as if texturing were off. Trilinear then becomes plain
    // linear.
    if (!hasMipMaps && filter == kTexFilterTrilinear)
    {
        magFilter = minFilter = GL_LINEAR;
    }
    else
    {
        magFilter = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
        // Bilinear filters within the nearest mip level; trilinear also blends between two levels.
        if (hasMipMaps)
            minFilter = filter == kTexFilterNearest    ? GL_NEAREST_MIPMAP_NEAREST
                        : filter == kTexFilterBilinear ? GL_LINEAR_MIPMAP_NEAREST
                                                       : GL_LINEAR_MIPMAP_LINEAR;
        else
            minFilter = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    }
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

void GfxDevice::SetTextureBias(int unit, float bias)
{
    TextureUnitStateGLES& state = m_State.textures[unit];
    if (bias == state.bias)
        return;
    if (GetGraphicsCaps().hasMipLevelBias)
        m_GL.texEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    state.bias = bias;
}

// Records the transform and the generation mode without touching GL. Object and eye-linear modes
// read positions and sphere mapping reads normals; UpdateTexGenBits turns that into the masks for
// the vertex arrays. A null matrix is stored as identity.
void GfxDevice::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    (void)dimension;
    TextureUnitStateGLES& state = m_State.textures[unit];
    state.texGen = texGen;
    state.usesPositions = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    state.usesNormals = texGen == kTexGenSphereMap;
    if (identity || matrix == nullptr)
        state.matrix.SetIdentity();
    else
        state.matrix = Matrix4x4f(matrix);
    state.identityMatrix = identity;
    UpdateTexGenBits(unit);
}

// Loads the texture matrix of each enabled unit. The eye-linear and sphere-map cases use the
// current view and world matrices, so this has to run after those are set and again when they
// change. Object generation uses the default branch, where the recorded matrix acts directly on
// object-space positions.
void GfxDevice::ApplyTextureMatrices()
{
    const GLESFunctions& gl = m_GL;
    const int units = GetGraphicsCaps().maxTexUnits;
    bool textureMode = false;
    // Switches the matrix mode on first need, so a call that loads nothing leaves the mode alone.
    auto textureMatrixMode = [&] {
        if (!textureMode)
        {
            gl.matrixMode(GL_TEXTURE);
            textureMode = true;
        }
    };
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitStateGLES& state = m_State.textures[unit];
        if (!state.enabled)
            continue;
        ActivateTextureUnit(unit);
        switch (state.texGen)
        {
        case kTexGenEyeLinear:
        {
            state.identityLoaded = false;
            Matrix4x4f modelView, textureMatrix;
            MultiplyMatrices4x4(&m_State.viewMatrix, &m_State.worldMatrix, &modelView);
            // The coordinates coming in are object-space positions, so the model-view takes them
            // to eye space before the unit's own matrix applies.
            MultiplyMatrices4x4(&state.matrix, &modelView, &textureMatrix);
            textureMatrixMode();
            gl.loadMatrixf(textureMatrix.GetPtr());
            break;
        }
        case kTexGenSphereMap:
        {
            // Eye-space normals from (-1, 1) into (0, 1); dividing by the scale of the
            // model-view keeps a scaled object's coordinates those of the unscaled one.
            state.identityLoaded = false;
            Matrix4x4f modelView;
            MultiplyMatrices4x4(&m_State.viewMatrix, &m_State.worldMatrix, &modelView);
            // Normals enter as three-component coordinates whose fourth is 1, so a translation
            // left in the matrix would shift them.
            modelView[12] = modelView[13] = modelView[14] = 0.0f;
            // The length of the first column is the scale along x, taken as the scale of the whole
            // matrix. With a scale of 2, s is 0.25: a unit normal along x becomes 2, then 0.5, and
            // the offset of 0.5 brings it to 1. A zero length uses 0.5 to avoid dividing by zero.
            const float length = std::sqrt(modelView[0] * modelView[0] + modelView[1] * modelView[1] +
                                           modelView[2] * modelView[2]);
            const float s = length > 0.0f ? 0.5f / length : 0.5f;
            Matrix4x4f scale;
            scale.SetScale(Vector3f(s, s, 0.0f));
            scale[12] = 0.5f;
            scale[13] = 0.5f;
            Matrix4x4f scaled, textureMatrix;
            MultiplyMatrices4x4(&scale, &modelView, &scaled);
            MultiplyMatrices4x4(&state.matrix, &scaled, &textureMatrix);
            textureMatrixMode();
            gl.loadMatrixf(textureMatrix.GetPtr());
            break;
        }
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
            state.identityLoaded = false;
            textureMatrixMode();
            gl.loadIdentity();
            ErrorString("TexGen cube modes are not supported by OpenGLES!");
            break;
        default:
            // Only the identity is remembered as loaded; another matrix is loaded again on each
            // call. The branches above clear the flag because they replace GL's matrix.
            if (state.identityMatrix && state.identityLoaded)
                break;
            textureMatrixMode();
            if (state.identityMatrix)
                gl.loadIdentity();
            else
                gl.loadMatrixf(state.matrix.GetPtr());
            state.identityLoaded = state.identityMatrix;
            break;
        }
    }
    // SetWorldMatrix loads its matrix without choosing a mode, so the model-view mode has to be
    // current again on return.
    if (textureMode)
        gl.matrixMode(GL_MODELVIEW);
}

// Returns null when the stages cannot run here: more stages than texture units, an interpolation
// using argument bits with no counterpart, or a stage the services reject. Otherwise the caller
// owns the result and frees it through DeleteTextureCombiners.
TextureCombinersGLES* GfxDevice::CreateTextureCombiners(int count, const ShaderTextureStage* stages,
                                                        const PropertySheet* sheet)
{
    if (count > GetGraphicsCaps().maxTexUnits)
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t color = stages[i].colorCombiner;
        // Interpolation takes its third argument from bits 8-9 and 11; 13 and 14 name
        // arguments OpenGL ES 1.1 has no place for.
        if ((color & kCombinerInterpolate) && (color & ((1u << 13) | (1u << 14))))
            return nullptr;
        if (!g_StageServices->isStageUsable(stages[i], sheet))
            return nullptr;
    }
    return new TextureCombinersGLES{count, stages};
}

void GfxDevice::DeleteTextureCombiners(TextureCombinersGLES*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

// The repeat test in SetTextureCombiners compares pointers only, so call this when the contents
// behind the same pointers have changed.
void GfxDevice::InvalidateTextureCombiners()
{
    m_State.lastCombiners = nullptr;
    m_State.lastPropertySheet = nullptr;
}

// Sets up the units from the stages in order and turns the remaining ones off. The same combiners
// and sheet as last time skip the whole loop when the cache is allowed. Null combiners leave the
// state as it was.
void GfxDevice::SetTextureCombiners(const TextureCombinersGLES* combiners, const PropertySheet* sheet)
{
    if (!combiners)
        return;
    if (!(m_CombinerCacheAllowed && combiners == m_State.lastCombiners && sheet == m_State.lastPropertySheet))
    {
        m_State.lastCombiners = combiners;
        m_State.lastPropertySheet = sheet;
        const int units = GetGraphicsCaps().maxTexUnits;
        for (int unit = 0; unit < units; ++unit)
        {
            if (unit >= combiners->count)
            {
                for (int rest = unit; rest < units; ++rest)
                    DisableTextureUnit(rest);
                break;
            }
            const ShaderTextureStage& stage = combiners->stages[unit];
            ActivateTextureUnit(unit);
            g_StageServices->applyStageTexture(*this, unit, stage, sheet);
            // The service may have selected another unit, as SetTextureParams does with unit 0,
            // and the environment calls below act on the active one.
            ActivateTextureUnit(unit);
            if (stage.hasConstantColor)
            {
                float color[4];
                g_StageServices->getConstantColor(stage, sheet, color);
                m_GL.texEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
            }
            SetTexEnvCombiners(unit, stage.colorCombiner, stage.alphaCombiner);
        }
    }
    // Unit 0 is left active on both paths, whether the stages were sent or skipped.
    if (m_State.activeTextureUnit != 0)
    {
        m_GL.activeTexture(GL_TEXTURE0);
        m_State.activeTextureUnit = 0;
    }
}

// The unit must already be active, since texture environment calls have no unit argument. Colour
// and alpha words are compared separately, so a change in one does not resend the other.
void GfxDevice::SetTexEnvCombiners(int unit, uint32_t colorWord, uint32_t alphaWord)
{
    TextureUnitStateGLES& state = m_State.textures[unit];
    if (colorWord != state.combColor)
    {
        m_GL.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        SendCombiner(m_GL, colorWord, false);
        state.combColor = colorWord;
        // The dot products write alpha too; the alpha combiner is not used.
        const unsigned operation = (colorWord >> 8) & 7;
        if (operation == 6 || operation == 7)
        {
            state.combAlpha = alphaWord;
            return;
        }
    }
    if (alphaWord != state.combAlpha)
    {
        SendCombiner(m_GL, alphaWord, true);
        state.combAlpha = alphaWord;
    }
}

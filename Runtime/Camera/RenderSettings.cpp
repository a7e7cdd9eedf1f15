/*
 * Sends a level's fog and halo texture to the built-in shader parameters, its ambient light to the
 * device, and has the lights follow its strengths. Awake sends what was loaded; afterwards each
 * fog setter stores its value and resends the whole fog block through ApplyFogParams, while the
 * strength setters go through RefreshAllLights. The fog mode in use is kept in one variable shared
 * by the file, read through GetFogModeInUse. Ambient light stays in its field until SetupAmbient
 * is called.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Set by the settings of the level last applied; stays until the next level's overwrite it.
int gFogModeInUse = kFogDisabled;

// NaN, which passes every comparison, becomes 0 with the others below the range.
float Clamp01(float value)
{
    // The order of the test matters: NaN fails "greater than 0" and takes the 0 branch, whereas
    // std::min alone would hand it back. 1.7 gives 1 and -0.2 gives 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Shared by the constructor and Reset, so a new object and a reset one start from the same fog.
void ResetFog(bool& fog, int& mode, float& density, float& start, float& end)
{
    fog = false;
    mode = kFogExp2;
    density = 0.01f;
    start = 0.0f;
    end = 300.0f;
}
}

RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_AmbientLight(0.2f, 0.2f, 0.2f, 1.0f),
      m_HaloStrength(0.5f),
      m_FlareStrength(1.0f),
      m_FogColor(0.5f, 0.5f, 0.5f, 1.0f)
{
    ResetFog(m_Fog, m_FogMode, m_FogDensity, m_LinearFogStart, m_LinearFogEnd);
}

RenderSettings::~RenderSettings() = default;

void RenderSettings::InitializeClass()
{
    // Registered before the device check, so the fog mode can be asked for without graphics too.
    SetGlobalFogModeFunction(&RenderSettings::GetFogModeInUse);
    // Class start-up runs again without graphics (tools, tests): the textures need a device.
    if (GetGfxDevicePtr() != nullptr)
        CreateBuiltinTextures();
}

// Changes fields only: the shader parameters and the fog mode in use keep their old values until
// ApplyFogParams runs. Skybox, halo texture and spot cookie are not touched here.
void RenderSettings::Reset()
{
    Super::Reset();
    ResetFog(m_Fog, m_FogMode, m_FogDensity, m_LinearFogStart, m_LinearFogEnd);
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_AmbientLight = ColorRGBA(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = Clamp01(m_FogDensity);
    m_HaloStrength = Clamp01(m_HaloStrength);
}

void RenderSettings::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ApplyFogParams();
    ApplyHaloTexture();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DisableLights(0);
    if ((awakeMode & kDidLoadFromDisk) == 0)
        RefreshAllLights();
}

int RenderSettings::GetFogModeInUse()
{
    return gFogModeInUse;
}

void RenderSettings::ApplyFogParams()
{
    BuiltinShaderParams& params = GetBuiltinShaderParams();
    // Scalars are repeated in all four components, so a shader reads the same value from whichever
    // it picks.
    params.SetVector("tolvu_FogStart", m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart);
    params.SetVector("tolvu_FogEnd", m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd);
    params.SetVector("tolvu_FogDensity", m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity);
    params.SetVector("tolvu_FogColor", m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a);
    // m_FogMode survives while fog is off, so switching fog on again brings back the mode chosen
    // before.
    gFogModeInUse = m_Fog ? m_FogMode : int(kFogDisabled);
}

void RenderSettings::ApplyHaloTexture()
{
    int index = 0;
    if (!ShaderPropertyIDs::FindBuiltinTextureParam("_HaloFalloff", &index))
        return;
    BuiltinShaderParams& params = GetBuiltinShaderParams();
    // The level's own texture wins; the built-in falloff stands in when none is set or it does not
    // resolve.
    Texture2D* texture = m_HaloTexture;
    if (texture == nullptr)
        texture = GetHaloFalloffTexture();
    if (texture == nullptr)
        return;  // no device yet: nothing to bind
    float texelSize[4];
    // SetTexture fills texelSize, which must happen before the next line publishes it.
    params.textures[index].SetTexture(texture, texelSize);
    params.SetVector("_HaloFalloff_TexelSize", texelSize[0], texelSize[1], texelSize[2], texelSize[3]);
}

void RenderSettings::SetupAmbient() const
{
    // The default 0.2 grey reaches the device as 0.1, and its alpha of 1 as 0.5.
    const float color[4] = {m_AmbientLight.r * 0.5f, m_AmbientLight.g * 0.5f, m_AmbientLight.b * 0.5f,
                            m_AmbientLight.a * 0.5f};
    GetGfxDevice().SetAmbient(color);
}

void RenderSettings::RefreshAllLights()
{
    std::vector<Object*> lights;
    Object::FindAllDerivedObjects(ClassID(Light), &lights);
    for (Object* object : lights)
    {
        Light* light = static_cast<Light*>(object);
        light->UpdateHalo();
        light->UpdateFlare();
    }
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // With density 0.01, a distance of 100 gives 1 - exp(-1), about 0.63; distance 0 gives 0, no
    // fog.
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

void RenderSettings::SetFog(bool fog)
{
    m_Fog = fog;
    ApplyFogParams();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFogParams();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFogParams();
}

void RenderSettings::SetFogColor(const ColorRGBA& color)
{
    m_FogColor = color;
    ApplyFogParams();
}

void RenderSettings::SetAmbientLight(const ColorRGBA& color)
{
    // The new colour reaches the device at the next SetupAmbient.
    m_AmbientLight = color;
    ApplyFogParams();
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    RefreshAllLights();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    RefreshAllLights();
}

Tolvu::Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial;
}

RenderSettings* GetRenderSettingsPtr()
{
    return dynamic_pptr_cast<RenderSettings>(GetGlobalManagerPtr(kRenderSettingsIndex));
}

RenderSettings& GetRenderSettings()
{
    // Needs loaded settings; code that may run between levels should take the pointer form and
    // test it.
    return *GetRenderSettingsPtr();
}

IMPLEMENT_CLASS_HAS_INIT(RenderSettings)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Shaders/SavedMaterialProperties.h"

class Texture2D;
namespace Tolvu
{
class Material;
}

// The level's fog, ambient light, halo and flare strengths, halo texture and skybox, and its
// list of lights. Fog and the halo texture reach the device's built-in parameters at load and
// at every change; the render loop sets the ambient light before its draws.
class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(RenderSettings)
public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    // The class start-up of the graphics side: the device's built-in textures.
    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    LightManager& GetLightManager() { return m_LightManager; }

    void ApplyFogParams();
    void ApplyHaloTexture();
    // The device's fixed-function ambient: the ambient light at half.
    void SetupAmbient() const;
    // Halos and flares of every light in memory follow the strengths again.
    static void RefreshAllLights();
    // 1 - exp(-(density d)^2) with fog on, whatever the mode; 0 with fog off.
    float CalcFogFactor(float distance) const;

    // The script setters: fog values apply at once (unclamped), strengths refresh the lights.
    bool GetFog() const { return m_Fog; }
    void SetFog(bool fog);
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start);
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end);
    const ColorRGBA& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBA& color);
    const ColorRGBA& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBA& color);
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    Tolvu::Material* GetSkyboxMaterial() const;
    PPtr<Tolvu::Material> GetSkyboxMaterialPPtr() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(PPtr<Tolvu::Material> material) { m_SkyboxMaterial = material; }
    PPtr<Texture2D> GetHaloTexture() const { return m_HaloTexture; }
    void SetHaloTexture(PPtr<Texture2D> texture) { m_HaloTexture = texture; }
    PPtr<Texture2D> GetSpotCookie() const { return m_SpotCookie; }
    void SetSpotCookie(PPtr<Texture2D> texture) { m_SpotCookie = texture; }

    // The fog mode passes without a fog mode of their own take: m_FogMode with fog on, else 0.
    static int GetFogModeInUse();

protected:
    ~RenderSettings() override;

private:
    LightManager m_LightManager;
    ColorRGBA m_AmbientLight;
    float m_HaloStrength;
    float m_FlareStrength;
    bool m_Fog;
    int m_FogMode;
    ColorRGBA m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Tolvu::Material> m_SkyboxMaterial;
};

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kDebugPropertyMask);
    transfer.Transfer(m_FogMode, "m_FogMode", kDebugPropertyMask);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kDebugPropertyMask);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kDebugPropertyMask);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kDebugPropertyMask);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kDebugPropertyMask);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kDebugPropertyMask);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}

// The level's render settings (manager context entry 18), or null between levels.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();

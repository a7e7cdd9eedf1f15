#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Shaders/SavedMaterialProperties.h"
#include "Runtime/Utilities/BitField.h"

class Flare;
class Texture;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2
};

enum LightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2
};

// Stored and clamped; nothing here draws shadows.
struct ShadowSettings
{
    int m_Type;
    int m_Resolution;
    float m_Strength;
    int m_Projection;
    float m_Bias;
    float m_Softness;
    float m_SoftnessFade;

    ShadowSettings() { Reset(); }
    void Reset();

    DECLARE_SERIALIZE_NO_PPTR(ShadowSettings)
};

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", kDebugPropertyMask);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Projection, "m_Projection");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

// The light as last handed to the device, with its type.
struct DeviceLightRecord
{
    GfxVertexLight light;
    int type;
};

// Attenuation over the squared normalised distance x = (distance / range)^2: 1 / (1 + 25x),
// faded to 0 between a float above 0.64 and 1, and 0 beyond. The device's attenuation
// texture is filled from it.
float LightAttenuation(float x);
// 25 / range^2.
float QuadraticAttenuationForRange(float range);

// What a light hands the halo and flare lists. Halos and lens flares are drawn by their own
// managers, which lights reach through these services: the level's halo manager (no halo
// without one) and the program's flare manager.
struct LightHaloParams
{
    Vector3f position;
    ColorRGBA32 color;
    float size;
    UInt32 layerMask;
};
struct LightFlareParams
{
    Flare* flare;
    Vector3f point;
    bool directional;
    float brightness;
    ColorRGBA color;
    UInt32 layerMask;
    UInt32 ignoreLayers;
};
struct LightEffectServices
{
    int (*addHalo)();  // 0: no halo can be had
    void (*updateHalo)(int handle, const LightHaloParams& params);
    void (*removeHalo)(int handle);
    int (*addFlare)();  // -1: no entry can be had
    void (*updateFlare)(int handle, const LightFlareParams& params);
    void (*deleteFlare)(int handle);
};
// Null puts back the managers' own services.
void SetLightEffectServices(const LightEffectServices* services);

// A spot, directional or point light, set on the device as a fixed-function light for the
// renderers it reaches. Registered with the level's light manager while enabled on an active
// game object.
class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Light)
public:
    Light(BaseAllocator* allocator, ObjectCreationMode mode);

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void TransformChanged();

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size) { m_CookieSize = size; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode);
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    int GetLightmappingRaw() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool baked) { m_ActuallyLightmapped = baked; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);

    const ShadowSettings& GetShadows() const { return m_Shadows; }
    void SetShadowType(int type) { m_Shadows.m_Type = type; }
    // The shadow type, with the light list re-rating the light (the main light may change).
    void SetShadows(int type);
    void SetShadowStrength(float strength) { m_Shadows.m_Strength = strength; }
    void SetShadowBias(float bias) { m_Shadows.m_Bias = bias; }
    void SetShadowSoftness(float softness) { m_Shadows.m_Softness = softness; }
    void SetShadowSoftnessFade(float fade) { m_Shadows.m_SoftnessFade = fade; }

    Texture* GetCookie() const;
    PPtr<Texture> GetCookiePPtr() const { return m_Cookie; }
    void SetCookie(PPtr<Texture> cookie);
    Flare* GetFlare() const;
    void SetFlare(PPtr<Flare> flare);

    // m_Lightmapping when the light was baked, else 0 (real-time only).
    int GetEffectiveLightmapping() const { return m_ActuallyLightmapped ? m_Lightmapping : kLightmappingRealtimeOnly; }
    // 1 / (1 + (25 / range^2) d^2), without the fade.
    float GetAttenuationAtDistanceSq(float distanceSq) const;

    // World-to-local of the light's transform without scale, as last cached.
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    Vector3f GetWorldPosition() const;

    // Computes the device record when a change invalidated it, then sets device light index.
    void SetupDeviceLight(int index);
    const DeviceLightRecord& GetDeviceRecord() const { return m_DeviceRecord; }
    bool IsDeviceRecordValid() const { return m_DeviceRecordValid; }

    void UpdateHalo();
    void UpdateFlare();
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    // The light manager's entry, -1 while not registered; only the manager sets it.
    int GetLightIndex() const { return m_LightIndex; }
    void SetLightIndex(int index) { m_LightIndex = index; }

protected:
    ~Light() override;

private:
    void CacheLightMatrix();
    void UpdateManagerEntry();
    void RefreshDerivedState();
    void UpdateSpotCotangent();
    void ComputeDeviceLight();
    void InvalidateDeviceRecord() { m_DeviceRecordValid = false; }
    bool IsActiveAndEnabled() const { return GetEnabled() && IsActive(); }

    Matrix4x4f m_WorldToLocal;
    ShadowSettings m_Shadows;
    ColorRGBA m_Color;
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    float m_SpotCotangent;
    int m_RenderMode;
    int m_Lightmapping;
    int m_Type;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    int m_LightIndex;
    int m_HaloHandle;
    int m_FlareHandle;
    DeviceLightRecord m_DeviceRecord;
    bool m_DeviceRecordValid;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kDebugPropertyMask);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kDebugPropertyMask);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kDebugPropertyMask);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

/*
 * Holds a light's settings and keeps what is derived from them current: the light manager's entry,
 * the halo, the flare and a cached device record. Setters store a value and then refresh the parts
 * that depend on it, while the record is only marked stale and is rebuilt in SetupDeviceLight.
 * Halo and flare calls go through the table gEffects, which can be replaced. Handles tell what
 * exists: -1 for no list entry or no flare, 0 for no halo. The cached matrix and the spot
 * cotangent must be fresh before the manager's entry is updated, because a spot's cone is built
 * from both.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const int kCubemapClassID = 89;
const float kMaxIntensity = 8.0f;
// The same mask a new LensFlare starts with; a light has no setting of its own for it.
const UInt32 kFlareIgnoreLayers = 6;

// A light's halo is an entry of the level's halo manager; without one there is no halo.
int AddLevelHalo()
{
    HaloManager* manager = GetHaloManagerPtr();
    return manager != nullptr ? manager->AddHalo() : 0;
}

void UpdateLevelHalo(int handle, const LightHaloParams& params)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->UpdateHalo(handle, params.position, params.color, params.size, params.layerMask);
}

void RemoveLevelHalo(int handle)
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->RemoveHalo(handle);
}

// A light's flare is an entry of the program's flare manager.
int AddProgramFlare()
{
    return FlareManager::Get().AddFlare();
}

void UpdateProgramFlare(int handle, const LightFlareParams& params)
{
    FlareManager::Get().UpdateFlare(handle, params.flare, params.point, params.directional, params.brightness,
                                    params.color, params.layerMask, params.ignoreLayers);
}

void DeleteProgramFlare(int handle)
{
    FlareManager::Get().DeleteFlare(handle);
}

// The initialiser goes by position, so its order must be that of the members of
// LightEffectServices. addHalo and addFlare share one type, as do removeHalo and deleteFlare, so
// the compiler would accept them swapped.
const LightEffectServices kManagerEffects = {
    &AddLevelHalo, &UpdateLevelHalo, &RemoveLevelHalo, &AddProgramFlare, &UpdateProgramFlare, &DeleteProgramFlare,
};
const LightEffectServices* gEffects = &kManagerEffects;

UInt32 LayerBit(UInt32 layer)
{
    // Layer 3 gives 8. From 32 on the mask is empty, as a shift that wide is undefined for a
    // 32-bit value.
    return layer < 32 ? 1u << layer : 0u;
}

// A value from a file that is no number takes its default: a NaN would pass every clamp and
// every reach test.
void RefuseNonFinite(float& value, float fallback, const char* field, int instanceID)
{
    if (std::isfinite(value))
        return;
    value = fallback;
    char message[160];
    std::snprintf(message, sizeof(message), "Light %s is not a finite number; it is set to %g", field, double(fallback));
    TOLVU_LOG(message, kError, instanceID);
}

// Scripts' non-finite values are refused, keeping the old one.
bool AcceptFinite(float value, const char* what)
{
    if (std::isfinite(value))
        return true;
    char message[160];
    std::snprintf(message, sizeof(message), "Light %s must be a finite number; the value was refused", what);
    ErrorString(message);
    return false;
}
}

void SetLightEffectServices(const LightEffectServices* services)
{
    // Only the pointer is kept, so the table must live as long as it is in use. Handles that
    // lights already hold go to the new table from here on, so switch while no light holds a halo
    // or flare.
    gEffects = services != nullptr ? services : &kManagerEffects;
}

float LightAttenuation(float x)
{
    // The fade starts one float above 0.64 (factor 1) and reaches 0 at x = 1.
    const float kFadeStart = 0.64000005f;
    const float kFadeLength = -0.35999995f;
    if (x > 1.0f)
        return 0.0f;
    // At half the range x is 0.25 and the result is 1 / 7.25, about 0.138, with no fade. At x =
    // 0.82 this is 1 / 21.5, about 0.047, and the fade below halves it: 0.18 / -0.36 + 1 = 0.5.
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < kFadeStart)
        return a;
    return a * ((x - kFadeStart) / kFadeLength + 1.0f);
}

float QuadraticAttenuationForRange(float range)
{
    // The default range of 10 gives 0.25, so at the full range the unfaded attenuation is 1 / (1 +
    // 0.25 * 100) = 1 / 26.
    return 25.0f / (range * range);
}

void ShadowSettings::Reset()
{
    // The constructor calls this as well, so these are also the values of a new light.
    // CheckConsistency repeats the strength, bias and softness numbers as its fallbacks, so a
    // change here belongs there too.
    m_Type = 0;
    m_Resolution = -1;
    m_Strength = 1.0f;
    m_Projection = 1;
    m_Bias = 0.05f;
    m_Softness = 4.0f;
    m_SoftnessFade = 1.0f;
}

Light::Light(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_WorldToLocal(Matrix4x4f::identity),
      m_Color(1, 1, 1, 1),
      m_CullingMask(~0u),
      m_Intensity(1.0f),
      m_Range(10.0f),
      m_SpotAngle(30.0f),
      m_CookieSize(10.0f),
      m_SpotCotangent(1.0f),
      m_RenderMode(kLightRenderAuto),
      m_Lightmapping(kLightmappingAuto),
      m_Type(kLightPoint),
      m_DrawHalo(false),
      m_ActuallyLightmapped(false),
      m_LightIndex(-1),
      m_HaloHandle(0),
      m_FlareHandle(-1),
      m_DeviceRecord(),
      m_DeviceRecordValid(false)
{
    // The 1 set above fits a 90 degree cone; this brings the cotangent to the default 30 degrees,
    // about 3.73.
    UpdateSpotCotangent();
}

Light::~Light()
{
    // A light destroyed while registered must not stay in the list.
    if (m_LightIndex != -1)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            settings->GetLightManager().RemoveLight(*this, m_LightIndex);
}

void Light::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Light, kTransformChanged, TransformChanged);
}

void Light::Reset()
{
    Super::Reset();
    m_Shadows.Reset();
    m_Color = ColorRGBA(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_SpotAngle = 30.0f;
    m_Range = 10.0f;
    m_CookieSize = 10.0f;
    m_Lightmapping = kLightmappingAuto;
    m_RenderMode = kLightRenderAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = ~0u;
    UpdateSpotCotangent();
    InvalidateDeviceRecord();
}

void Light::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if ((awakeMode & kDidLoadFromDisk) == 0 && IsActiveAndEnabled())
    {
        // A light loaded from disk leaves the matrix to AddToManager, which caches it before the
        // entry is made.
        CacheLightMatrix();
        UpdateHalo();
        UpdateFlare();
    }
    InvalidateDeviceRecord();
    // Renews the cotangent, which must happen before the entry is updated: the clip matrix of a
    // spot takes its width from it.
    RefreshDerivedState();
    // The entry's cone follows the angle just read.
    UpdateManagerEntry();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    const int id = GetInstanceID();
    // These checks must come before the clamps: std::max(NaN, 0.0f) compares false and hands back
    // the NaN.
    RefuseNonFinite(m_Color.r, 1.0f, "m_Color.r", id);
    RefuseNonFinite(m_Color.g, 1.0f, "m_Color.g", id);
    RefuseNonFinite(m_Color.b, 1.0f, "m_Color.b", id);
    RefuseNonFinite(m_Color.a, 1.0f, "m_Color.a", id);
    RefuseNonFinite(m_Intensity, 1.0f, "m_Intensity", id);
    RefuseNonFinite(m_Range, 10.0f, "m_Range", id);
    RefuseNonFinite(m_SpotAngle, 30.0f, "m_SpotAngle", id);
    RefuseNonFinite(m_CookieSize, 10.0f, "m_CookieSize", id);
    RefuseNonFinite(m_Shadows.m_Strength, 1.0f, "m_Shadows.m_Strength", id);
    RefuseNonFinite(m_Shadows.m_Bias, 0.05f, "m_Shadows.m_Bias", id);
    RefuseNonFinite(m_Shadows.m_Softness, 4.0f, "m_Shadows.m_Softness", id);
    RefuseNonFinite(m_Shadows.m_SoftnessFade, 1.0f, "m_Shadows.m_SoftnessFade", id);
    if (Texture* cookie = GetCookie())
    {
        const bool isCube = Object::IsDerivedFromClassID(cookie->GetClassID(), kCubemapClassID);
        // A point light keeps only a cubemap, and the other types keep only a texture that is not
        // one. A point light with a flat texture gives true != false and loses the cookie, without
        // a message.
        if ((m_Type == kLightPoint) != isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            TOLVU_LOG("Spotlight cookies must be square (width and height must be equal)", kError, GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    // The limits keep the half angle between 0.5 and 89.5 degrees, so the tangent that
    // UpdateSpotCotangent divides by is never 0 and stays below about 115.
    m_SpotAngle = std::min(std::max(m_SpotAngle, 1.0f), 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::min(std::max(m_Shadows.m_Bias, 0.0f), 10.0f);
    m_Shadows.m_Softness = std::min(std::max(m_Shadows.m_Softness, 1.0f), 8.0f);
    m_Shadows.m_SoftnessFade = std::min(std::max(m_Shadows.m_SoftnessFade, 0.1f), 5.0f);
}

void Light::AddToManager()
{
    // The entry's cone is made from the cached matrix.
    CacheLightMatrix();
    // Without render settings the index stays -1, and the later update and removal then leave the
    // list alone.
    if (RenderSettings* settings = GetRenderSettingsPtr())
        m_LightIndex = settings->GetLightManager().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    if (m_LightIndex != -1)
    {
        if (RenderSettings* settings = GetRenderSettingsPtr())
            settings->GetLightManager().RemoveLight(*this, m_LightIndex);
        // Cleared even when the render settings are gone. The manager may give the slot to another
        // light, so the old index must not be used again by an update or by the destructor.
        m_LightIndex = -1;
    }
    if (m_HaloHandle != 0)
    {
        gEffects->removeHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        gEffects->deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::TransformChanged()
{
    // A light that is not registered needs no matrix yet, as AddToManager caches it. For a
    // registered one the matrix comes first, since the entry is computed from it.
    if (m_LightIndex != -1)
    {
        CacheLightMatrix();
        UpdateManagerEntry();
        RefreshDerivedState();
    }
    // The record holds the world position and direction, so a move makes it stale whether or not
    // the light is registered.
    InvalidateDeviceRecord();
}

void Light::CacheLightMatrix()
{
    // Leaving out the scale keeps distances in light space equal to world distances, so the range
    // means the same under a scaled parent. Without a transform the last matrix stays.
    if (Transform* transform = QueryComponent<Transform>())
        m_WorldToLocal = transform->GetWorldToLocalMatrixNoScale();
}

Vector3f Light::GetWorldPosition() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void Light::RefreshDerivedState()
{
    UpdateSpotCotangent();
    UpdateHalo();
    UpdateFlare();
}

void Light::UpdateSpotCotangent()
{
    // m_SpotAngle is the full cone in degrees, and this is half of it in radians. For 60 degrees
    // it is 0.5236 and the cotangent about 1.73; for 90 degrees the cotangent is 1.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.1415927f;
    m_SpotCotangent = 1.0f / std::tan(halfAngle);
}

void Light::UpdateManagerEntry()
{
    if (m_LightIndex != -1)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            settings->GetLightManager().UpdateLight(*this, m_LightIndex);
}

void Light::SetType(int type)
{
    m_Type = type;
    // The entry's reach depends on the type and the range.
    UpdateManagerEntry();
    InvalidateDeviceRecord();
    // The flare depends on the type too: a directional light hands over its direction in place of
    // its position.
    RefreshDerivedState();
}

void Light::SetColor(const ColorRGBA& color)
{
    // One test covers the four channels, because a NaN or an infinity in any of them makes the sum
    // non-finite.
    if (!AcceptFinite(color.r + color.g + color.b + color.a, "colour"))
        return;
    m_Color = color;
    InvalidateDeviceRecord();
    RefreshDerivedState();
}

void Light::SetIntensity(float intensity)
{
    if (!AcceptFinite(intensity, "intensity"))
        return;
    // 12 is stored as 8 and -1 as 0.
    m_Intensity = std::min(std::max(intensity, 0.0f), kMaxIntensity);
    InvalidateDeviceRecord();
    RefreshDerivedState();
}

void Light::SetRange(float range)
{
    if (!AcceptFinite(range, "range"))
        return;
    m_Range = std::max(range, 0.0f);
    UpdateManagerEntry();
    InvalidateDeviceRecord();
    RefreshDerivedState();
}

void Light::SetSpotAngle(float angle)
{
    if (!AcceptFinite(angle, "spot angle"))
        return;
    m_SpotAngle = angle;
    // Clamps the angle just stored, for instance 200 to 179. The entry is updated last because its
    // cone needs the cotangent that RefreshDerivedState computes from the clamped angle.
    CheckConsistency();
    InvalidateDeviceRecord();
    RefreshDerivedState();
    UpdateManagerEntry();
}

void Light::SetShadows(int type)
{
    m_Shadows.m_Type = type;
    UpdateManagerEntry();
}

void Light::SetRenderMode(int mode)
{
    m_RenderMode = mode;
    InvalidateDeviceRecord();
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    UpdateHalo();
}

Texture* Light::GetCookie() const
{
    return m_Cookie;
}

void Light::SetCookie(PPtr<Texture> cookie)
{
    if (cookie == m_Cookie)
        return;
    m_Cookie = cookie;
    // A cookie that does not fit the light's type is dropped at once, so the light may have none
    // after this call.
    CheckConsistency();
    RefreshDerivedState();
}

Flare* Light::GetFlare() const
{
    return m_Flare;
}

void Light::SetFlare(PPtr<Flare> flare)
{
    if (flare == m_Flare)
        return;
    m_Flare = flare;
    // An inactive light picks the flare up later, when AddToManager calls UpdateFlare.
    if (IsActiveAndEnabled())
        UpdateFlare();
}

float Light::GetAttenuationAtDistanceSq(float distanceSq) const
{
    // With range 10 and distance 5 this is 1 / (1 + 0.25 * 25), about 0.138. Past the range it
    // goes on falling slowly and does not become 0.
    return 1.0f / (1.0f + QuadraticAttenuationForRange(m_Range) * distanceSq);
}

void Light::SetupDeviceLight(int index)
{
    // One computation serves each later call until something changes. A setter of a value that
    // ComputeDeviceLight reads must therefore invalidate the record, or the device goes on getting
    // the old light.
    if (!m_DeviceRecordValid)
    {
        ComputeDeviceLight();
        m_DeviceRecordValid = true;
    }
    GetGfxDevice().SetLight(index, m_DeviceRecord.light);
}

void Light::ComputeDeviceLight()
{
    GfxVertexLight& record = m_DeviceRecord.light;
    // Type, colour and range are written before the type check, so an unsupported type still gets
    // them. The caller marks the record valid even then, so the error is reported once per change
    // and not at each setup.
    m_DeviceRecord.type = m_Type;
    const float f = m_Intensity;
    record.color[0] = m_Color.r * f;
    record.color[1] = m_Color.g * f;
    record.color[2] = m_Color.b * f;
    record.color[3] = m_Color.a * f;
    record.range = m_Range;
    if (m_Type != kLightSpot && m_Type != kLightDirectional && m_Type != kLightPoint)
    {
        // The light still takes part, with the position and attenuation it had.
        ErrorStringObject("Unsupported light type", GetGameObjectPtr());
        return;
    }
    Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f forward = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    auto set4 = [](float* out, float x, float y, float z, float w) {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        out[3] = w;
    };
    if (m_Type == kLightDirectional)
    {
        // The fourth component tells the two kinds apart: 0 for a direction, 1 for a position.
        set4(record.position, forward.x, forward.y, forward.z, 0.0f);
        // The record is reused, so each branch must write all of its fields. Otherwise a light
        // that was a spot before would keep its old cone and falloff.
        set4(record.spotDirection, 1, 0, 0, 0);
        record.quadAtten = 0.0f;
        record.spotAngle = -1.0f;
        return;
    }
    set4(record.position, position.x, position.y, position.z, 1.0f);
    record.quadAtten = QuadraticAttenuationForRange(m_Range);
    if (m_Type == kLightSpot)
    {
        set4(record.spotDirection, forward.x, forward.y, forward.z, 0.0f);
        record.spotAngle = m_SpotAngle;
    }
    else
    {
        set4(record.spotDirection, 1, 0, 0, 0);
        record.spotAngle = -1.0f;
    }
}

void Light::UpdateHalo()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // Creates, updates or removes the halo as the current state requires, so callers need not know
    // which is due. When one of the conditions fails, a halo left from before is removed below.
    if (m_DrawHalo && IsActiveAndEnabled() && settings != nullptr)
    {
        const float strength = settings->GetHaloStrength();
        if (m_HaloHandle == 0)
        {
            // When no halo can be had the handle stays 0, and the next update asks again.
            m_HaloHandle = gEffects->addHalo();
            if (m_HaloHandle == 0)
                return;
        }
        // With strength 0.5, intensity 2 and alpha 0.5, f is 0.5: a red of 1 becomes 0.5, and
        // alpha becomes 0.25 because it is also a factor of f. The size at range 10 is 5.
        const float f = strength * m_Intensity * m_Color.a;
        LightHaloParams params;
        params.position = GetWorldPosition();
        params.color = ColorRGBA(m_Color.r * f, m_Color.g * f, m_Color.b * f, m_Color.a * f).ToColorRGBA32();
        params.size = strength * m_Range;
        params.layerMask = LayerBit(GetGameObject().GetLayer());
        gEffects->updateHalo(m_HaloHandle, params);
        return;
    }
    if (m_HaloHandle != 0)
    {
        gEffects->removeHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    Flare* flare = GetFlare();
    RenderSettings* settings = GetRenderSettingsPtr();
    // Works like UpdateHalo: the entry exists only while all three conditions hold, and one that
    // could not be had is asked for again at the next update.
    if (flare != nullptr && IsActiveAndEnabled() && settings != nullptr)
    {
        if (m_FlareHandle == -1)
        {
            m_FlareHandle = gEffects->addFlare();
            if (m_FlareHandle == -1)
                return;
        }
        LightFlareParams params;
        params.flare = flare;
        params.directional = m_Type == kLightDirectional;
        if (params.directional)
        {
            Transform* transform = QueryComponent<Transform>();
            params.point = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        }
        else
            params.point = GetWorldPosition();
        // The level's flare strength is the brightness. The light's intensity goes into the colour
        // instead, alpha included.
        params.brightness = settings->GetFlareStrength();
        params.color = ColorRGBA(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                                 m_Color.a * m_Intensity);
        params.layerMask = LayerBit(GetGameObject().GetLayer());
        params.ignoreLayers = kFlareIgnoreLayers;
        gEffects->updateFlare(m_FlareHandle, params);
        return;
    }
    if (m_FlareHandle != -1)
    {
        gEffects->deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

IMPLEMENT_CLASS_HAS_INIT(Light)
IMPLEMENT_OBJECT_SERIALIZE(Light)

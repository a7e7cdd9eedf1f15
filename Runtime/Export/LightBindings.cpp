// Internal calls of Light: type, colour and intensity, range and spot angle, shadow settings,
// cookie and flare, render mode and culling mask, and the class-wide pixel light count and
// light lists by type and layer.
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoManager.h"

#include <vector>

namespace
{
// Enums cross as plain int: the row declares LightType, but the body sees only the number, so a
// value a script casts to the enum reaches SetType unchanged.
int Light_get_type(StrictObject<Light> self) { return self->GetType(); }
void Light_set_type(StrictObject<Light> self, int value) { self->SetType(value); }
void Light_INTERNAL_get_color(StrictObject<Light> self, ColorRGBA* value) { *value = self->GetColor(); }
void Light_INTERNAL_set_color(StrictObject<Light> self, ColorRGBA* value) { self->SetColor(*value); }
float Light_get_intensity(StrictObject<Light> self) { return self->GetIntensity(); }
void Light_set_intensity(StrictObject<Light> self, float value) { self->SetIntensity(value); }
// The shadow getters each pick one member out of the record GetShadows returns, while every write
// goes through a setter of the light and not into that record.
int Light_get_shadows(StrictObject<Light> self) { return self->GetShadows().m_Type; }
void Light_set_shadows(StrictObject<Light> self, int value) { self->SetShadows(value); }
float Light_get_shadowStrength(StrictObject<Light> self) { return self->GetShadows().m_Strength; }
void Light_set_shadowStrength(StrictObject<Light> self, float value) { self->SetShadowStrength(value); }
// The shadow values are stored as they come; the next consistency check holds them.
float Light_get_shadowBias(StrictObject<Light> self) { return self->GetShadows().m_Bias; }
void Light_set_shadowBias(StrictObject<Light> self, float value) { self->SetShadowBias(value); }
float Light_get_shadowSoftness(StrictObject<Light> self) { return self->GetShadows().m_Softness; }
void Light_set_shadowSoftness(StrictObject<Light> self, float value) { self->SetShadowSoftness(value); }
float Light_get_shadowSoftnessFade(StrictObject<Light> self) { return self->GetShadows().m_SoftnessFade; }
void Light_set_shadowSoftnessFade(StrictObject<Light> self, float value) { self->SetShadowSoftnessFade(value); }
float Light_get_range(StrictObject<Light> self) { return self->GetRange(); }
// Nothing above 0, NaN included, is a range of 0.
void Light_set_range(StrictObject<Light> self, float value) { self->SetRange(value > 0 ? value : 0.0f); }
float Light_get_spotAngle(StrictObject<Light> self) { return self->GetSpotAngle(); }
void Light_set_spotAngle(StrictObject<Light> self, float value) { self->SetSpotAngle(value); }

Texture* Light_get_cookie(StrictObject<Light> self) { return self->GetCookie(); }
// Anything but a live texture clears the cookie.
void Light_set_cookie(StrictObject<Light> self, MonoObject* value)
{
    // Works in two steps: the managed reference becomes a native object or null, then the cast
    // keeps it only if it is a texture. Taking a bare MonoObject leaves that decision to this
    // body.
    self->SetCookie(CastObjectToTexture(ManagedObjectToNativeOrNull<Object>(value)));
}
Flare* Light_get_flare(StrictObject<Light> self) { return self->GetFlare(); }
void Light_set_flare(StrictObject<Light> self, MonoObject* value)
{
    // Resolved in the same two steps as the cookie, with the cast to Flare deciding what is kept.
    self->SetFlare(CastObjectToFlare(ManagedObjectToNativeOrNull<Object>(value)));
}

int Light_get_renderMode(StrictObject<Light> self) { return self->GetRenderMode(); }
void Light_set_renderMode(StrictObject<Light> self, int value) { self->SetRenderMode(value); }
// The native mask is unsigned and C# sees an int, so a mask with bit 31 set reads as negative. All
// 32 layers read as -1, and writing -1 back sets all 32 bits again.
int Light_get_cullingMask(StrictObject<Light> self) { return int(self->GetCullingMask()); }
void Light_set_cullingMask(StrictObject<Light> self, int value) { self->SetCullingMask(UInt32(value)); }

// The current quality level's, as QualitySettings.pixelLightCount reads and writes it.
int Light_get_pixelLightCount()
{
    // Without quality settings the count reads as 0, so a script gets a number and not an error.
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().pixelLightCount : 0;
}
void Light_set_pixelLightCount(int value)
{
    // The same missing settings make a write do nothing, which matches the 0 the getter then
    // returns.
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetPixelLightCount(value);
}

// In the order of the level's light list; a layer outside 0..31 owns no bit and finds none.
MonoArray* Light_GetLights(int type, int layer)
{
    // Stays empty when there are no render settings; the conversion below still runs, so both
    // cases leave by the same path.
    std::vector<Light*> lights;
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->GetLightManager().GetLights(type, layer, lights);
    // The array is created with the managed class of Light as its element type, which has to agree
    // with the Light[] the row declares.
    return ObjectVectorToManagedArray(lights, GetMonoManager().ClassIDToManagedClass(ClassID(Light)));
}

// Type is passed as a quoted string and joins the neighbouring literals, so LIGHT_PROPERTY(range,
// "float") declares "public extern float range" for both rows. The macro has no static form, which
// is why pixelLightCount is written out in the table, and colour needs the out and ref methods
// instead.
#define LIGHT_PROPERTY(name, Type)                                                                \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, Light_get_##name),         \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, Light_set_##name)

const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Light", "public partial class Light"),
    LIGHT_PROPERTY(type, "LightType"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_color", "private extern void INTERNAL_get_color(out Color value)",
                        Light_INTERNAL_get_color),
    TOLVU_INTERNAL_CALL("INTERNAL_set_color", "private extern void INTERNAL_set_color(ref Color value)",
                        Light_INTERNAL_set_color),
    LIGHT_PROPERTY(intensity, "float"),
    LIGHT_PROPERTY(shadows, "LightShadows"),
    LIGHT_PROPERTY(shadowStrength, "float"),
    LIGHT_PROPERTY(shadowBias, "float"),
    LIGHT_PROPERTY(shadowSoftness, "float"),
    LIGHT_PROPERTY(shadowSoftnessFade, "float"),
    LIGHT_PROPERTY(range, "float"),
    LIGHT_PROPERTY(spotAngle, "float"),
    TOLVU_INTERNAL_CALL("get_cookie", "public extern Texture cookie", Light_get_cookie),
    TOLVU_INTERNAL_CALL("set_cookie", "public extern Texture cookie", Light_set_cookie),
    TOLVU_INTERNAL_CALL("get_flare", "public extern Flare flare", Light_get_flare),
    TOLVU_INTERNAL_CALL("set_flare", "public extern Flare flare", Light_set_flare),
    LIGHT_PROPERTY(renderMode, "LightRenderMode"),
    LIGHT_PROPERTY(cullingMask, "int"),
    TOLVU_INTERNAL_CALL("get_pixelLightCount", "public static extern int pixelLightCount", Light_get_pixelLightCount),
    TOLVU_INTERNAL_CALL("set_pixelLightCount", "public static extern int pixelLightCount", Light_set_pixelLightCount),
    TOLVU_INTERNAL_CALL("GetLights", "public static extern Light[] GetLights(LightType type, int layer)",
                        Light_GetLights),
};

#undef LIGHT_PROPERTY
} // namespace

// Defines GetLightBindings() outside the unnamed namespace, so the build's list can link to it
// while the bodies and kEntries stay private to this file.
TOLVU_BINDING_TABLE(Light, kEntries)

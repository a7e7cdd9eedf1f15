// Internal calls of RenderSettings, QualitySettings and LightmapSettings: the loaded level's
// fog, ambient light, halo and flare strengths and skybox; the current quality level and some
// of its values, the texture-wide settings and the queued-frame limit; and the level's
// lightmaps. Values are stored as they come unless a line says otherwise.
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"

#include <vector>

namespace
{
// --- RenderSettings ----------------------------------------------------------------------------
RenderSettings* Render() { return GetRenderSettingsPtr(); }
// Without its manager (no loaded level, or a process without quality settings) a getter gives
// the fallback and a setter does nothing.
template <class Manager, class R, class F>
R On(Manager* manager, R fallback, F f)
{
    // R is deduced from the fallback alone, and whatever f returns is converted to it. A fallback
    // of 0 therefore makes the getter's result an int and 0.0f makes it a float, so a float
    // property given a plain 0 would lose its fraction.
    return manager != nullptr ? f(*manager) : fallback;
}
// Picked by argument count: a call without a fallback lands here, and any result of f is dropped.
template <class Manager, class F>
void On(Manager* manager, F f)
{
    // f runs before On returns and is not kept. The setters below rely on this when they capture a
    // pointer argument.
    if (manager != nullptr)
        f(*manager);
}

bool RenderSettings_get_fog() { return On(Render(), false, [](RenderSettings& r) { return r.GetFog(); }); }
void RenderSettings_set_fog(bool value) { On(Render(), [=](RenderSettings& r) { r.SetFog(value); }); }
int RenderSettings_get_fogMode()
{
    // The int fallback turns the mode into a plain integer, which the managed property declares as
    // FogMode.
    return On(Render(), 0, [](RenderSettings& r) { return r.GetFogMode(); });
}
void RenderSettings_set_fogMode(int value)
{
    // A script can cast any int to FogMode, and that int reaches SetFogMode without a range check
    // here.
    On(Render(), [=](RenderSettings& r) { r.SetFogMode(value); });
}
// Colours are passed by pointer, not by return value. The managed side declares an out parameter,
// so the target has to be written on both paths: without a manager it becomes black with alpha 0.
void RenderSettings_INTERNAL_get_fogColor(ColorRGBA* value)
{
    *value = On(Render(), ColorRGBA(0, 0, 0, 0), [](RenderSettings& r) { return r.GetFogColor(); });
}
void RenderSettings_INTERNAL_set_fogColor(ColorRGBA* value)
{
    // The capture copies the pointer, not the colour. It is read while the caller's variable still
    // exists, because On calls the lambda at once; a lambda stored for later would have to copy
    // the colour first.
    On(Render(), [=](RenderSettings& r) { r.SetFogColor(*value); });
}
float RenderSettings_get_fogDensity()
{
    return On(Render(), 0.0f, [](RenderSettings& r) { return r.GetFogDensity(); });
}
void RenderSettings_set_fogDensity(float value)
{
    On(Render(), [=](RenderSettings& r) { r.SetFogDensity(value); });
}
float RenderSettings_get_fogStartDistance()
{
    return On(Render(), 0.0f, [](RenderSettings& r) { return r.GetLinearFogStart(); });
}
void RenderSettings_set_fogStartDistance(float value)
{
    On(Render(), [=](RenderSettings& r) { r.SetLinearFogStart(value); });
}
float RenderSettings_get_fogEndDistance()
{
    return On(Render(), 0.0f, [](RenderSettings& r) { return r.GetLinearFogEnd(); });
}
void RenderSettings_set_fogEndDistance(float value)
{
    On(Render(), [=](RenderSettings& r) { r.SetLinearFogEnd(value); });
}
void RenderSettings_INTERNAL_get_ambientLight(ColorRGBA* value)
{
    *value = On(Render(), ColorRGBA(0, 0, 0, 0), [](RenderSettings& r) { return r.GetAmbientLight(); });
}
void RenderSettings_INTERNAL_set_ambientLight(ColorRGBA* value)
{
    On(Render(), [=](RenderSettings& r) { r.SetAmbientLight(*value); });
}
float RenderSettings_get_haloStrength()
{
    return On(Render(), 0.0f, [](RenderSettings& r) { return r.GetHaloStrength(); });
}
void RenderSettings_set_haloStrength(float value)
{
    On(Render(), [=](RenderSettings& r) { r.SetHaloStrength(value); });
}
float RenderSettings_get_flareStrength()
{
    return On(Render(), 0.0f, [](RenderSettings& r) { return r.GetFlareStrength(); });
}
void RenderSettings_set_flareStrength(float value)
{
    On(Render(), [=](RenderSettings& r) { r.SetFlareStrength(value); });
}
Tolvu::Material* RenderSettings_get_skybox()
{
    // The template arguments are spelled out because a bare nullptr would make R std::nullptr_t,
    // to which no material pointer converts.
    return On<RenderSettings, Tolvu::Material*>(Render(), nullptr,
                                                [](RenderSettings& r) { return r.GetSkyboxMaterial(); });
}
// A destroyed material or one of another class clears the skybox.
void RenderSettings_set_skybox(MonoObject* value)
{
    // Resolved outside On, so the conversion runs with or without a loaded level, and the lambda
    // captures the finished reference by value.
    const PPtr<Tolvu::Material> material(ManagedObjectToNativeOrNull<Tolvu::Material>(value));
    // An empty reference is passed on rather than skipped; that is how a script removes the
    // skybox.
    On(Render(), [=](RenderSettings& r) { r.SetSkyboxMaterial(material); });
}

// --- QualitySettings ---------------------------------------------------------------------------
QualitySettings* Quality() { return GetQualitySettingsPtr(); }
int QualitySettings_get_currentLevel()
{
    return On(Quality(), 0, [](QualitySettings& q) { return q.GetCurrentLevel(); });
}
void QualitySettings_set_currentLevel(int value)
{
    // The true flag separates choosing a level outright from the two stepping calls below, which
    // pass false.
    On(Quality(), [=](QualitySettings& q) { q.SetCurrentLevel(value, true); });
}
// At either end the level stays, and nothing is written to the preferences.
void QualitySettings_IncreaseLevel()
{
    // Asks for one level more without checking how many there are: from level 2 it requests 3, and
    // from the last one it requests a level past the end. Holding the level there is left to
    // SetCurrentLevel.
    On(Quality(), [](QualitySettings& q) { q.SetCurrentLevel(q.GetCurrentLevel() + 1, false); });
}
void QualitySettings_DecreaseLevel()
{
    // From level 0 this requests -1, so the lower end also depends on SetCurrentLevel refusing the
    // step.
    On(Quality(), [](QualitySettings& q) { q.SetCurrentLevel(q.GetCurrentLevel() - 1, false); });
}
int QualitySettings_get_pixelLightCount()
{
    // Read from the current level's values on each call, so the answer follows a change of level.
    return On(Quality(), 0, [](QualitySettings& q) { return q.GetCurrent().pixelLightCount; });
}
void QualitySettings_set_pixelLightCount(int value)
{
    // Writes go through the manager's own setter and not into the structure the getter reads,
    // which leaves the manager in charge of what a change entails.
    On(Quality(), [=](QualitySettings& q) { q.SetPixelLightCount(value); });
}
int QualitySettings_get_shadowCascades()
{
    // Falls back to 1 where the neighbouring getters use 0: a single cascade is an undivided
    // shadow map, while zero cascades would describe nothing.
    return On(Quality(), 1, [](QualitySettings& q) { return q.GetCurrent().shadowCascades; });
}
void QualitySettings_set_shadowCascades(int value)
{
    On(Quality(), [=](QualitySettings& q) { q.SetShadowCascades(value); });
}
float QualitySettings_get_shadowDistance()
{
    return On(Quality(), 0.0f, [](QualitySettings& q) { return q.GetCurrent().shadowDistance; });
}
void QualitySettings_set_shadowDistance(float value)
{
    On(Quality(), [=](QualitySettings& q) { q.SetShadowDistance(value); });
}
bool QualitySettings_get_softVegetation()
{
    // The comparison turns the stored value into a bool, matching the bool fallback.
    return On(Quality(), false, [](QualitySettings& q) { return q.GetCurrent().softVegetation != 0; });
}
void QualitySettings_set_softVegetation(bool value)
{
    On(Quality(), [=](QualitySettings& q) { q.SetSoftVegetation(value); });
}
// This and the next three functions use statics of Texture, so they work without a quality
// manager. The Texture class exposes the same statics to scripts, and a value set through either
// class is seen through both.
int QualitySettings_get_masterTextureLimit() { return Texture::GetMasterTextureLimit(); }
void QualitySettings_set_masterTextureLimit(int value) { Texture::SetMasterTextureLimit(value); }
int QualitySettings_get_anisotropicFiltering() { return Texture::GetAnisotropicFiltering(); }
void QualitySettings_set_anisotropicFiltering(int value) { Texture::SetAnisotropicFiltering(value); }
int QualitySettings_get_maxQueuedFrames()
{
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device the answer is -1, which cannot be mistaken for a real number of frames as 0
    // could.
    return device != nullptr ? device->GetMaxBufferedFrames() : -1;
}
void QualitySettings_set_maxQueuedFrames(int value)
{
    // The limit lives in the device. With no device the value is dropped, not remembered for one
    // created later.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetMaxBufferedFrames(value);
}

// --- LightmapSettings --------------------------------------------------------------------------
MonoClassField* LightmapField(MonoObject* data, const char* name)
{
    // Looks the field up by name in the object's own class, so the names passed in must match the
    // managed declaration exactly. The object must not be null, since its class is read from it.
    return mono_class_get_field_from_name(mono_object_get_class(data), name);
}

// The managed entry holds the two textures in the engine entry's order.
void LightmapDataToManaged(const LightmapData& from, MonoObject* to)
{
    MonoObject* lightmap = NativeObjectToManaged(static_cast<Texture2D*>(from.m_Lightmap));
    MonoObject* indirect = NativeObjectToManaged(static_cast<Texture2D*>(from.m_IndirectLightmap));
    // For a field of reference type Mono takes the object pointer itself here, not the address of
    // a variable holding it; reading such a field, as LightmapDataFromManaged does, takes the
    // address.
    mono_field_set_value(to, LightmapField(to, "m_Lightmap"), lightmap);
    mono_field_set_value(to, LightmapField(to, "m_IndirectLightmap"), indirect);
}

// The reverse of LightmapDataToManaged, run for each array element. The element is used without a
// null check, so the array conversion has to stop at null elements first.
void LightmapDataFromManaged(MonoObject* from, LightmapData& to)
{
    MonoObject* lightmap = nullptr;
    MonoObject* indirect = nullptr;
    mono_field_get_value(from, LightmapField(from, "m_Lightmap"), &lightmap);
    mono_field_get_value(from, LightmapField(from, "m_IndirectLightmap"), &indirect);
    // A texture that is destroyed or of another class becomes null, but the entry stays in the
    // list, so the entries after it keep their indices.
    to.m_Lightmap = ManagedObjectToNativeOrNull<Texture2D>(lightmap);
    to.m_IndirectLightmap = ManagedObjectToNativeOrNull<Texture2D>(indirect);
}

MonoArray* LightmapSettings_get_lightmaps()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    // Stands in for the level's list when there is no manager, so a script gets an array of length
    // 0 that it can loop over instead of null.
    const LightmapSettings::LightmapArray empty;
    MonoClass* klass = GetMonoManager().GetEngineClass("LightmapData");
    // The entries are copied into managed objects. Changing the returned array does not touch the
    // level until the script assigns it back through the setter.
    return NativeVectorToManagedArray(settings != nullptr ? settings->GetLightmaps() : empty, klass,
                                      &LightmapDataToManaged);
}

// Converted whole before anything changes: a null array or element leaves the list as it was.
void LightmapSettings_set_lightmaps(MonoArray* value)
{
    // This check and the conversion come before the manager is looked up, so a bad array is
    // rejected even when no level is loaded.
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    LightmapSettings::LightmapArray lightmaps;
    if (!ManagedArrayToNativeVector(value, lightmaps, &LightmapDataFromManaged))
        return;
    // Without a manager the converted list is simply discarded.
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightmaps(lightmaps);
}
int LightmapSettings_get_lightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    // The mode crosses as a plain int, with 0 when there is no manager.
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}
void LightmapSettings_set_lightmapsMode(int value)
{
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightmapsMode(value);
}

// One name supplies both the text and the function. STATIC_PROPERTY(RenderSettings, fog, "bool")
// makes the entries get_fog and set_fog, declares "public static extern bool fog", and points at
// RenderSettings_get_fog and RenderSettings_set_fog. A new property therefore needs two functions
// named to this pattern, and Type must be a string literal to join its neighbours.
#define STATIC_PROPERTY(Class, name, Type)                                                              \
    TOLVU_INTERNAL_CALL("get_" #name, "public static extern " Type " " #name, Class##_get_##name),      \
        TOLVU_INTERNAL_CALL("set_" #name, "public static extern " Type " " #name, Class##_set_##name)
// The form for structures, passed by reference: fogColor gives INTERNAL_get_fogColor with "out
// Color value" and INTERNAL_set_fogColor with "ref Color value". Both are private, so the property
// that scripts use has to be written on the managed side.
#define STATIC_STRUCT_PROPERTY(Class, name, Type)                                                           \
    TOLVU_INTERNAL_CALL("INTERNAL_get_" #name,                                                              \
                        "private static extern void INTERNAL_get_" #name "(out " Type " value)",            \
                        Class##_INTERNAL_get_##name),                                                       \
        TOLVU_INTERNAL_CALL("INTERNAL_set_" #name,                                                          \
                            "private static extern void INTERNAL_set_" #name "(ref " Type " value)",        \
                            Class##_INTERNAL_set_##name)

// Entries carry no class name and belong to the nearest TOLVU_BINDING_TYPE above them, so moving a
// line past a heading would bind it to another class.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.RenderSettings", "public sealed partial class RenderSettings"),
    STATIC_PROPERTY(RenderSettings, fog, "bool"),
    STATIC_PROPERTY(RenderSettings, fogMode, "FogMode"),
    STATIC_STRUCT_PROPERTY(RenderSettings, fogColor, "Color"),
    STATIC_PROPERTY(RenderSettings, fogDensity, "float"),
    STATIC_PROPERTY(RenderSettings, fogStartDistance, "float"),
    STATIC_PROPERTY(RenderSettings, fogEndDistance, "float"),
    STATIC_STRUCT_PROPERTY(RenderSettings, ambientLight, "Color"),
    STATIC_PROPERTY(RenderSettings, haloStrength, "float"),
    STATIC_PROPERTY(RenderSettings, flareStrength, "float"),
    STATIC_PROPERTY(RenderSettings, skybox, "Material"),

    TOLVU_BINDING_TYPE("TolvuEngine.QualitySettings", "public sealed partial class QualitySettings"),
    STATIC_PROPERTY(QualitySettings, currentLevel, "QualityLevel"),
    TOLVU_INTERNAL_CALL("IncreaseLevel", "public static extern void IncreaseLevel()", QualitySettings_IncreaseLevel),
    TOLVU_INTERNAL_CALL("DecreaseLevel", "public static extern void DecreaseLevel()", QualitySettings_DecreaseLevel),
    STATIC_PROPERTY(QualitySettings, pixelLightCount, "int"),
    STATIC_PROPERTY(QualitySettings, shadowCascades, "int"),
    STATIC_PROPERTY(QualitySettings, shadowDistance, "float"),
    STATIC_PROPERTY(QualitySettings, softVegetation, "bool"),
    STATIC_PROPERTY(QualitySettings, masterTextureLimit, "int"),
    STATIC_PROPERTY(QualitySettings, anisotropicFiltering, "AnisotropicFiltering"),
    STATIC_PROPERTY(QualitySettings, maxQueuedFrames, "int"),

    TOLVU_BINDING_TYPE("TolvuEngine.LightmapSettings", "public sealed partial class LightmapSettings"),
    STATIC_PROPERTY(LightmapSettings, lightmaps, "LightmapData[]"),
    STATIC_PROPERTY(LightmapSettings, lightmapsMode, "LightmapsMode"),
};

#undef STATIC_PROPERTY
#undef STATIC_STRUCT_PROPERTY
} // namespace

// The array has internal linkage, which lets other binding files reuse the name kEntries. Here,
// outside the unnamed namespace, it is tied to the name Settings.
TOLVU_BINDING_TABLE(Settings, kEntries)

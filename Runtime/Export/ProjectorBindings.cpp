// Internal calls of Projector, Skybox, LensFlare and OcclusionArea: one stored field each,
// nothing refreshed, except the lens flare, whose changes re-register it at once while it is
// registered.
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"

namespace
{
using Tolvu::Material;

// Makes the getter and setter of one float property. The pasted names have to match those that
// PROPERTY pastes further down: nearClipPlane gives Projector_get_nearClipPlane and
// Projector_set_nearClipPlane, which the table then refers to.
#define PROJECTOR_FLOAT(name, Getter, Setter)                                                                \
    float Projector_get_##name(StrictObject<Projector> self) { return self->Getter(); }                       \
    void Projector_set_##name(StrictObject<Projector> self, float value) { self->Setter(value); }
PROJECTOR_FLOAT(nearClipPlane, GetNearClipPlane, SetNearClipPlane)
PROJECTOR_FLOAT(farClipPlane, GetFarClipPlane, SetFarClipPlane)
PROJECTOR_FLOAT(fieldOfView, GetFieldOfView, SetFieldOfView)
PROJECTOR_FLOAT(aspectRatio, GetAspectRatio, SetAspectRatio)
PROJECTOR_FLOAT(orthographicSize, GetOrthographicSize, SetOrthographicSize)
#undef PROJECTOR_FLOAT
bool Projector_get_orthographic(StrictObject<Projector> self) { return self->GetOrthographic(); }
void Projector_set_orthographic(StrictObject<Projector> self, bool value) { self->SetOrthographic(value); }
int Projector_get_ignoreLayers(StrictObject<Projector> self) { return int(self->GetIgnoreLayers()); }
// The managed side has a signed int and the engine an unsigned value. The cast keeps the bit
// pattern, so -1 from a script is passed on as 0xFFFFFFFF.
void Projector_set_ignoreLayers(StrictObject<Projector> self, int value) { self->SetIgnoreLayers(UInt32(value)); }
Material* Projector_get_material(StrictObject<Projector> self) { return self->GetMaterial(); }
// A gone material reads back as none.
void Projector_set_material(StrictObject<Projector> self, MonoObject* value)
{
    self->SetMaterial(ManagedObjectToNativeOrNull<Material>(value));
}

Material* Skybox_get_material(StrictObject<Skybox> self) { return self->GetMaterial(); }
// A null or destroyed material empties the slot, as it does for the projector.
void Skybox_set_material(StrictObject<Skybox> self, MonoObject* value)
{
    self->SetMaterial(PPtr<Material>(ManagedObjectToNativeOrNull<Material>(value)));
}

Flare* LensFlare_get_flare(StrictObject<LensFlare> self) { return self->GetFlare(); }
// Anything but a live flare clears it.
void LensFlare_set_flare(StrictObject<LensFlare> self, MonoObject* value)
{
    // The wrapper is resolved as a plain Object and the class test is left to CastObjectToFlare,
    // so an object of another class ends up as null instead of being treated as a flare.
    self->SetFlare(CastObjectToFlare(ManagedObjectToNativeOrNull<Object>(value)));
}
float LensFlare_get_brightness(StrictObject<LensFlare> self) { return self->GetBrightness(); }
void LensFlare_set_brightness(StrictObject<LensFlare> self, float value) { self->SetBrightness(value); }
// Structs cross by pointer: the getter fills the caller's out value and the setter reads the
// caller's ref value. Both finish with the pointer before they return, so it need not outlive the
// call.
void LensFlare_INTERNAL_get_color(StrictObject<LensFlare> self, ColorRGBA* value) { *value = self->GetColor(); }
void LensFlare_INTERNAL_set_color(StrictObject<LensFlare> self, ColorRGBA* value) { self->SetColor(*value); }

// Centre and size follow the same pointer convention as the flare's colour.
void OcclusionArea_INTERNAL_get_center(StrictObject<OcclusionArea> self, Vector3f* value) { *value = self->GetCenter(); }
void OcclusionArea_INTERNAL_set_center(StrictObject<OcclusionArea> self, Vector3f* value) { self->SetCenter(*value); }
void OcclusionArea_INTERNAL_get_size(StrictObject<OcclusionArea> self, Vector3f* value) { *value = self->GetSize(); }
void OcclusionArea_INTERNAL_set_size(StrictObject<OcclusionArea> self, Vector3f* value) { self->SetSize(*value); }

// Expands to two table entries, a getter and a setter, that carry the same property declaration.
// Both functions must exist under the pasted names or the table does not compile, so a property
// with one accessor has to be written out instead.
#define PROPERTY(Class, name, Type)                                                          \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, Class##_get_##name), \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, Class##_set_##name)
// The variant for struct values. It declares private methods with an out or ref parameter in place
// of a property, so the public property that scripts use has to be written in managed code on top
// of them.
#define STRUCT_PROPERTY(Class, name, Type)                                                                           \
    TOLVU_INTERNAL_CALL("INTERNAL_get_" #name, "private extern void INTERNAL_get_" #name "(out " Type " value)",    \
                        Class##_INTERNAL_get_##name),                                                                \
        TOLVU_INTERNAL_CALL("INTERNAL_set_" #name, "private extern void INTERNAL_set_" #name "(ref " Type " value)", \
                            Class##_INTERNAL_set_##name)

// The order carries meaning: a type entry opens a class and the calls after it belong to that
// class until the next type entry. Projector and Skybox both have a "get_material" entry that
// names no class, and their position alone tells them apart.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Projector", "public sealed partial class Projector"),
    PROPERTY(Projector, nearClipPlane, "float"),
    PROPERTY(Projector, farClipPlane, "float"),
    PROPERTY(Projector, fieldOfView, "float"),
    PROPERTY(Projector, aspectRatio, "float"),
    PROPERTY(Projector, orthographic, "bool"),
    PROPERTY(Projector, orthographicSize, "float"),
    PROPERTY(Projector, ignoreLayers, "int"),
    PROPERTY(Projector, material, "Material"),

    TOLVU_BINDING_TYPE("TolvuEngine.Skybox", "public sealed partial class Skybox"),
    PROPERTY(Skybox, material, "Material"),

    TOLVU_BINDING_TYPE("TolvuEngine.LensFlare", "public sealed partial class LensFlare"),
    PROPERTY(LensFlare, flare, "Flare"),
    PROPERTY(LensFlare, brightness, "float"),
    STRUCT_PROPERTY(LensFlare, color, "Color"),

    TOLVU_BINDING_TYPE("TolvuEngine.OcclusionArea", "public sealed partial class OcclusionArea"),
    STRUCT_PROPERTY(OcclusionArea, center, "Vector3"),
    STRUCT_PROPERTY(OcclusionArea, size, "Vector3"),
};

#undef STRUCT_PROPERTY
#undef PROPERTY
} // namespace

// Stands after the unnamed namespace has closed, so what the macro defines is not confined to this
// source. kEntries itself stays private, which lets other binding sources use the same name for
// their tables.
TOLVU_BINDING_TABLE(Projector, kEntries)

// Internal calls of Renderer: the enabled and shadow flags, the material list (own copies
// and shared references), lightmap settings, visibility and the placement matrices. Material
// arguments that are null, destroyed or of another class leave an empty slot.
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopServices.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptPassState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
using Tolvu::Material;

bool Renderer_get_enabled(StrictObject<Renderer> self) { return self->GetEnabled(); }
void Renderer_set_enabled(StrictObject<Renderer> self, bool value) { self->SetEnabled(value); }
bool Renderer_get_castShadows(StrictObject<Renderer> self) { return self->GetCastShadows(); }
void Renderer_set_castShadows(StrictObject<Renderer> self, bool value) { self->SetCastShadows(value); }
bool Renderer_get_receiveShadows(StrictObject<Renderer> self) { return self->GetReceiveShadows(); }
void Renderer_set_receiveShadows(StrictObject<Renderer> self, bool value) { self->SetReceiveShadows(value); }

// The renderer's own copy of its first material: made on the first read, the same later.
Material* Renderer_get_material(StrictObject<Renderer> self) { return self->GetInstantiatedMaterial(0, false); }

// Gives the material the slot refers to without making a copy, so a change a script makes to it
// shows on the other users of that material too.
Material* Renderer_get_sharedMaterial(StrictObject<Renderer> self)
{
    // An empty list has no slot 0 to read, so the count is tested first.
    if (self->GetMaterialCount() == 0)
        return nullptr;
    return self->GetMaterialPPtr(0);
}

// Both single-material setters share the slot: no copy is made, the other slots stay.
void Renderer_set_material(StrictObject<Renderer> self, MonoObject* value)
{
    // Makes sure slot 0 exists without dropping the others: a count of 0 becomes 1, a count of 3
    // stays 3.
    self->SetMaterialCount(std::max(1, self->GetMaterialCount()));
    // The slot is set from the wrapper's instance ID, without resolving the native material here
    // as the array setter below does.
    self->SetMaterial(0, PPtr<Material>::FromInstanceID(ManagedWrapperInstanceID(value)));
}

// The element class of the arrays handed to scripts. It is given explicitly because a renderer
// without materials has no element to take the class from, and the script still expects a
// Material[].
MonoClass* MaterialClass() { return GetMonoManager().ClassIDToManagedClass(ClassID(Material)); }

// Reading this gives the renderer its own copy of the material in each slot, not just the first.
// The array is built anew on each call, so changing its elements does not alter the renderer until
// the script assigns the array back.
MonoArray* Renderer_get_materials(StrictObject<Renderer> self)
{
    const int count = self->GetMaterialCount();
    std::vector<Material*> copies;
    copies.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        copies.push_back(self->GetInstantiatedMaterial(i, false));
    return ObjectVectorToManagedArray(copies, MaterialClass());
}

MonoArray* Renderer_get_sharedMaterials(StrictObject<Renderer> self)
{
    // The references go over as the list holds them, so reading this property creates no material
    // copies.
    return ReferenceVectorToManagedArray(self->GetMaterialArray(), MaterialClass());
}

// Serves both the materials and the sharedMaterials setter, and makes no copies for either.
void Renderer_set_materials(StrictObject<Renderer> self, MonoArray* value)
{
    if (value == nullptr)
    {
        // The renderer keeps its present list, as nothing has been changed yet.
        RaiseNullReferenceExceptionFormat("material array is null");
        return;
    }
    const int count = GetManagedArrayLength(value);
    // The elements are resolved before the list changes: a wrapper may name a gone material.
    std::vector<Material*> materials(size_t(count), nullptr);
    // An element that does not resolve to a material becomes null but keeps its position:
    // material, null, material gives three slots with the middle one empty, so the later subsets
    // stay paired with their materials.
    for (int i = 0; i < count; ++i)
        materials[size_t(i)] = ManagedObjectToNativeOrNull<Material>(mono_array_get(value, MonoObject*, i));
    // The count is set before the slots are filled so that the indices below exist. It also
    // shortens the list: assigning two materials to a renderer with four leaves two, and an empty
    // array leaves none.
    self->SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
        self->SetMaterial(i, PPtr<Material>(materials[size_t(i)]));
}

int Renderer_get_lightmapIndex(StrictObject<Renderer> self) { return self->GetLightmapIndex(); }
void Renderer_set_lightmapIndex(StrictObject<Renderer> self, int value) { self->SetLightmapIndex(value); }
void Renderer_INTERNAL_get_lightmapTilingOffset(StrictObject<Renderer> self, Vector4f* value)
{
    *value = self->GetLightmapTilingOffset();
}
void Renderer_INTERNAL_set_lightmapTilingOffset(StrictObject<Renderer> self, Vector4f* value)
{
    // The value is read through the script's ref pointer during the call.
    self->SetLightmapTilingOffset(*value);
}

bool Renderer_get_isVisible(StrictObject<Renderer> self) { return self->IsVisible(); }

// Both matrices are copied into the caller's struct and have no setter here; a script moves the
// renderer through its transform.
void Renderer_INTERNAL_get_localToWorldMatrix(StrictObject<Renderer> self, Matrix4x4f* value)
{
    *value = self->GetLocalToWorldMatrix();
}
void Renderer_INTERNAL_get_worldToLocalMatrix(StrictObject<Renderer> self, Matrix4x4f* value)
{
    *value = self->GetWorldToLocalMatrix();
}

Transform* Renderer_get_staticBatchRootTransform(StrictObject<Renderer> self) { return self->GetStaticBatchRoot(); }
// The wrapper's instance ID as it stands: the transform is not checked, as the root may come later.
void Renderer_set_staticBatchRootTransform(StrictObject<Renderer> self, MonoObject* value)
{
    // Null is turned into ID 0 before the wrapper is asked for its ID, which clears the reference.
    self->SetStaticBatchRootReference(PPtr<Transform>::FromInstanceID(value != nullptr ? ManagedWrapperInstanceID(value) : 0));
}
// A mesh ID of 0 means the renderer is in no static batch. This flag and staticBatchIndex come
// from the same value, so they cannot disagree.
bool Renderer_get_isPartOfStaticBatch(StrictObject<Renderer> self) { return self->GetStaticBatchMeshID() != 0; }
int Renderer_get_staticBatchIndex(StrictObject<Renderer> self) { return self->GetStaticBatchMeshID(); }

// Slots past the material list are made first, as the list holds one subset per material.
void Renderer_SetSubsetIndex(StrictObject<Renderer> self, int index, int subSetIndexForMaterial)
{
    // The list grows here but does not shrink: with two materials, index 4 raises the count to 5,
    // while index 1 leaves it at 2.
    if (index >= self->GetMaterialCount())
        self->SetMaterialCount(index + 1);
    self->SetSubsetIndex(index, subSetIndexForMaterial);
}

// Draws the renderer at once with the pass the last successful SetPass set up; the device's
// view and world matrices are as before afterwards.
void Renderer_Render(StrictObject<Renderer> self, int subset)
{
    const ScriptPassState& state = GetScriptPassState();
    // The pass state holds the shader's instance ID and not a pointer, so a shader destroyed since
    // SetPass resolves to null and is caught by the test below.
    Shader* shader = PPtr<Shader>::FromInstanceID(state.shaderInstanceID);
    if (shader == nullptr || state.channels == nullptr)
    {
        // A script that calls too early gets a logged error and no exception; nothing is drawn and
        // the device's matrices are untouched.
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Both matrices are copied by value, since a reference into the device could change with the
    // calls below.
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The placement has to be on the device before the draw, as the Render call below is given
    // just the subset and the vertex channels.
    ApplyTransformMatrix(self->GetPlacementTransform());
    self->Render(subset, *state.channels);
    // Without this, later immediate drawing by the same script would inherit this renderer's
    // placement.
    device.SetViewMatrix(view.m_Data);
    device.SetWorldMatrix(world.m_Data);
}

// For properties that have a getter and a setter of the same name. The material properties share
// setters and some others can just be read, so those are written out in the table.
#define RENDERER_PROPERTY(name, Type)                                                               \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, Renderer_get_##name),       \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, Renderer_set_##name)

// The material and sharedMaterial setters name the same function, and so do the two array setters.
// The difference between own and shared materials lies in the getters alone: assigning shares the
// material, and reading material or materials makes the copies.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Renderer", "public partial class Renderer"),
    RENDERER_PROPERTY(enabled, "bool"),
    RENDERER_PROPERTY(castShadows, "bool"),
    RENDERER_PROPERTY(receiveShadows, "bool"),
    TOLVU_INTERNAL_CALL("get_material", "public extern Material material", Renderer_get_material),
    TOLVU_INTERNAL_CALL("set_material", "public extern Material material", Renderer_set_material),
    TOLVU_INTERNAL_CALL("get_sharedMaterial", "public extern Material sharedMaterial", Renderer_get_sharedMaterial),
    TOLVU_INTERNAL_CALL("set_sharedMaterial", "public extern Material sharedMaterial", Renderer_set_material),
    TOLVU_INTERNAL_CALL("get_materials", "public extern Material[] materials", Renderer_get_materials),
    TOLVU_INTERNAL_CALL("set_materials", "public extern Material[] materials", Renderer_set_materials),
    TOLVU_INTERNAL_CALL("get_sharedMaterials", "public extern Material[] sharedMaterials", Renderer_get_sharedMaterials),
    TOLVU_INTERNAL_CALL("set_sharedMaterials", "public extern Material[] sharedMaterials", Renderer_set_materials),
    RENDERER_PROPERTY(lightmapIndex, "int"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_lightmapTilingOffset",
                        "private extern void INTERNAL_get_lightmapTilingOffset(out Vector4 value)",
                        Renderer_INTERNAL_get_lightmapTilingOffset),
    TOLVU_INTERNAL_CALL("INTERNAL_set_lightmapTilingOffset",
                        "private extern void INTERNAL_set_lightmapTilingOffset(ref Vector4 value)",
                        Renderer_INTERNAL_set_lightmapTilingOffset),
    TOLVU_INTERNAL_CALL("get_isVisible", "public extern bool isVisible", Renderer_get_isVisible),
    TOLVU_INTERNAL_CALL("INTERNAL_get_localToWorldMatrix",
                        "private extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value)",
                        Renderer_INTERNAL_get_localToWorldMatrix),
    TOLVU_INTERNAL_CALL("INTERNAL_get_worldToLocalMatrix",
                        "private extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value)",
                        Renderer_INTERNAL_get_worldToLocalMatrix),
    TOLVU_INTERNAL_CALL("get_staticBatchRootTransform", "public extern Transform staticBatchRootTransform",
                        Renderer_get_staticBatchRootTransform),
    TOLVU_INTERNAL_CALL("set_staticBatchRootTransform", "public extern Transform staticBatchRootTransform",
                        Renderer_set_staticBatchRootTransform),
    TOLVU_INTERNAL_CALL("get_staticBatchIndex", "public extern int staticBatchIndex", Renderer_get_staticBatchIndex),
    TOLVU_INTERNAL_CALL("SetSubsetIndex", "public extern void SetSubsetIndex(int index, int subSetIndexForMaterial)",
                        Renderer_SetSubsetIndex),
    TOLVU_INTERNAL_CALL("get_isPartOfStaticBatch", "public extern bool isPartOfStaticBatch",
                        Renderer_get_isPartOfStaticBatch),
    TOLVU_INTERNAL_CALL("Render", "public extern void Render(int material)", Renderer_Render),
};

#undef RENDERER_PROPERTY
} // namespace

// Stands outside the unnamed namespace, so the macro's definitions are not local to this source
// even though the table is.
TOLVU_BINDING_TABLE(Renderer, kEntries)

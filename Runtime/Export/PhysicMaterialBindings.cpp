// Internal calls of PhysicMaterial: scripts make materials and change their settings, which
// reach the kit material at once.
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <string>

namespace
{
// The managed object exists first (its constructor runs this); the engine material is made
// with its kit material and linked to it.
void PhysicMaterial_Internal_CreateDynamicsMaterial(MonoObject* self, MonoString* name)
{
    // The factory returns the general Object type. The downcast holds because the class asked for
    // is PhysicMaterial itself.
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::CreateByClassID(ClassID(PhysicMaterial)));
    // Without an engine material the function stops before linking, so the managed object stays
    // without a native partner.
    if (material == nullptr)
        return;
    // The two reset steps run before Awake, so that Awake works on initialised settings and not on
    // whatever the new object held.
    material->Reset();
    material->ResetFromGameObject();
    material->Awake(kDefaultAwakeFromLoad);
    // A null name becomes an empty string. The local copy also keeps the characters alive while
    // SetName reads them through c_str.
    const std::string text = name != nullptr ? ManagedStringToStdString(name) : std::string();
    material->SetName(text.c_str());
    // Linking comes last, so the managed object is not tied to the material until it has been
    // reset, awakened and named.
    LinkManagedWrapper(self, material);
}

// The getters in this file read the material's fields directly, while the setters go through its
// Set methods. Assigning a field here instead would change what scripts read back without passing
// the change on to the kit material.
float PhysicMaterial_get_dynamicFriction(StrictObject<PhysicMaterial> self) { return self->dynamicFriction; }
void PhysicMaterial_set_dynamicFriction(StrictObject<PhysicMaterial> self, float value)
{
    self->SetDynamicFriction(value);
}
float PhysicMaterial_get_staticFriction(StrictObject<PhysicMaterial> self) { return self->staticFriction; }
// Static and dynamic friction are set independently; neither setter here compares the two.
void PhysicMaterial_set_staticFriction(StrictObject<PhysicMaterial> self, float value)
{
    self->SetStaticFriction(value);
}
float PhysicMaterial_get_bounciness(StrictObject<PhysicMaterial> self) { return self->bounciness; }
// Passed on as given; no range is applied at this level.
void PhysicMaterial_set_bounciness(StrictObject<PhysicMaterial> self, float value) { self->SetBounciness(value); }
// The vector is returned through a pointer to match the out Vector3 of the managed declaration.
void PhysicMaterial_INTERNAL_get_frictionDirection2(StrictObject<PhysicMaterial> self, Vector3f* value)
{
    *value = self->frictionDirection2;
}
// Reads the script's vector during the call and hands it on; it is not normalised here.
void PhysicMaterial_INTERNAL_set_frictionDirection2(StrictObject<PhysicMaterial> self, Vector3f* value)
{
    self->SetFrictionDirection2(*value);
}
float PhysicMaterial_get_dynamicFriction2(StrictObject<PhysicMaterial> self) { return self->dynamicFriction2; }
// The properties ending in 2 are separate fields with their own setters, so changing
// dynamicFriction leaves dynamicFriction2 as it was.
void PhysicMaterial_set_dynamicFriction2(StrictObject<PhysicMaterial> self, float value)
{
    self->SetDynamicFriction2(value);
}
float PhysicMaterial_get_staticFriction2(StrictObject<PhysicMaterial> self) { return self->staticFriction2; }
void PhysicMaterial_set_staticFriction2(StrictObject<PhysicMaterial> self, float value)
{
    self->SetStaticFriction2(value);
}
int PhysicMaterial_get_frictionCombine(StrictObject<PhysicMaterial> self) { return self->frictionCombine; }
// Both combine modes cross as int, the managed side typing them as PhysicMaterialCombine. A number
// outside the enum is not filtered here.
void PhysicMaterial_set_frictionCombine(StrictObject<PhysicMaterial> self, int value)
{
    self->SetFrictionCombine(value);
}
int PhysicMaterial_get_bounceCombine(StrictObject<PhysicMaterial> self) { return self->bounceCombine; }
void PhysicMaterial_set_bounceCombine(StrictObject<PhysicMaterial> self, int value) { self->SetBounceCombine(value); }

// A property takes two rows, one for get_ and one for set_, which repeat the same declaration
// string. The creation call is declared static with the material as first parameter, so its native
// function receives a MonoObject and not a StrictObject: there is no engine object to unwrap yet.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.PhysicMaterial", "public partial class PhysicMaterial"),
    TOLVU_INTERNAL_CALL("Internal_CreateDynamicsMaterial",
                        "private static extern void Internal_CreateDynamicsMaterial(PhysicMaterial mat, string name)",
                        PhysicMaterial_Internal_CreateDynamicsMaterial),
    TOLVU_INTERNAL_CALL("get_dynamicFriction", "public extern float dynamicFriction",
                        PhysicMaterial_get_dynamicFriction),
    TOLVU_INTERNAL_CALL("set_dynamicFriction", "public extern float dynamicFriction",
                        PhysicMaterial_set_dynamicFriction),
    TOLVU_INTERNAL_CALL("get_staticFriction", "public extern float staticFriction", PhysicMaterial_get_staticFriction),
    TOLVU_INTERNAL_CALL("set_staticFriction", "public extern float staticFriction", PhysicMaterial_set_staticFriction),
    TOLVU_INTERNAL_CALL("get_bounciness", "public extern float bounciness", PhysicMaterial_get_bounciness),
    TOLVU_INTERNAL_CALL("set_bounciness", "public extern float bounciness", PhysicMaterial_set_bounciness),
    TOLVU_INTERNAL_CALL("INTERNAL_get_frictionDirection2",
                        "private extern void INTERNAL_get_frictionDirection2(out Vector3 value)",
                        PhysicMaterial_INTERNAL_get_frictionDirection2),
    TOLVU_INTERNAL_CALL("INTERNAL_set_frictionDirection2",
                        "private extern void INTERNAL_set_frictionDirection2(ref Vector3 value)",
                        PhysicMaterial_INTERNAL_set_frictionDirection2),
    TOLVU_INTERNAL_CALL("get_dynamicFriction2", "public extern float dynamicFriction2",
                        PhysicMaterial_get_dynamicFriction2),
    TOLVU_INTERNAL_CALL("set_dynamicFriction2", "public extern float dynamicFriction2",
                        PhysicMaterial_set_dynamicFriction2),
    TOLVU_INTERNAL_CALL("get_staticFriction2", "public extern float staticFriction2",
                        PhysicMaterial_get_staticFriction2),
    TOLVU_INTERNAL_CALL("set_staticFriction2", "public extern float staticFriction2",
                        PhysicMaterial_set_staticFriction2),
    TOLVU_INTERNAL_CALL("get_frictionCombine", "public extern PhysicMaterialCombine frictionCombine",
                        PhysicMaterial_get_frictionCombine),
    TOLVU_INTERNAL_CALL("set_frictionCombine", "public extern PhysicMaterialCombine frictionCombine",
                        PhysicMaterial_set_frictionCombine),
    TOLVU_INTERNAL_CALL("get_bounceCombine", "public extern PhysicMaterialCombine bounceCombine",
                        PhysicMaterial_get_bounceCombine),
    TOLVU_INTERNAL_CALL("set_bounceCombine", "public extern PhysicMaterialCombine bounceCombine",
                        PhysicMaterial_set_bounceCombine),
};
} // namespace

// The first argument names this table; kEntries itself is visible only within this file.
TOLVU_BINDING_TABLE(PhysicMaterial, kEntries)

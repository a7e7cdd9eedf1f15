// Internal calls of the collider classes. Each resolves the collider and calls its operation;
// sizes and flags go to the collider unchecked.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/PhysicsBindingHelpers.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <cstring>

namespace
{
// --- Collider ------------------------------------------------------------------------------

Rigidbody* Collider_get_attachedRigidbody(StrictObject<Collider> self) { return self->GetAttachedRigidbody(); }
bool Collider_get_isTrigger(StrictObject<Collider> self) { return self->GetIsTrigger(); }
void Collider_set_isTrigger(StrictObject<Collider> self, bool value) { self->SetIsTrigger(value); }

// The collider's own material: made on first use from the shared one (or the defaults), so
// a script editing it never changes a material other colliders share.
PhysicMaterial* Collider_get_material(StrictObject<Collider> self)
{
    // Kept to compare with what GetInstance answers: a different pointer means that a new material
    // was made for this collider.
    PhysicMaterial* shared = self->GetMaterial();
    // The collider goes in beside the material, because whether a material already counts as its
    // own depends on which collider asks.
    PhysicMaterial* instance = PhysicMaterial::GetInstance(shared, self.native);
    // Stored only when a new instance was made. Without the store the script would edit a material
    // the collider does not use; on later reads the two pointers are equal and the setter is left
    // alone.
    if (instance != shared)
        self->SetMaterial(instance);
    return instance;
}

// Takes the material as given and makes no copy, just as the sharedMaterial setter does. Two
// colliders assigned the same material here both hold that one until a script reads material on
// one of them, which goes through GetInstance.
void Collider_set_material(StrictObject<Collider> self, LenientObject<PhysicMaterial> material)
{
    self->SetMaterial(material.native);
}

// The position comes in by reference, the closest point goes back by value, as the managed
// declaration in the table has it.
Vector3f Collider_INTERNAL_CALL_ClosestPointOnBounds(StrictObject<Collider> self, Vector3f* position)
{
    // ClosestPointOnBounds also reports a squared distance through this argument. The managed call
    // has no place for it, so it is dropped.
    float squaredDistance = 0;
    return self->ClosestPointOnBounds(*position, squaredDistance);
}

// The plain read: unlike material it makes no instance and never changes the collider. A script
// that edits the result edits it for every collider holding the same material.
PhysicMaterial* Collider_get_sharedMaterial(StrictObject<Collider> self) { return self->GetMaterial(); }

void Collider_set_sharedMaterial(StrictObject<Collider> self, LenientObject<PhysicMaterial> material)
{
    self->SetMaterial(material.native);
}

// Bounds is a struct and an out parameter on the managed side, so the result is written through
// the pointer instead of being returned. The vector getters below work the same way.
void Collider_INTERNAL_get_bounds(StrictObject<Collider> self, AABB* value) { *value = self->GetBounds(); }

// A ray against this collider alone. The hit names the very managed object the script
// called; on a miss only its collider is cleared.
bool Collider_INTERNAL_CALL_Internal_Raycast(StrictObject<Collider> self, Ray* ray, RaycastHit* hit, float distance)
{
    // Cleared before the copy is taken, so the script's struct and the working copy both start
    // without a collider, and the early return on a miss needs no clean-up.
    hit->collider = nullptr;
    // The ray test fills a copy. Whatever it may write before it settles on a miss stays out of
    // the script's struct, whose other fields keep the values they came with.
    RaycastHit found = *hit;
    if (!self->Raycast(*ray, distance, found))
        return false;
    *hit = found;
    // The script reads this field as a managed reference, so the bytes of the managed pointer
    // replace whatever the ray test left there. A byte copy is used because the field is not
    // declared as a managed object on this side. It must follow the assignment above, which would
    // otherwise overwrite it.
    std::memcpy(&hit->collider, &self.managed, sizeof(self.managed));
    return true;
}

// --- BoxCollider ---------------------------------------------------------------------------

void BoxCollider_INTERNAL_get_center(StrictObject<BoxCollider> self, Vector3f* value) { *value = self->GetCenter(); }
// The managed side passes the vector by reference, so it arrives as a pointer and is dereferenced
// for the collider.
void BoxCollider_INTERNAL_set_center(StrictObject<BoxCollider> self, Vector3f* value) { self->SetCenter(*value); }
void BoxCollider_INTERNAL_get_size(StrictObject<BoxCollider> self, Vector3f* value) { *value = self->GetSize(); }
void BoxCollider_INTERNAL_set_size(StrictObject<BoxCollider> self, Vector3f* value) { self->SetSize(*value); }

// --- SphereCollider ------------------------------------------------------------------------

void SphereCollider_INTERNAL_get_center(StrictObject<SphereCollider> self, Vector3f* value)
{
    *value = self->GetCenter();
}
void SphereCollider_INTERNAL_set_center(StrictObject<SphereCollider> self, Vector3f* value) { self->SetCenter(*value); }
// A float travels by value, so the property accessor itself is the internal call. Only the struct
// properties need the INTERNAL_ pair with a pointer.
float SphereCollider_get_radius(StrictObject<SphereCollider> self) { return self->GetRadius(); }
void SphereCollider_set_radius(StrictObject<SphereCollider> self, float value) { self->SetRadius(value); }

// --- MeshCollider --------------------------------------------------------------------------

Mesh* MeshCollider_get_sharedMesh(StrictObject<MeshCollider> self)
{
    // The collider names its mesh by instance ID, not by pointer, so the ID is resolved again on
    // each read. The cast answers null when the ID leads to no object or to one that is not a
    // Mesh.
    return dynamic_pptr_cast<Mesh>(PPtr<Object>::FromInstanceID(self->GetSharedMeshInstanceID()));
}

// A mesh whose engine object is gone is handed on by its instance ID; it resolves to none.
void MeshCollider_set_sharedMesh(StrictObject<MeshCollider> self, LenientObject<Mesh> mesh)
{
    // The ID is taken from the managed wrapper and not from the native pointer, which is of no use
    // once the engine object is gone. The getter resolves the same ID later, so a script that
    // assigns such a mesh reads null back.
    self->SetSharedMesh(ManagedWrapperInstanceID(mesh.managed));
}

bool MeshCollider_get_convex(StrictObject<MeshCollider> self) { return self->GetConvex(); }
void MeshCollider_set_convex(StrictObject<MeshCollider> self, bool value) { self->SetConvex(value); }
bool MeshCollider_get_smoothSphereCollisions(StrictObject<MeshCollider> self)
{
    return self->GetSmoothSphereCollisions();
}
void MeshCollider_set_smoothSphereCollisions(StrictObject<MeshCollider> self, bool value)
{
    self->SetSmoothSphereCollisions(value);
}

// --- CapsuleCollider -----------------------------------------------------------------------

void CapsuleCollider_INTERNAL_get_center(StrictObject<CapsuleCollider> self, Vector3f* value)
{
    *value = self->GetCenter();
}
void CapsuleCollider_INTERNAL_set_center(StrictObject<CapsuleCollider> self, Vector3f* value)
{
    self->SetCenter(*value);
}
float CapsuleCollider_get_radius(StrictObject<CapsuleCollider> self) { return self->GetRadius(); }
void CapsuleCollider_set_radius(StrictObject<CapsuleCollider> self, float value) { self->SetRadius(value); }
float CapsuleCollider_get_height(StrictObject<CapsuleCollider> self) { return self->GetHeight(); }
void CapsuleCollider_set_height(StrictObject<CapsuleCollider> self, float value) { self->SetHeight(value); }
// A plain int on both sides, with no enum in the managed declaration to limit it. What each number
// means is settled by CapsuleCollider alone.
int CapsuleCollider_get_direction(StrictObject<CapsuleCollider> self) { return self->GetDirection(); }
void CapsuleCollider_set_direction(StrictObject<CapsuleCollider> self, int value) { self->SetDirection(value); }

// --- RaycastCollider -----------------------------------------------------------------------

void RaycastCollider_INTERNAL_get_center(StrictObject<RaycastCollider> self, Vector3f* value)
{
    *value = self->GetCenter();
}
void RaycastCollider_INTERNAL_set_center(StrictObject<RaycastCollider> self, Vector3f* value)
{
    self->SetCenter(*value);
}
float RaycastCollider_get_length(StrictObject<RaycastCollider> self) { return self->GetLength(); }
void RaycastCollider_set_length(StrictObject<RaycastCollider> self, float value) { self->SetLength(value); }

// Each type row names a managed class, and the call rows after it belong to that class until the
// next type row. That is why INTERNAL_get_center can stand here four times, once each for the box,
// sphere, capsule and raycast colliders; a row moved under another type row would name a method of
// the wrong class. A call row gives the managed method name, its C# declaration and the function.
// The function's parameters have to agree with the declaration: the object first for instance
// methods, a pointer for each ref or out. The get and set rows of a property quote the same
// declaration.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Collider", "public partial class Collider"),
    TOLVU_INTERNAL_CALL("get_attachedRigidbody", "public extern Rigidbody attachedRigidbody",
                        Collider_get_attachedRigidbody),
    TOLVU_INTERNAL_CALL("get_isTrigger", "public extern bool isTrigger", Collider_get_isTrigger),
    TOLVU_INTERNAL_CALL("set_isTrigger", "public extern bool isTrigger", Collider_set_isTrigger),
    TOLVU_INTERNAL_CALL("get_material", "public extern PhysicMaterial material", Collider_get_material),
    TOLVU_INTERNAL_CALL("set_material", "public extern PhysicMaterial material", Collider_set_material),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_ClosestPointOnBounds",
                        "private static extern Vector3 INTERNAL_CALL_ClosestPointOnBounds(Collider self, ref Vector3 "
                        "position)",
                        Collider_INTERNAL_CALL_ClosestPointOnBounds),
    TOLVU_INTERNAL_CALL("get_sharedMaterial", "public extern PhysicMaterial sharedMaterial",
                        Collider_get_sharedMaterial),
    TOLVU_INTERNAL_CALL("set_sharedMaterial", "public extern PhysicMaterial sharedMaterial",
                        Collider_set_sharedMaterial),
    TOLVU_INTERNAL_CALL("INTERNAL_get_bounds", "private extern void INTERNAL_get_bounds(out Bounds value)",
                        Collider_INTERNAL_get_bounds),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Internal_Raycast",
                        "private static extern bool INTERNAL_CALL_Internal_Raycast(Collider col, ref Ray ray, out "
                        "RaycastHit hitInfo, float distance)",
                        Collider_INTERNAL_CALL_Internal_Raycast),

    TOLVU_BINDING_TYPE("TolvuEngine.BoxCollider", "public partial class BoxCollider"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_center", "private extern void INTERNAL_get_center(out Vector3 value)",
                        BoxCollider_INTERNAL_get_center),
    TOLVU_INTERNAL_CALL("INTERNAL_set_center", "private extern void INTERNAL_set_center(ref Vector3 value)",
                        BoxCollider_INTERNAL_set_center),
    TOLVU_INTERNAL_CALL("INTERNAL_get_size", "private extern void INTERNAL_get_size(out Vector3 value)",
                        BoxCollider_INTERNAL_get_size),
    TOLVU_INTERNAL_CALL("INTERNAL_set_size", "private extern void INTERNAL_set_size(ref Vector3 value)",
                        BoxCollider_INTERNAL_set_size),

    TOLVU_BINDING_TYPE("TolvuEngine.SphereCollider", "public partial class SphereCollider"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_center", "private extern void INTERNAL_get_center(out Vector3 value)",
                        SphereCollider_INTERNAL_get_center),
    TOLVU_INTERNAL_CALL("INTERNAL_set_center", "private extern void INTERNAL_set_center(ref Vector3 value)",
                        SphereCollider_INTERNAL_set_center),
    TOLVU_INTERNAL_CALL("get_radius", "public extern float radius", SphereCollider_get_radius),
    TOLVU_INTERNAL_CALL("set_radius", "public extern float radius", SphereCollider_set_radius),

    TOLVU_BINDING_TYPE("TolvuEngine.MeshCollider", "public partial class MeshCollider"),
    TOLVU_INTERNAL_CALL("get_sharedMesh", "public extern Mesh sharedMesh", MeshCollider_get_sharedMesh),
    TOLVU_INTERNAL_CALL("set_sharedMesh", "public extern Mesh sharedMesh", MeshCollider_set_sharedMesh),
    TOLVU_INTERNAL_CALL("get_convex", "public extern bool convex", MeshCollider_get_convex),
    TOLVU_INTERNAL_CALL("set_convex", "public extern bool convex", MeshCollider_set_convex),
    TOLVU_INTERNAL_CALL("get_smoothSphereCollisions", "public extern bool smoothSphereCollisions",
                        MeshCollider_get_smoothSphereCollisions),
    TOLVU_INTERNAL_CALL("set_smoothSphereCollisions", "public extern bool smoothSphereCollisions",
                        MeshCollider_set_smoothSphereCollisions),

    TOLVU_BINDING_TYPE("TolvuEngine.CapsuleCollider", "public partial class CapsuleCollider"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_center", "private extern void INTERNAL_get_center(out Vector3 value)",
                        CapsuleCollider_INTERNAL_get_center),
    TOLVU_INTERNAL_CALL("INTERNAL_set_center", "private extern void INTERNAL_set_center(ref Vector3 value)",
                        CapsuleCollider_INTERNAL_set_center),
    TOLVU_INTERNAL_CALL("get_radius", "public extern float radius", CapsuleCollider_get_radius),
    TOLVU_INTERNAL_CALL("set_radius", "public extern float radius", CapsuleCollider_set_radius),
    TOLVU_INTERNAL_CALL("get_height", "public extern float height", CapsuleCollider_get_height),
    TOLVU_INTERNAL_CALL("set_height", "public extern float height", CapsuleCollider_set_height),
    TOLVU_INTERNAL_CALL("get_direction", "public extern int direction", CapsuleCollider_get_direction),
    TOLVU_INTERNAL_CALL("set_direction", "public extern int direction", CapsuleCollider_set_direction),

    TOLVU_BINDING_TYPE("TolvuEngine.RaycastCollider", "public partial class RaycastCollider"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_center", "private extern void INTERNAL_get_center(out Vector3 value)",
                        RaycastCollider_INTERNAL_get_center),
    TOLVU_INTERNAL_CALL("INTERNAL_set_center", "private extern void INTERNAL_set_center(ref Vector3 value)",
                        RaycastCollider_INTERNAL_set_center),
    TOLVU_INTERNAL_CALL("get_length", "public extern float length", RaycastCollider_get_length),
    TOLVU_INTERNAL_CALL("set_length", "public extern float length", RaycastCollider_set_length),
};
} // namespace

// Stands outside the unnamed namespace, while kEntries stays inside it. So each bindings file can
// call its own table kEntries, and the first argument tells the tables apart.
TOLVU_BINDING_TABLE(Collider, kEntries)

// Internal calls of WheelCollider.
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/JointBindings.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

// The friction accessors below copy whole curves through a pointer into the managed caller's
// memory, so the native and managed structs must keep the same fields in the same order and size.
// A field added on one side alone would shift the values after it.
TOLVU_MANAGED_STRUCT(WheelFrictionCurve, "TolvuEngine.WheelFrictionCurve");
// The managed record holds the collider's managed object where the engine's holds the collider.
TOLVU_MANAGED_STRUCT(WheelHit, "TolvuEngine.WheelHit");

namespace
{
// Vector3 travels through a pointer instead of a return value: the managed side declares the
// parameter `out`, and the call fills the caller's variable in place.
void WheelCollider_INTERNAL_get_center(StrictObject<WheelCollider> self, Vector3f* value) { *value = self->GetCenter(); }
// The pointer comes from a `ref` parameter, but it is only read here, so the caller's vector keeps
// its value.
void WheelCollider_INTERNAL_set_center(StrictObject<WheelCollider> self, Vector3f* value) { self->SetCenter(*value); }
float WheelCollider_get_radius(StrictObject<WheelCollider> self) { return self->GetRadius(); }
void WheelCollider_set_radius(StrictObject<WheelCollider> self, float value) { self->SetRadius(value); }
float WheelCollider_get_suspensionDistance(StrictObject<WheelCollider> self) { return self->GetSuspensionDistance(); }
// Scalars pass by value in both directions, so this pair needs no pointer and no INTERNAL_ form.
void WheelCollider_set_suspensionDistance(StrictObject<WheelCollider> self, float value)
{
    self->SetSuspensionDistance(value);
}
// The caller receives a copy of the spring. Changing a field of that copy has no effect on the
// collider until the copy is handed back through the setter below.
void WheelCollider_INTERNAL_get_suspensionSpring(StrictObject<WheelCollider> self, JointSpring* value)
{
    *value = self->GetSuspensionSpring();
}
void WheelCollider_INTERNAL_set_suspensionSpring(StrictObject<WheelCollider> self, JointSpring* value)
{
    self->SetSuspensionSpring(*value);
}
float WheelCollider_get_mass(StrictObject<WheelCollider> self) { return self->GetMass(); }
void WheelCollider_set_mass(StrictObject<WheelCollider> self, float value) { self->SetMass(value); }
void WheelCollider_INTERNAL_get_forwardFriction(StrictObject<WheelCollider> self, WheelFrictionCurve* value)
{
    *value = self->GetForwardFriction();
}
// Replaces the curve as a whole. To change a single field, managed code has to read the curve,
// edit its copy and pass all of it back, or the other fields are overwritten with whatever the
// copy held.
void WheelCollider_INTERNAL_set_forwardFriction(StrictObject<WheelCollider> self, WheelFrictionCurve* value)
{
    self->SetForwardFriction(*value);
}
void WheelCollider_INTERNAL_get_sidewaysFriction(StrictObject<WheelCollider> self, WheelFrictionCurve* value)
{
    *value = self->GetSidewaysFriction();
}
void WheelCollider_INTERNAL_set_sidewaysFriction(StrictObject<WheelCollider> self, WheelFrictionCurve* value)
{
    self->SetSidewaysFriction(*value);
}
float WheelCollider_get_motorTorque(StrictObject<WheelCollider> self) { return self->GetMotorTorque(); }
void WheelCollider_set_motorTorque(StrictObject<WheelCollider> self, float value) { self->SetMotorTorque(value); }
float WheelCollider_get_brakeTorque(StrictObject<WheelCollider> self) { return self->GetBrakeTorque(); }
void WheelCollider_set_brakeTorque(StrictObject<WheelCollider> self, float value) { self->SetBrakeTorque(value); }
float WheelCollider_get_steerAngle(StrictObject<WheelCollider> self) { return self->GetSteerAngle(); }
void WheelCollider_set_steerAngle(StrictObject<WheelCollider> self, float value) { self->SetSteerAngle(value); }
bool WheelCollider_get_isGrounded(StrictObject<WheelCollider> self) { return self->IsGrounded(); }

// Only a hit overwrites the caller's record.
bool WheelCollider_GetGroundHit(StrictObject<WheelCollider> self, WheelHit* managed)
{
    // The engine fills a local record first, because its collider field holds a native pointer,
    // which must not reach managed memory. A miss returns before `managed` is touched.
    WheelHit hit;
    if (!self->GetGroundHit(hit))
        return false;
    // The managed object has to be fetched before the next statement clears the field; the other
    // way round every hit would look up null.
    MonoObject* collider = NativeObjectToManaged(hit.collider);
    // With the field cleared, the struct copy below puts null into the managed reference slot
    // instead of a native address that the collector could take for an object. The real reference
    // is stored last, since a later copy would wipe it out again.
    hit.collider = nullptr;
    *managed = hit;
    // The record is the caller's local or field: its slot gets the reference as the runtime
    // stores one.
    mono_gc_wbarrier_generic_store(reinterpret_cast<void*>(&managed->collider), collider);
    return true;
}

// Speed, like isGrounded, is a result the collider reports: it has a getter and no setter, here
// and in the table.
float WheelCollider_get_rpm(StrictObject<WheelCollider> self) { return self->GetRpm(); }

// Ties each managed name to its declaration and to the function above that serves it; the first
// entry names the class the rest belong to. The two halves of a scalar property repeat one
// declaration, as get_radius and set_radius both carry `public extern float radius`. In the struct
// entries getters are declared `out` and setters `ref`, and both arrive as pointers. A changed
// parameter list must be changed in the function and in its declaration text together.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.WheelCollider", "public partial class WheelCollider"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_center", "private extern void INTERNAL_get_center(out Vector3 value)",
                        WheelCollider_INTERNAL_get_center),
    TOLVU_INTERNAL_CALL("INTERNAL_set_center", "private extern void INTERNAL_set_center(ref Vector3 value)",
                        WheelCollider_INTERNAL_set_center),
    TOLVU_INTERNAL_CALL("get_radius", "public extern float radius", WheelCollider_get_radius),
    TOLVU_INTERNAL_CALL("set_radius", "public extern float radius", WheelCollider_set_radius),
    TOLVU_INTERNAL_CALL("get_suspensionDistance", "public extern float suspensionDistance",
                        WheelCollider_get_suspensionDistance),
    TOLVU_INTERNAL_CALL("set_suspensionDistance", "public extern float suspensionDistance",
                        WheelCollider_set_suspensionDistance),
    TOLVU_INTERNAL_CALL("INTERNAL_get_suspensionSpring",
                        "private extern void INTERNAL_get_suspensionSpring(out JointSpring value)",
                        WheelCollider_INTERNAL_get_suspensionSpring),
    TOLVU_INTERNAL_CALL("INTERNAL_set_suspensionSpring",
                        "private extern void INTERNAL_set_suspensionSpring(ref JointSpring value)",
                        WheelCollider_INTERNAL_set_suspensionSpring),
    TOLVU_INTERNAL_CALL("get_mass", "public extern float mass", WheelCollider_get_mass),
    TOLVU_INTERNAL_CALL("set_mass", "public extern float mass", WheelCollider_set_mass),
    TOLVU_INTERNAL_CALL("INTERNAL_get_forwardFriction",
                        "private extern void INTERNAL_get_forwardFriction(out WheelFrictionCurve value)",
                        WheelCollider_INTERNAL_get_forwardFriction),
    TOLVU_INTERNAL_CALL("INTERNAL_set_forwardFriction",
                        "private extern void INTERNAL_set_forwardFriction(ref WheelFrictionCurve value)",
                        WheelCollider_INTERNAL_set_forwardFriction),
    TOLVU_INTERNAL_CALL("INTERNAL_get_sidewaysFriction",
                        "private extern void INTERNAL_get_sidewaysFriction(out WheelFrictionCurve value)",
                        WheelCollider_INTERNAL_get_sidewaysFriction),
    TOLVU_INTERNAL_CALL("INTERNAL_set_sidewaysFriction",
                        "private extern void INTERNAL_set_sidewaysFriction(ref WheelFrictionCurve value)",
                        WheelCollider_INTERNAL_set_sidewaysFriction),
    TOLVU_INTERNAL_CALL("get_motorTorque", "public extern float motorTorque", WheelCollider_get_motorTorque),
    TOLVU_INTERNAL_CALL("set_motorTorque", "public extern float motorTorque", WheelCollider_set_motorTorque),
    TOLVU_INTERNAL_CALL("get_brakeTorque", "public extern float brakeTorque", WheelCollider_get_brakeTorque),
    TOLVU_INTERNAL_CALL("set_brakeTorque", "public extern float brakeTorque", WheelCollider_set_brakeTorque),
    TOLVU_INTERNAL_CALL("get_steerAngle", "public extern float steerAngle", WheelCollider_get_steerAngle),
    TOLVU_INTERNAL_CALL("set_steerAngle", "public extern float steerAngle", WheelCollider_set_steerAngle),
    TOLVU_INTERNAL_CALL("get_isGrounded", "public extern bool isGrounded", WheelCollider_get_isGrounded),
    TOLVU_INTERNAL_CALL("GetGroundHit", "public extern bool GetGroundHit(out WheelHit hit)",
                        WheelCollider_GetGroundHit),
    TOLVU_INTERNAL_CALL("get_rpm", "public extern float rpm", WheelCollider_get_rpm),
};
}

// The functions and the table have internal linkage, so no other source file can name them; this
// line is what hands the table on, under the name WheelCollider.
TOLVU_BINDING_TABLE(WheelCollider, kEntries)

// Internal calls of ConstantForce: its four vectors, acting from the next fixed step. A vector
// that is not finite is refused, as a NaN would spread through the body's contacts.
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>

namespace
{
// Shared by the four setters. The target is a member of the same component, passed by reference,
// so the assignment changes the component directly; self serves only to name the object in the
// message.
void SetFinite(const ConstantForce& self, const char* field, Vector3f& target, const Vector3f& value)
{
    // All three components are tested before anything is written. A value of (1, NaN, 3) therefore
    // leaves the whole vector as it was, and does not change x alone.
    if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z))
    {
        target = value;
        return;
    }
    // A refusal is logged with the component attached and the function then simply ends, so the
    // script learns of it from the log and not from a return value.
    ErrorStringObject(Format("ConstantForce.%s of \"%s\" was given a value that is not finite (NaN or infinity); it "
                             "is refused and the force is unchanged.",
                             field, self.GetName()),
                      &self);
}

// Reads the stored member, so after a refused assignment the script gets the last accepted vector.
void ConstantForce_INTERNAL_get_force(StrictObject<ConstantForce> self, Vector3f* value) { *value = self->m_Force; }
// The string is the script's name for the property and is used only in the error message.
void ConstantForce_INTERNAL_set_force(StrictObject<ConstantForce> self, Vector3f* value) { SetFinite(*self, "force", self->m_Force, *value); }
void ConstantForce_INTERNAL_get_relativeForce(StrictObject<ConstantForce> self, Vector3f* value)
{
    *value = self->m_RelativeForce;
}
// Each vector is judged on its own: a refused relativeForce leaves force and both torques
// untouched.
void ConstantForce_INTERNAL_set_relativeForce(StrictObject<ConstantForce> self, Vector3f* value)
{
    SetFinite(*self, "relativeForce", self->m_RelativeForce, *value);
}
void ConstantForce_INTERNAL_get_torque(StrictObject<ConstantForce> self, Vector3f* value) { *value = self->m_Torque; }
void ConstantForce_INTERNAL_set_torque(StrictObject<ConstantForce> self, Vector3f* value) { SetFinite(*self, "torque", self->m_Torque, *value); }
void ConstantForce_INTERNAL_get_relativeTorque(StrictObject<ConstantForce> self, Vector3f* value)
{
    *value = self->m_RelativeTorque;
}
void ConstantForce_INTERNAL_set_relativeTorque(StrictObject<ConstantForce> self, Vector3f* value)
{
    SetFinite(*self, "relativeTorque", self->m_RelativeTorque, *value);
}

// Four properties give eight calls. All are INTERNAL_ pairs, because a Vector3 passes by pointer:
// out for the getter, ref for the setter.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.ConstantForce", "public partial class ConstantForce"),
    TOLVU_INTERNAL_CALL("INTERNAL_get_force", "private extern void INTERNAL_get_force(out Vector3 value)",
                        ConstantForce_INTERNAL_get_force),
    TOLVU_INTERNAL_CALL("INTERNAL_set_force", "private extern void INTERNAL_set_force(ref Vector3 value)",
                        ConstantForce_INTERNAL_set_force),
    TOLVU_INTERNAL_CALL("INTERNAL_get_relativeForce", "private extern void INTERNAL_get_relativeForce(out Vector3 value)",
                        ConstantForce_INTERNAL_get_relativeForce),
    TOLVU_INTERNAL_CALL("INTERNAL_set_relativeForce", "private extern void INTERNAL_set_relativeForce(ref Vector3 value)",
                        ConstantForce_INTERNAL_set_relativeForce),
    TOLVU_INTERNAL_CALL("INTERNAL_get_torque", "private extern void INTERNAL_get_torque(out Vector3 value)",
                        ConstantForce_INTERNAL_get_torque),
    TOLVU_INTERNAL_CALL("INTERNAL_set_torque", "private extern void INTERNAL_set_torque(ref Vector3 value)",
                        ConstantForce_INTERNAL_set_torque),
    TOLVU_INTERNAL_CALL("INTERNAL_get_relativeTorque",
                        "private extern void INTERNAL_get_relativeTorque(out Vector3 value)",
                        ConstantForce_INTERNAL_get_relativeTorque),
    TOLVU_INTERNAL_CALL("INTERNAL_set_relativeTorque",
                        "private extern void INTERNAL_set_relativeTorque(ref Vector3 value)",
                        ConstantForce_INTERNAL_set_relativeTorque),
};
}

// Names this table apart from those of the other bindings files.
TOLVU_BINDING_TABLE(ConstantForce, kEntries)

// Internal calls of ConstantForce: its four vectors, acting from the next fixed step.
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Export/InternalCallRegistry.h"

namespace
{
void ConstantForce_INTERNAL_get_force(StrictObject<ConstantForce> self, Vector3f* value) { *value = self->m_Force; }
void ConstantForce_INTERNAL_set_force(StrictObject<ConstantForce> self, Vector3f* value) { self->m_Force = *value; }
void ConstantForce_INTERNAL_get_relativeForce(StrictObject<ConstantForce> self, Vector3f* value)
{
    *value = self->m_RelativeForce;
}
void ConstantForce_INTERNAL_set_relativeForce(StrictObject<ConstantForce> self, Vector3f* value)
{
    self->m_RelativeForce = *value;
}
void ConstantForce_INTERNAL_get_torque(StrictObject<ConstantForce> self, Vector3f* value) { *value = self->m_Torque; }
void ConstantForce_INTERNAL_set_torque(StrictObject<ConstantForce> self, Vector3f* value) { self->m_Torque = *value; }
void ConstantForce_INTERNAL_get_relativeTorque(StrictObject<ConstantForce> self, Vector3f* value)
{
    *value = self->m_RelativeTorque;
}
void ConstantForce_INTERNAL_set_relativeTorque(StrictObject<ConstantForce> self, Vector3f* value)
{
    self->m_RelativeTorque = *value;
}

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

TOLVU_BINDING_TABLE(ConstantForce, kEntries)

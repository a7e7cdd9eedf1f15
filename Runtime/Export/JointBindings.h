#pragma once
// The joint value records as the scripting API sees them: the same layout as the engine's,
// except the motor, whose free-spin switch is a one-byte managed bool.
#include "Runtime/Dynamics/JointValues.h"
#include "Runtime/Mono/ScriptingStructs.h"

TOLVU_MANAGED_STRUCT(JointSpring, "TolvuEngine.JointSpring");
TOLVU_MANAGED_STRUCT(JointLimits, "TolvuEngine.JointLimits");
TOLVU_MANAGED_STRUCT(SoftJointLimit, "TolvuEngine.SoftJointLimit");
TOLVU_MANAGED_STRUCT(JointDrive, "TolvuEngine.JointDrive");

// The managed JointMotor: two floats and a bool.
struct ManagedJointMotor
{
    float targetVelocity;
    float force;
    MonoBoolean freeSpin;
};
TOLVU_MANAGED_STRUCT(ManagedJointMotor, "TolvuEngine.JointMotor");

inline JointMotor FromManaged(const ManagedJointMotor& motor)
{
    JointMotor native;
    native.targetVelocity = motor.targetVelocity;
    native.force = motor.force;
    native.freeSpin = motor.freeSpin != 0 ? 1 : 0;
    return native;
}

inline ManagedJointMotor ToManaged(const JointMotor& motor)
{
    return ManagedJointMotor{motor.targetVelocity, motor.force, MonoBoolean(motor.freeSpin != 0 ? 1 : 0)};
}

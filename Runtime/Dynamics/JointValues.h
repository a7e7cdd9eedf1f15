#pragma once
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeMacros.h"

#include <cstdint>

// Angle limits in degrees with their bounce; the hardness travels with the record but is
// neither stored nor shown.
struct JointLimits
{
    DECLARE_SERIALIZE_NO_PPTR(JointLimits)
    float min = 0, minBounce = 0, minHardness = 0, max = 0, maxBounce = 0, maxHardness = 0;
};

template<class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kDebugPropertyMask);
    transfer.Transfer(max, "max", kDebugPropertyMask);
    transfer.Transfer(minBounce, "minBounce", kDebugPropertyMask);
    transfer.Transfer(maxBounce, "maxBounce", kDebugPropertyMask);
}

// A spring towards a target angle in degrees (also a wheel's suspension).
struct JointSpring
{
    DECLARE_SERIALIZE_NO_PPTR(JointSpring)
    float spring = 0, damper = 0, targetPosition = 0;
};

template<class TransferFunction>
void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", kDebugPropertyMask);
    transfer.Transfer(damper, "damper", kDebugPropertyMask);
    transfer.Transfer(targetPosition, "targetPosition", kDebugPropertyMask);
}

// A target angular velocity in degrees per second with the force to reach it.
struct JointMotor
{
    DECLARE_SERIALIZE_NO_PPTR(JointMotor)
    float targetVelocity = 0, force = 0;
    int32_t freeSpin = 0;
};

template<class TransferFunction>
void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", kDebugPropertyMask);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", kTreatIntegerValueAsBoolean);
}

// Degrees to the kit's radians and back, in this order of single-precision operations.
inline float JointDeg2Rad(float degrees) { return degrees / 360.0f * 2.0f * 3.14159274f; }
inline float JointRad2Deg(float radians) { return radians * 0.5f / 3.14159274f * 360.0f; }

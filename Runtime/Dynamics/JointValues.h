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

// A limit that gives: the limit (degrees for angles), its bounce, and a spring and damper.
struct SoftJointLimit
{
    DECLARE_SERIALIZE_NO_PPTR(SoftJointLimit)
    float limit = 0, bounciness = 0, spring = 0, damper = 0;
};

template<class TransferFunction>
void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", kDebugPropertyMask);
    transfer.Transfer(bounciness, "bounciness", kDebugPropertyMask);
    transfer.Transfer(spring, "spring", kDebugPropertyMask);
    transfer.Transfer(damper, "damper", kDebugPropertyMask);
}

// A drive towards a target: its mode, the spring and damper, the force it may use.
struct JointDrive
{
    DECLARE_SERIALIZE_NO_PPTR(JointDrive)
    int32_t mode = 0;
    float positionSpring = 0, positionDamper = 0, maximumForce = 0;
};

template<class TransferFunction>
void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(mode, "mode", kDebugPropertyMask);
    transfer.Transfer(positionSpring, "positionSpring", kDebugPropertyMask);
    transfer.Transfer(positionDamper, "positionDamper", kDebugPropertyMask);
    transfer.Transfer(maximumForce, "maximumForce", kDebugPropertyMask);
}

// Degrees to the kit's radians and back, in this order of single-precision operations.
inline float JointDeg2Rad(float degrees) { return degrees / 360.0f * 2.0f * 3.14159274f; }
inline float JointRad2Deg(float radians) { return radians * 0.5f / 3.14159274f * 360.0f; }

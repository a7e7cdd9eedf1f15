/*
 * Keeps a kit revolute joint in step with the limits, spring and motor stored on the component.
 * Create converts them all into one descriptor, while the setters store the new value first and
 * then pass it to an existing revolute joint. A setting changed before there is a kit joint is
 * therefore not lost: the next Create takes it from the members. Angles become radians on the way
 * in and degrees again when the angle or velocity is read.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/Dynamics/JointKit.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <utility>

namespace
{
NxMotorDesc ToKit(const JointMotor& motor)
{
    NxMotorDesc kit;
    // 90 degrees per second becomes 90 / 360 * 2 * pi, about 1.571 radians per second.
    kit.velTarget = JointDeg2Rad(motor.targetVelocity);
    kit.maxForce = motor.force;
    kit.freeSpin = NxU32(motor.freeSpin);
    return kit;
}

NxSpringDesc ToKit(const JointSpring& spring)
{
    NxSpringDesc kit;
    kit.spring = spring.spring;
    kit.damper = spring.damper;
    kit.targetValue = JointDeg2Rad(spring.targetPosition);
    return kit;
}

// A min above the max still gives a valid pair: the two whole limits change places.
NxJointLimitPairDesc ToKit(const JointLimits& limits)
{
    NxJointLimitPairDesc kit;
    kit.low.value = JointDeg2Rad(limits.min);
    kit.low.restitution = limits.minBounce;
    kit.low.hardness = limits.minHardness;
    kit.high.value = JointDeg2Rad(limits.max);
    kit.high.restitution = limits.maxBounce;
    kit.high.hardness = limits.maxHardness;
    // With min 30 and max -10, low ends as -10 degrees with maxBounce and maxHardness, and high as
    // 30 degrees with minBounce and minHardness.
    if (kit.low.value > kit.high.value)
        std::swap(kit.low, kit.high);
    return kit;
}

// Null both for a missing joint and for one of another type, so callers need a single test.
NxRevoluteJoint* Revolute(NxJoint* joint) { return joint != nullptr ? joint->isRevoluteJoint() : nullptr; }
}

HingeJoint::HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void HingeJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateFrames<NxRevoluteJointDesc>(kAxes);
}

void HingeJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateFrames<NxRevoluteJointDesc>(kAnchors);
}

void HingeJoint::Create()
{
    NxRevoluteJointDesc desc;
    ReadBackSimulating(m_KitJoint, desc);
    // These assignments follow the read-back so that the component's values win over those the
    // running joint held.
    desc.motor = ToKit(m_Motor);
    desc.limit = ToKit(m_Limits);
    desc.spring = ToKit(m_Spring);
    desc.flags = (m_UseMotor ? NX_RJF_MOTOR_ENABLED : 0) | (m_UseLimits ? NX_RJF_LIMIT_ENABLED : 0) |
                 (m_UseSpring ? NX_RJF_SPRING_ENABLED : 0);
    if (!FillJointDesc(desc, false))
        return;
    LoadOrCreate(desc);
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    if (NxRevoluteJoint* joint = Revolute(m_KitJoint))
    {
        joint->setLimits(ToKit(m_Limits));
        joint->setMotor(ToKit(m_Motor));
    }
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    if (NxRevoluteJoint* joint = Revolute(m_KitJoint))
        joint->setSpring(ToKit(m_Spring));
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    if (NxRevoluteJoint* joint = Revolute(m_KitJoint))
        joint->setMotor(ToKit(m_Motor));
}

void HingeJoint::SetFlag(unsigned flag, bool on)
{
    // Reads the current flags and alters only the given bit, so the other features keep their
    // state.
    if (NxRevoluteJoint* joint = Revolute(m_KitJoint))
        joint->setFlags(on ? (joint->getFlags() | flag) : (joint->getFlags() & ~flag));
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    SetFlag(NX_RJF_LIMIT_ENABLED, use);
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    SetFlag(NX_RJF_MOTOR_ENABLED, use);
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    SetFlag(NX_RJF_SPRING_ENABLED, use);
}

float HingeJoint::GetAngle() const
{
    NxRevoluteJoint* joint = Revolute(m_KitJoint);
    return joint != nullptr ? JointRad2Deg(joint->getAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    NxRevoluteJoint* joint = Revolute(m_KitJoint);
    return joint != nullptr ? JointRad2Deg(joint->getVelocity()) : 0.0f;
}

IMPLEMENT_CLASS(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

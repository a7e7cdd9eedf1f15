/*
 * Keeps a configurable joint's settings and carries them into the kit's six-degree joint. Create
 * makes or reloads the kit joint, and setters on a living one follow three paths: Apply rewrites
 * the mapped values, UpdateFrame recomputes local frames, and the target setters call the kit
 * directly. Each setter stores its value first, so the setting is kept even when there is no kit
 * joint, and Create's Map picks it up later. In world space mode the bodies swap places, which is
 * why the frames are exchanged around their computation.
 */
#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Runtime/Dynamics/JointKit.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <utility>

namespace
{
// The angle flag selects the unit: a limit of 90 becomes about 1.571 radians, while a linear limit
// passes unchanged. Spring and damper are copied as they are in both cases.
NxJointLimitSoftDesc ToKit(const SoftJointLimit& limit, bool angle)
{
    NxJointLimitSoftDesc kit;
    kit.value = angle ? JointDeg2Rad(limit.limit) : limit.limit;
    kit.restitution = limit.bounciness;
    kit.spring = limit.spring;
    kit.damping = limit.damper;
    return kit;
}

// The mode is handed over as the kit's drive type without translation, so its values must be the
// kit's own.
NxJointDriveDesc ToKit(const JointDrive& drive)
{
    NxJointDriveDesc kit;
    kit.driveType = NxU32(drive.mode);
    kit.spring = drive.positionSpring;
    kit.damping = drive.positionDamper;
    kit.forceLimit = drive.maximumForce;
    return kit;
}

// Gives null both for a missing kit joint and for one of another type, so callers need a single
// test.
NxD6Joint* D6(NxJoint* joint) { return joint != nullptr ? joint->isD6Joint() : nullptr; }
}

ConfigurableJoint::ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void ConfigurableJoint::Reset()
{
    Super::Reset();
    for (int& motion : m_Motions)
        motion = 2;
    for (SoftJointLimit& limit : m_Limits)
        limit = SoftJointLimit();
    // The default drive is given an unlimited force, so a spring or damper set later is not
    // capped.
    for (JointDrive& drive : m_Drives)
    {
        drive = JointDrive();
        drive.maximumForce = NX_MAX_REAL;
    }
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0, 0, 0);
    m_TargetRotation = Quaternionf(0, 0, 0, 1);
    m_SecondaryAxis = Vector3f(0, 1, 0);
}

// The anchor goes through the transform in both modes; m_ConfiguredInWorldSpace affects the two
// directions alone.
void ConfigurableJoint::CalculateGlobalJointFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Transform& transform = *QueryComponent<Transform>();
    anchor = transform.TransformPoint(m_Anchor);
    // A nearly zero axis has no usable direction. A length of 0.003 squares to 0.000009, below the
    // threshold, and is replaced by the x axis.
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    normal = m_SecondaryAxis;
    OrthoNormalize(&axis, &normal);
    if (!m_ConfiguredInWorldSpace)
    {
        axis = transform.TransformDirection(axis);
        normal = transform.TransformDirection(normal);
    }
}

// Actors and local frames are left alone, so this can be laid over a descriptor read from a living
// joint. Rotation about the primary axis is the kit's twist; the Y and Z rotations are its swing1
// and swing2.
void ConfigurableJoint::Map(NxD6JointDesc& desc) const
{
    desc.xMotion = NxU32(m_Motions[kX]);
    desc.yMotion = NxU32(m_Motions[kY]);
    desc.zMotion = NxU32(m_Motions[kZ]);
    desc.swing1Motion = NxU32(m_Motions[kAngularY]);
    desc.swing2Motion = NxU32(m_Motions[kAngularZ]);
    desc.twistMotion = NxU32(m_Motions[kAngularX]);
    desc.linearLimit = ToKit(m_Limits[kLinearLimit], false);
    desc.swing1Limit = ToKit(m_Limits[kAngularYLimit], true);
    desc.swing2Limit = ToKit(m_Limits[kAngularZLimit], true);
    desc.twistLimit.low = ToKit(m_Limits[kLowAngularXLimit], true);
    desc.twistLimit.high = ToKit(m_Limits[kHighAngularXLimit], true);
    // The kit gets its limits in ascending order: low 30 and high -20 arrive as -20 and 30.
    // Bounciness, spring and damper move with their angle, and the component's own values stay as
    // entered.
    if (desc.twistLimit.low.value > desc.twistLimit.high.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
    desc.xDrive = ToKit(m_Drives[kXDrive]);
    desc.yDrive = ToKit(m_Drives[kYDrive]);
    desc.zDrive = ToKit(m_Drives[kZDrive]);
    desc.swingDrive = ToKit(m_Drives[kAngularYZDrive]);
    desc.twistDrive = ToKit(m_Drives[kAngularXDrive]);
    desc.slerpDrive = ToKit(m_Drives[kSlerpDrive]);
    desc.drivePosition = ToNx(m_TargetPosition);
    desc.driveOrientation = ToNx(m_TargetRotation);
    desc.driveLinearVelocity = ToNx(m_TargetVelocity);
    desc.driveAngularVelocity = ToNx(m_TargetAngularVelocity);
    desc.projectionMode = NxU32(m_ProjectionMode);
    desc.projectionDistance = m_ProjectionDistance;
    desc.projectionAngle = JointDeg2Rad(m_ProjectionAngle);
    // Any mode other than 0 selects the slerp drive. The assignment replaces all flags that the
    // descriptor held before.
    desc.flags = m_RotationDriveMode != 0 ? NX_D6JOINT_SLERP_DRIVE : 0;
}

// Applying it twice restores the descriptor, which UpdateFrame relies on.
void ConfigurableJoint::ExchangeFrames(NxJointDesc& desc)
{
    std::swap(desc.localNormal[0], desc.localNormal[1]);
    std::swap(desc.localAxis[0], desc.localAxis[1]);
    std::swap(desc.localAnchor[0], desc.localAnchor[1]);
}

// Map runs after the read-back so that the component's settings win over those of the old kit
// joint. FillJointDesc then completes the descriptor, and if it fails no joint is made.
void ConfigurableJoint::Create()
{
    NxD6JointDesc desc;
    ReadBackSimulating(m_KitJoint, desc);
    Map(desc);
    bool framesComputed = false;
    if (!FillJointDesc(desc, m_ConfiguredInWorldSpace, &framesComputed))
        return;
    // The bodies changed places: each frame computed now goes with its body. Frames read
    // back from the kit joint follow its actors already.
    if (m_ConfiguredInWorldSpace && framesComputed)
        ExchangeFrames(desc);
    // A living kit joint is reloaded in place. If it is broken even after the load, it is released
    // and a new one is created from the same descriptor.
    if (NxD6Joint* joint = D6(m_KitJoint))
    {
        joint->loadFromDesc(desc);
        if (joint->getState() != NX_JS_BROKEN)
            return;
        ReleaseKitJoint();
    }
    ReleaseKitJoint();
    if (NxScene* scene = GetPhysicsScene())
        m_KitJoint = scene->createJoint(desc);
}

// Reading the full descriptor first preserves the actors and frames, which Map does not write.
void ConfigurableJoint::Apply()
{
    NxD6Joint* joint = D6(m_KitJoint);
    if (joint == nullptr || joint->getState() == NX_JS_BROKEN)
        return;
    NxD6JointDesc desc;
    joint->saveToDesc(desc);
    Map(desc);
    joint->loadFromDesc(desc);
}

void ConfigurableJoint::UpdateFrame(int which)
{
    NxD6Joint* joint = D6(m_KitJoint);
    if (!IsActive() || joint == nullptr)
        return;
    NxD6JointDesc desc;
    joint->saveToDesc(desc);
    // The frames are computed with the own body at index 0; in world space it is actor 1.
    if (m_ConfiguredInWorldSpace)
        ExchangeFrames(desc);
    // Computes just the part named by which, kAxes or kAnchors. The exchange afterwards puts the
    // frames back in the kit's actor order before loading.
    SetupLocalFrames(desc, which);
    if (m_ConfiguredInWorldSpace)
        ExchangeFrames(desc);
    joint->loadFromDesc(desc);
}

void ConfigurableJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateFrame(kAxes);
}

void ConfigurableJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateFrame(kAnchors);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    UpdateFrame(kAxes);
}

// The index must be below kMotionCount, and the motion is one of the three values listed in the
// header.
void ConfigurableJoint::SetMotion(Motion which, int motion)
{
    m_Motions[which] = motion;
    Apply();
}

void ConfigurableJoint::SetLimit(Limit which, const SoftJointLimit& limit)
{
    m_Limits[which] = limit;
    Apply();
}

void ConfigurableJoint::SetDrive(Drive which, const JointDrive& drive)
{
    m_Drives[which] = drive;
    Apply();
}

void ConfigurableJoint::SetProjectionMode(int mode)
{
    m_ProjectionMode = mode;
    Apply();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = distance;
    Apply();
}

void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = degrees;
    Apply();
}

void ConfigurableJoint::SetRotationDriveMode(int mode)
{
    m_RotationDriveMode = mode;
    Apply();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    // The kit has a call for each target, so a target that changes often avoids rewriting the
    // whole descriptor. The stored copy keeps a later Map from bringing back the old target.
    m_TargetPosition = position;
    if (NxD6Joint* joint = D6(m_KitJoint))
        joint->setDrivePosition(ToNx(position));
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = rotation;
    if (NxD6Joint* joint = D6(m_KitJoint))
        joint->setDriveOrientation(ToNx(rotation));
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = velocity;
    if (NxD6Joint* joint = D6(m_KitJoint))
        joint->setDriveLinearVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    if (NxD6Joint* joint = D6(m_KitJoint))
        joint->setDriveAngularVelocity(ToNx(velocity));
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool world)
{
    m_ConfiguredInWorldSpace = world;
    // The two modes order the bodies differently, so the old kit joint is dropped first and Create
    // cannot reload it with its former frames.
    ReleaseKitJoint();
    // An inactive component makes its kit joint when it awakes.
    if (IsActive())
        Create();
}

IMPLEMENT_CLASS(ConfigurableJoint)
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

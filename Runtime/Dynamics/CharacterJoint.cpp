/*
 * Presents a six-degree-of-freedom kit joint as a ball and socket with limits and a rotation
 * drive. Create builds the whole descriptor from the stored fields. Most setters store their value
 * and then patch a live joint through ChangeKitJoint, which saves the joint's descriptor, edits it
 * and loads it back. CalculateGlobalJointFrame also stores the frame rotation that
 * SetTargetRotation later uses to express its target, so the frame must be current before a target
 * is set.
 */
#include "Runtime/Dynamics/CharacterJoint.h"

#include "Runtime/Dynamics/JointKit.h"
#include "Runtime/Dynamics/JointValues.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <utility>

namespace
{
// Limits are kept in degrees while the kit takes radians: 40 becomes about 0.698.
NxJointLimitSoftDesc ToKit(const SoftJointLimit& limit)
{
    NxJointLimitSoftDesc kit;
    kit.value = JointDeg2Rad(limit.limit);
    kit.restitution = limit.bounciness;
    kit.spring = limit.spring;
    kit.damping = limit.damper;
    return kit;
}

// The kit applies swing and twist limits only to axes whose motion is set to limited.
void SetAngularMotionsLimited(NxD6JointDesc& desc)
{
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LIMITED;
}

void WriteTwist(NxD6JointDesc& desc, const SoftJointLimit& low, const SoftJointLimit& high)
{
    desc.twistLimit.low = ToKit(low);
    desc.twistLimit.high = ToKit(high);
    // The kit needs low below high. Whole limits are swapped, so each angle keeps its own spring,
    // damping and restitution: 30 and -10 reach the kit as -10 and 30, while the stored fields
    // stay as they were.
    if (desc.twistLimit.low.value > desc.twistLimit.high.value)
        std::swap(desc.twistLimit.low, desc.twistLimit.high);
}

void WriteDrives(NxD6JointDesc& desc, uint8_t driveType, const JointDrive& drive, const Vector3f& angularVelocity)
{
    NxJointDriveDesc kit;
    kit.driveType = driveType;
    kit.spring = drive.positionSpring;
    kit.damping = drive.positionDamper;
    kit.forceLimit = drive.maximumForce;
    // The three drives get the same values; the slerp flag set in Create decides which of them the
    // kit uses.
    desc.swingDrive = desc.twistDrive = desc.slerpDrive = kit;
    desc.driveAngularVelocity = ToNx(angularVelocity);
}
}

CharacterJoint::CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void CharacterJoint::Reset()
{
    Super::Reset();
    m_RotationDrive.positionSpring = 50;
    m_RotationDrive.positionDamper = 5;
    m_RotationDrive.maximumForce = 20;
    // Starting from a fresh SoftJointLimit also drops any earlier spring, damper and bounciness,
    // not just the angle.
    m_LowTwistLimit = SoftJointLimit();
    m_LowTwistLimit.limit = -20;
    m_HighTwistLimit = SoftJointLimit();
    m_HighTwistLimit.limit = 70;
    m_Swing1Limit = SoftJointLimit();
    m_Swing1Limit.limit = 40;
    m_Swing2Limit = SoftJointLimit();
}

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    // Twist is signed, but a swing opens equally to both sides, so its range starts at 0 and -30
    // becomes 0. The order of the two twist limits is left to WriteTwist.
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

void CharacterJoint::CalculateGlobalJointFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Transform& transform = *QueryComponent<Transform>();
    // An axis shorter than about 0.003 (squared length below 1e-5) has no usable direction, so x
    // stands in for it.
    Vector3f twist = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    Vector3f swing = m_SwingAxis;
    // Twist keeps its direction; swing is bent until it is perpendicular to it.
    OrthoNormalize(&twist, &swing);
    anchor = transform.TransformPoint(m_Anchor);
    const Quaternionf rotation = transform.GetRotation();
    axis = rotation * twist;
    normal = rotation * swing;
    // The rotation that turns the joint frame (axis, normal, their cross) onto x, y and z.
    Matrix3x3f frame;
    frame.SetBasisTransposed(axis, normal, Cross(axis, normal));
    Quaternionf q;
    MatrixToQuaternion(frame, q);
    m_JointFrameRotation = q * Conjugate(rotation);
}

template<class Change>
void CharacterJoint::ChangeKitJoint(Change change, int frames)
{
    NxD6Joint* joint = TypedKitJoint(m_KitJoint, static_cast<const NxD6JointDesc*>(nullptr));
    // Without a kit joint the setters have only stored their value, and Create reads it from the
    // field later.
    if (joint == nullptr)
        return;
    NxD6JointDesc desc;
    joint->saveToDesc(desc);
    SetAngularMotionsLimited(desc);
    change(desc);
    // The local frames are worked out again only on request, so a change of limit or drive leaves
    // them alone.
    if (frames != 0)
        SetupLocalFrames(desc, frames);
    joint->loadFromDesc(desc);
}

void CharacterJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    // The empty change is deliberate: only the local axes have to be derived again from the new
    // field.
    if (IsActive())
        ChangeKitJoint([](NxD6JointDesc&) {}, kAxes);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    if (IsActive())
        ChangeKitJoint([](NxD6JointDesc&) {}, kAxes);
}

void CharacterJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    if (IsActive())
        ChangeKitJoint([](NxD6JointDesc&) {}, kAnchors);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    // Both limits are written together because WriteTwist may swap them: a new low limit can end
    // up in the kit's high slot.
    ChangeKitJoint([&](NxD6JointDesc& desc) { WriteTwist(desc, m_LowTwistLimit, m_HighTwistLimit); });
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    ChangeKitJoint([&](NxD6JointDesc& desc) { WriteTwist(desc, m_LowTwistLimit, m_HighTwistLimit); });
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    ChangeKitJoint([&](NxD6JointDesc& desc) { desc.swing1Limit = ToKit(m_Swing1Limit); });
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    ChangeKitJoint([&](NxD6JointDesc& desc) { desc.swing2Limit = ToKit(m_Swing2Limit); });
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    m_RotationDrive = drive;
    ChangeKitJoint(
        [&](NxD6JointDesc& desc) { WriteDrives(desc, m_DriveType, m_RotationDrive, m_TargetAngularVelocity); });
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = velocity;
    // The kit has a direct setter for this value, so no descriptor round trip is needed.
    if (NxD6Joint* joint = TypedKitJoint(m_KitJoint, static_cast<const NxD6JointDesc*>(nullptr)))
        joint->setDriveAngularVelocity(ToNx(velocity));
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    NxD6Joint* joint = TypedKitJoint(m_KitJoint, static_cast<const NxD6JointDesc*>(nullptr));
    if (joint == nullptr)
        return;
    m_TargetRotation = NormalizeSafe(rotation);
    const Quaternionf& c = m_JointFrameRotation;
    // Turns the inverse of the target into the joint frame's basis. An identity target stays
    // identity whatever the frame is.
    joint->setDriveOrientation(ToNx(c * Conjugate(m_TargetRotation) * Conjugate(c)));
    joint->setDriveAngularVelocity(ToNx(m_TargetAngularVelocity));
}

void CharacterJoint::Create()
{
    NxD6JointDesc desc;
    ReadBackSimulating(m_KitJoint, desc);
    // Locking the three linear axes is what holds the two anchors together.
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    WriteTwist(desc, m_LowTwistLimit, m_HighTwistLimit);
    desc.swing1Limit = ToKit(m_Swing1Limit);
    desc.swing2Limit = ToKit(m_Swing2Limit);
    SetAngularMotionsLimited(desc);
    desc.flags = NX_D6JOINT_SLERP_DRIVE;
    WriteDrives(desc, m_DriveType, m_RotationDrive, m_TargetAngularVelocity);
    if (!FillJointDesc(desc, false))
        return;
    LoadOrCreate(desc);
    // Has to come after LoadOrCreate, since it does nothing without a kit joint. It makes the
    // transform's present rotation the target, replacing one set earlier.
    SetTargetRotation(QueryComponent<Transform>()->GetRotation());
}

IMPLEMENT_CLASS(CharacterJoint)
IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

/*
 * Builds a kit joint with all six motions locked, and rewrites its local axes or anchors in place
 * when a setter runs.
 */
#include "Runtime/Dynamics/FixedJoint.h"

#include "Runtime/Dynamics/JointKit.h"
#include "Runtime/Serialize/TransferFunctions.h"

FixedJoint::FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void FixedJoint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    UpdateFrames<NxD6JointDesc>(kAxes);
}

void FixedJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateFrames<NxD6JointDesc>(kAnchors);
}

void FixedJoint::Create()
{
    NxD6JointDesc desc;
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    // Has to precede FillJointDesc, which compares the actors read back here with the current ones
    // to decide whether the joint can stay.
    ReadBackSimulating(m_KitJoint, desc);
    if (!FillJointDesc(desc, false))
        return;
    LoadOrCreate(desc);
}

IMPLEMENT_CLASS(FixedJoint)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

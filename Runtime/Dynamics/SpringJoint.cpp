/*
 * Drives a kit distance joint from four stored values: two distances, a spring and a damper.
 * Create writes them all into a descriptor and hands it to LoadOrCreate, while each setter stores
 * its value and then patches an existing joint through ChangeKitJoint. Without a kit joint a
 * setter only stores, and Create uses the value later.
 */
#include "Runtime/Dynamics/SpringJoint.h"

#include "Runtime/Dynamics/JointKit.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The pair follows the descriptor's minimum before it is written: below the stored maximum
// it is written as it is, otherwise crosswise.
void WriteDistances(NxDistanceJointDesc& desc, float minDistance, float maxDistance)
{
    if (desc.minDistance < maxDistance)
    {
        desc.maxDistance = maxDistance;
        desc.minDistance = minDistance;
    }
    else
    {
        desc.maxDistance = minDistance;
        desc.minDistance = maxDistance;
    }
}
}

SpringJoint::SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = 0;
    m_MaxDistance = 0.5f;
    m_Spring = 2;
    m_Damper = 0.2f;
}

void SpringJoint::SetAxis(const Vector3f& axis)
{
    // Store first: UpdateFrames takes only the kind of change, not the new axis.
    m_Axis = axis;
    UpdateFrames<NxDistanceJointDesc>(kAxes);
}

void SpringJoint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    UpdateFrames<NxDistanceJointDesc>(kAnchors);
}

void SpringJoint::Create()
{
    NxDistanceJointDesc desc;
    // Comes before the writes below, so the stored spring and distances have the last word in the
    // descriptor.
    ReadBackSimulating(m_KitJoint, desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    WriteDistances(desc, m_MinDistance, m_MaxDistance);
    desc.flags |= NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    // A descriptor that can't be filled ends here, before LoadOrCreate runs.
    if (!FillJointDesc(desc, false))
        return;
    LoadOrCreate(desc);
}

template<class Change>
void SpringJoint::ChangeKitJoint(Change change)
{
    // The null descriptor pointer carries a type only, which picks the distance joint.
    NxDistanceJoint* joint = TypedKitJoint(m_KitJoint, static_cast<const NxDistanceJointDesc*>(nullptr));
    if (joint == nullptr)
        return;
    NxDistanceJointDesc desc;
    // Saving, changing and loading back keeps the settings the callback doesn't touch.
    joint->saveToDesc(desc);
    change(desc);
    joint->loadFromDesc(desc);
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    ChangeKitJoint([&](NxDistanceJointDesc& desc) { WriteDistances(desc, m_MinDistance, m_MaxDistance); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    ChangeKitJoint([&](NxDistanceJointDesc& desc) { WriteDistances(desc, m_MinDistance, m_MaxDistance); });
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    ChangeKitJoint([&](NxDistanceJointDesc& desc) { desc.spring.spring = m_Spring; });
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    ChangeKitJoint([&](NxDistanceJointDesc& desc) { desc.spring.damper = m_Damper; });
}

IMPLEMENT_CLASS(SpringJoint)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

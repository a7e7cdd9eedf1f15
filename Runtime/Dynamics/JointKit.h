#pragma once
// What the concrete joints share towards the kit: the typed kit joint of a descriptor type.
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

inline NxRevoluteJoint* TypedKitJoint(NxJoint* joint, const NxRevoluteJointDesc*)
{
    return joint != nullptr ? joint->isRevoluteJoint() : nullptr;
}
inline NxD6Joint* TypedKitJoint(NxJoint* joint, const NxD6JointDesc*)
{
    return joint != nullptr ? joint->isD6Joint() : nullptr;
}

inline NxDistanceJoint* TypedKitJoint(NxJoint* joint, const NxDistanceJointDesc*)
{
    return joint != nullptr ? joint->isDistanceJoint() : nullptr;
}

// The kit joint read back when it simulates, so that a re-creation keeps what it holds.
template<class Desc>
void ReadBackSimulating(NxJoint* joint, Desc& desc)
{
    if (joint != nullptr && joint->getState() == NX_JS_SIMULATING)
        if (auto* typed = TypedKitJoint(joint, &desc))
            typed->saveToDesc(desc);
}

template<class Desc>
void Joint::LoadOrCreate(const Desc& desc)
{
    if (auto* typed = TypedKitJoint(m_KitJoint, &desc))
    {
        typed->loadFromDesc(desc);
        return;
    }
    ReleaseKitJoint();
    if (NxScene* scene = GetPhysicsScene())
        m_KitJoint = scene->createJoint(desc);
}

template<class Desc>
void Joint::UpdateFrames(int which)
{
    auto* typed = TypedKitJoint(m_KitJoint, static_cast<const Desc*>(nullptr));
    if (!IsActive() || typed == nullptr)
        return;
    Desc desc;
    typed->saveToDesc(desc);
    SetupLocalFrames(desc, which);
    typed->loadFromDesc(desc);
}

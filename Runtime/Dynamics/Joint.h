#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class NxJoint;

// A constraint between the rigidbody of its game object and another body or the world,
// held in the kit as one joint whose user data is this component.
class Joint : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Joint, Component)
public:
    Joint(BaseAllocator* allocator, ObjectCreationMode mode);

    NxJoint* GetKitJoint() const { return m_Joint; }
    void SetKitJoint(NxJoint* joint) { m_Joint = joint; }
    // The kit broke the joint and releases it itself: nothing is left to release here.
    void ForgetBrokenKitJoint() { m_Joint = nullptr; }

protected:
    NxJoint* m_Joint = nullptr;
};

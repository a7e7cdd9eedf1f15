/*
 * Applies four stored vectors to the game object's Rigidbody in each fixed step. AddToManager
 * links the node that gets FixedUpdate called, and RemoveFromManager or the destructor unlinks it.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions.h"

ConstantForce::ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Force(0, 0, 0), m_RelativeForce(0, 0, 0), m_Torque(0, 0, 0),
      m_RelativeTorque(0, 0, 0), m_FixedUpdateNode(this)
{
}

// The node is a member, so it must leave the list before its memory goes.
ConstantForce::~ConstantForce() { m_FixedUpdateNode.RemoveFromList(); }

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::FixedUpdate()
{
    // Looked up in every step, so a Rigidbody may be added or removed at any time; without one the
    // step is skipped.
    Rigidbody* body = QueryComponent<Rigidbody>();
    if (body == nullptr)
        return;
    body->AddForce(m_Force, kForceModeForce);
    body->AddRelativeForce(m_RelativeForce, kForceModeForce);
    body->AddTorque(m_Torque, kForceModeForce);
    body->AddRelativeTorque(m_RelativeTorque, kForceModeForce);
}

void ConstantForce::AddToManager()
{
    if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
        manager->AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromManager() { m_FixedUpdateNode.RemoveFromList(); }

IMPLEMENT_CLASS(ConstantForce)
IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

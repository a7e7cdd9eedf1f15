#pragma once
#include "Common/PhysicsSceneTest.h"
#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <vector>

// The engine's classes with the physics kit up, a physics manager at context index 10
// and a clean main scene; game objects made by a test are destroyed after it.
class PhysicsTest : public PhysicsSceneTest
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterTestClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        // The kit starts with the classes' initialisation, which also registers the
        // message handlers.
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        PhysicsSceneTest::SetUp();
    }

    // Each test starts with the kit's settings as a new manager has them.
    void SetUpManager() override
    {
        m_Manager->SetSleepVelocity(0.15f);
        m_Manager->SetSleepAngularVelocity(0.14f);
        m_Manager->SetBounceThreshold(2);
        m_Manager->SetMaxAngularVelocity(7);
    }

    // Classes a test adds to the engine's, registered with them.
    virtual void RegisterTestClasses() {}

    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
};

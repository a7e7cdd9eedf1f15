#pragma once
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
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <vector>

// The engine's classes with the physics kit up, a physics manager at context index 10
// and a clean main scene; game objects made by a test are destroyed after it.
class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterAllClasses();
        RegisterTestClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        // The kit starts with the classes' initialisation, which also registers the
        // message handlers.
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        m_Manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        m_Manager->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Manager;
        // Each test starts with an empty scene and the kit's settings as a new manager has them.
        m_Manager->PhysicsLevelDestroyed();
        m_Manager->SetSleepVelocity(0.15f);
        m_Manager->SetSleepAngularVelocity(0.14f);
        m_Manager->SetBounceThreshold(2);
        m_Manager->SetMaxAngularVelocity(7);
        m_Manager->Awake(kDefaultAwakeFromLoad);
    }

    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }

    GameObject& Make(const char* name, const Vector3f& position = Vector3f(0, 0, 0), Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Transform& transform = *gameObject->QueryComponent<Transform>();
        if (parent != nullptr)
            transform.SetParent(parent, 0);
        transform.SetLocalPosition(position);
        return *gameObject;
    }

    template<class T>
    T& Add(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

    // Classes a test adds to the engine's, registered with them.
    virtual void RegisterTestClasses() {}

    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }

    PhysicsManager* m_Manager = nullptr;
    std::vector<int> m_GameObjects;
};

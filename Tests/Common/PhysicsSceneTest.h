/*
 * Gives each test a new physics manager in the global table and removes it afterwards. A derived
 * fixture changes settings in SetUpManager, which runs between the emptying of the scene and the
 * manager's Awake. Make and Add build objects during the test, and Make notes their instance IDs
 * for the clean-up.
 */
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A physics manager of the test's own at the manager context and an empty physics scene,
// over the classes registered already; game objects made by a test are destroyed after it.
class PhysicsSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        m_Manager->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Manager;
        m_Manager->PhysicsLevelDestroyed();
        SetUpManager();
        m_Manager->Awake(kDefaultAwakeFromLoad);
    }

    // The manager's settings before it wakes, from the emptied scene.
    virtual void SetUpManager() {}

    void TearDown() override
    {
        // The objects go first, while the manager is still in the table for their components to
        // reach; the table entry is cleared before the manager itself is destroyed.
        DestroyGameObjects();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }

    void DestroyGameObjects()
    {
        // Newest first, so children made after their parents go before them. An object the test
        // has already destroyed no longer resolves from its ID and is skipped.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
    }

    GameObject& Make(const char* name, const Vector3f& position = Vector3f(0, 0, 0), Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Transform& transform = *gameObject->QueryComponent<Transform>();
        if (parent != nullptr)
            transform.SetParent(parent, 0);
        // Set after the parent, so the position counts in the parent's space.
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

    PhysicsManager* m_Manager = nullptr;
    std::vector<int> m_GameObjects;
};

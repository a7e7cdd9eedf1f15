#pragma once
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <gtest/gtest.h>

#include <vector>

enum
{
    ClassID_BoxRenderer = 198
};

// A concrete renderer whose local bounds are the unit box (extents 1) about its origin,
// counting the visibility calls it hears.
class BoxRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(BoxRenderer, Renderer)
public:
    BoxRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode, kRendererMesh) {}

    void GetLocalAABB(AABB& box) override { box = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); }
    void RendererBecameInvisible() override
    {
        ++becameInvisible;
        Super::RendererBecameInvisible();
    }

    int becameInvisible = 0;
};

// Defined beside the tests (IMPLEMENT_CLASS).
int RegisterClass_BoxRenderer();

// The camera floor's classes with the test renderer, a scene at the manager context and no
// pending updates; game objects made by a test are destroyed after it.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClass_BoxRenderer();
        RegisterExtraClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        // As the engine's graphics start-up makes it.
        Renderer::InitializeIdentityTransform();
        m_Scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
        GetGlobalManagerTable().m_Managers[kSceneIndex] = m_Scene;
    }

    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
        Renderer::ProcessPendingSceneUpdates();
        Renderer::CleanupIdentityTransform();
        GetGlobalManagerTable().m_Managers[kSceneIndex] = nullptr;
        DestroySingleObject(m_Scene);
    }

    // A fixture's own test classes, registered with the others.
    virtual void RegisterExtraClasses() {}

    BoxRenderer& Make(const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = CreateGameObject("Box", "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        std::string error;
        Component* component = AddComponent(*gameObject, ClassID(BoxRenderer), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<BoxRenderer*>(component);
    }

    static Transform& TransformOf(Renderer& renderer) { return *renderer.QueryComponent<Transform>(); }

    bool InDynamicList(const Renderer& renderer) const
    {
        for (const ListNode<SceneNode>& link : m_Scene->GetDynamicNodes())
            if (link.GetData() == &renderer.GetSceneNode())
                return true;
        return false;
    }

    Tolvu::Scene* m_Scene = nullptr;
    std::vector<int> m_GameObjects;
};

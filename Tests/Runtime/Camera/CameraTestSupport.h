/*
 * Builds and takes down the small engine world that camera tests run in. Before each test the
 * classes are registered and initialised and a render manager is put into the global manager
 * table, where cameras can find it. Objects made through the helpers are remembered by instance
 * ID, and TearDown destroys them newest first, before the manager goes. A fixture that overrides
 * SetUp or TearDown has to call the ones here.
 */
#pragma once
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The camera floor's classes, a render manager at its context slot with a 320 x 480 window;
// game objects made by a test are destroyed after it.
class CameraTest : public ::testing::Test
{
protected:
    // The order matters: classes are registered before they are initialised, and the message table
    // is built after the class init callbacks, because a class may register its message handlers
    // in its callback.
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        m_Manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Manager;
        m_Manager->SetWindowRect(Rectf(0, 0, 320, 480));
    }

    void TearDown() override
    {
        SetCameraPassSteps(nullptr);
        // An ID whose object is already gone, for instance because the test destroyed it, gives
        // null and is skipped. A game object goes through its own destroy call, which takes its
        // components along.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = PPtr<Object>::FromInstanceID(*it))
            {
                if (object->GetClassID() == ClassID(GameObject))
                    DestroyObjectImmediateChecked(object);
                else
                    DestroySingleObject(object);
            }
        m_Objects.clear();
        // Done after the loop, so the manager is still in its slot while the cameras are
        // destroyed.
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }

    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        return *gameObject;
    }

    Camera& MakeCamera(const char* name = "Camera", const Vector3f& position = Vector3f(0, 0, 0), float depth = 0)
    {
        GameObject& gameObject = MakeGameObject(name, position);
        return AddCamera(gameObject, depth);
    }

    Camera& AddCamera(GameObject& gameObject, float depth = 0)
    {
        std::string error;
        // The camera's ID is not recorded here, since the camera is destroyed together with its
        // game object.
        Component* component = AddComponent(gameObject, ClassID(Camera), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        Camera& camera = *static_cast<Camera*>(component);
        camera.SetDepth(depth);
        return camera;
    }

    // A bare camera, in no game object and no manager.
    Camera& MakeLooseCamera()
    {
        Camera* camera = static_cast<Camera*>(Object::CreateByClassID(ClassID(Camera)));
        camera->Reset();
        m_Objects.push_back(camera->GetInstanceID());
        return *camera;
    }

    // Puts an object the test created itself on the list for TearDown. Don't use it for a
    // component, which already goes with its game object.
    template<class T>
    T& Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    static Transform& TransformOf(Camera& camera) { return *camera.QueryComponent<Transform>(); }

    RenderManager* m_Manager = nullptr;
    std::vector<int> m_Objects;
};

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float epsilon = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, epsilon);
    EXPECT_NEAR(actual.y, expected.y, epsilon);
    EXPECT_NEAR(actual.z, expected.z, epsilon);
}

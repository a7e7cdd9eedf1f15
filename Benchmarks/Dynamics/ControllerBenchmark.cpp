// 50 character controllers each making one move through a level of boxes, through the
// engine (the component, the kit's collide and slide: at least three capsule sweeps a
// move), beside the same three sweeps a move done with Bullet directly on an equal world.
// The summary in PhysicsStepBenchmark.cpp prints the ratio.
#include "Common/RunRecorder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{
const int kControllers = 50;
const int kBoxes = 100;

Vector3f BoxPosition(int i) { return Vector3f(float(i % 10) * 4 - 18, 0.25f, float(i / 10) * 4 - 18); }
Vector3f ControllerPosition(int i) { return Vector3f(float(i % 10) * 4 - 16, 1.08f, float(i / 10) * 4 - 16); }
const Vector3f kMove(0.05f, -0.02f, 0.03f);

class EngineControllers
{
public:
    EngineControllers()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        m_Manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        m_Manager->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Manager;
        m_Manager->PhysicsLevelDestroyed();
        m_Manager->Awake(kDefaultAwakeFromLoad);
        GameObject* floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
        floor->QueryComponent<Transform>()->SetLocalScale(Vector3f(60, 1, 60));
        floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        m_Objects.push_back(floor);
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject* box = CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
            box->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 0.5f, 1));
            box->QueryComponent<Transform>()->SetPosition(BoxPosition(i));
            m_Objects.push_back(box);
        }
        for (int i = 0; i < kControllers; ++i)
        {
            GameObject* object = CreateGameObject("Character", "Transform", nullptr);
            object->QueryComponent<Transform>()->SetPosition(ControllerPosition(i));
            std::string error;
            m_Controllers.push_back(static_cast<CharacterController*>(
                AddComponent(*object, ClassID(CharacterController), nullptr, &error)));
            m_Objects.push_back(object);
        }
    }
    ~EngineControllers()
    {
        for (GameObject* object : m_Objects)
            DestroyObjectImmediateChecked(object);
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }
    void Step()
    {
        for (CharacterController* controller : m_Controllers)
            controller->Move(kMove);
    }
    void Restart()
    {
        for (int i = 0; i < kControllers; ++i)
            m_Controllers[size_t(i)]->GetComponentTransform().SetPosition(ControllerPosition(i));
    }

private:
    PhysicsManager* m_Manager;
    std::vector<GameObject*> m_Objects;
    std::vector<CharacterController*> m_Controllers;
};

// The same level in a Bullet collision world, and per controller the sweeps of one move
// (up by the step, sideways, down), each from where the last stopped.
class RawSweeps
{
public:
    RawSweeps()
        : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Configuration),
          m_Floor(btVector3(30, 0.5f, 30)), m_Box(btVector3(0.5f, 0.25f, 0.5f)), m_Capsule(0.3f, 1.4f),
          m_Swept(0.38f, 1.4f)
    {
        Add(m_Floor, btVector3(0, -0.5f, 0));
        for (int i = 0; i < kBoxes; ++i)
        {
            const Vector3f p = BoxPosition(i);
            Add(m_Box, btVector3(p.x, p.y, p.z));
        }
        for (int i = 0; i < kControllers; ++i)
        {
            const Vector3f p = ControllerPosition(i);
            m_Characters.push_back(&Add(m_Capsule, btVector3(p.x, p.y, p.z)));
        }
        m_World.updateAabbs();
    }
    ~RawSweeps()
    {
        for (auto& object : m_Objects)
            m_World.removeCollisionObject(object.get());
    }
    void Step()
    {
        for (btCollisionObject* character : m_Characters)
        {
            btVector3 position = character->getWorldTransform().getOrigin();
            const btVector3 moves[3] = {btVector3(0, 0.3f, 0), btVector3(kMove.x, 0, kMove.z),
                                        btVector3(0, kMove.y - 0.3f, 0)};
            for (const btVector3& motion : moves)
            {
                Callback callback(character, position, position + motion);
                m_World.convexSweepTest(&m_Swept, btTransform(btQuaternion::getIdentity(), position),
                                        btTransform(btQuaternion::getIdentity(), position + motion), callback, 0);
                position += motion * (callback.hasHit() ? callback.m_closestHitFraction : 1.0f);
            }
            character->getWorldTransform().setOrigin(position);
        }
    }
    void Restart()
    {
        for (int i = 0; i < kControllers; ++i)
        {
            const Vector3f p = ControllerPosition(i);
            m_Characters[size_t(i)]->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
        }
    }

private:
    struct Callback : btCollisionWorld::ClosestConvexResultCallback
    {
        Callback(const btCollisionObject* self, const btVector3& from, const btVector3& to)
            : ClosestConvexResultCallback(from, to), m_Self(self)
        {
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            return proxy->m_clientObject != m_Self && ClosestConvexResultCallback::needsCollision(proxy);
        }
        const btCollisionObject* m_Self;
    };

    btCollisionObject& Add(btCollisionShape& shape, const btVector3& position)
    {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&shape);
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        m_World.addCollisionObject(object.get());
        m_Objects.push_back(std::move(object));
        return *m_Objects.back();
    }

    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btCollisionWorld m_World;
    btBoxShape m_Floor, m_Box;
    btCapsuleShape m_Capsule, m_Swept;
    std::vector<std::unique_ptr<btCollisionObject>> m_Objects;
    std::vector<btCollisionObject*> m_Characters;
};

template<class Scene>
void ControllerMoves(benchmark::State& state)
{
    Scene scene;
    int steps = 0;
    for (auto _ : state)
    {
        // Back to the start now and then, so that the moves stay among the boxes.
        if (++steps % 100 == 0)
        {
            state.PauseTiming();
            scene.Restart();
            state.ResumeTiming();
        }
        scene.Step();
    }
}
}

BENCHMARK_TEMPLATE(ControllerMoves, RawSweeps)->Name("ControllerMoves/RawBullet")->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);
BENCHMARK_TEMPLATE(ControllerMoves, EngineControllers)->Name("ControllerMoves/Engine")->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);

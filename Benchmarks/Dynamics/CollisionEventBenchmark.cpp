// One fixed step of 200 bodies resting on a floor, with collision handlers on every body
// (each step then queues and delivers a stay to both sides of 200 pairs) beside the same
// scene without handlers (the kit reports nothing). The summary in PhysicsStepBenchmark.cpp
// prints the extra time per step and the ratio of the two.
#include "Common/RunRecorder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <vector>

enum
{
    ClassID_StayCounter = 195
};

// A component with a stay handler, as a script with "OnCollisionStay" has.
class StayCounter : public Component
{
    REGISTER_DERIVED_CLASS(StayCounter, Component)
    DECLARE_OBJECT_SERIALIZE(StayCounter)
public:
    StayCounter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
    static void InitializeClass();
    int GetSupportedMessages() override { return 1; }
    static long long& Heard()
    {
        static long long heard = 0;
        return heard;
    }
};

int RegisterClass_StayCounter();
IMPLEMENT_CLASS_HAS_INIT(StayCounter)
IMPLEMENT_OBJECT_SERIALIZE(StayCounter)

namespace
{
void CountStay(Object*, int, MessageData& data)
{
    if (data.GetData<CollisionRecord*>()->contacts.size() > 0)
        ++StayCounter::Heard();
}
}

void StayCounter::InitializeClass()
{
    RegisterMessageHandler(ClassID(StayCounter), kCollisionStay, &CountStay, kMessageDataCollision);
}

namespace
{
const int kBodies = 200;

class RestingScene
{
public:
    explicit RestingScene(bool handlers)
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClass_StayCounter();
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
        floor->QueryComponent<Transform>()->SetLocalScale(Vector3f(40, 1, 40));
        floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        m_Objects.push_back(floor);
        // Spheres of radius 0.5 in a 20 x 10 grid, 1.5 m apart, resting on the floor.
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject* ball = handlers ? CreateGameObject("Ball", "Transform", "StayCounter", nullptr)
                                        : CreateGameObject("Ball", "Transform", nullptr);
            ball->QueryComponent<Transform>()->SetPosition(Vector3f((i % 20 - 9.5f) * 1.5f, 0.5f, (i / 20 - 4.5f) * 1.5f));
            std::string error;
            AddComponent(*ball, ClassID(SphereCollider), nullptr, &error);
            AddComponent(*ball, ClassID(Rigidbody), nullptr, &error);
            m_Objects.push_back(ball);
        }
        // Settled and asleep: a resting pair keeps its contact and its stay.
        for (int step = 0; step < 100; ++step)
            Step();
    }

    ~RestingScene()
    {
        for (GameObject* object : m_Objects)
            DestroyObjectImmediateChecked(object);
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }

    void Step() { m_Manager->Simulate(0.02f); }

private:
    PhysicsManager* m_Manager;
    std::vector<GameObject*> m_Objects;
};

void RestingBodies(benchmark::State& state)
{
    RestingScene scene(state.range(0) != 0);
    StayCounter::Heard() = 0;
    long long steps = 0;
    for (auto _ : state)
    {
        scene.Step();
        ++steps;
    }
    state.counters["stays_per_step"] = steps > 0 ? double(StayCounter::Heard()) / double(steps) : 0;
}
}

BENCHMARK(RestingBodies)->Name("RestingBodies")->ArgName("handlers")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMicrosecond)->Repetitions(3);

// 50 character controllers each making one move through a level of boxes, through the
// engine (the component, the kit's collide and slide: three capsule sweeps or more a move),
// beside the same sweeps made with Bullet directly on an equal world: the kit tells each
// sweep it makes while a cycle of moves is recorded, and the floor repeats them in order,
// each controller ending its move where its next move starts. Both run side by side on the
// thread's CPU clock; "x_raw" is the engine's time over the floor's (goal at most 1.3), and
// "sweeps_per_move" how many sweeps a move made. The summary in PhysicsStepBenchmark.cpp
// prints the ratio.
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Kits/Physics/NxPhysics.h"

#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <vector>

namespace
{
const int kControllers = 50;
const int kBoxes = 100;

Vector3f BoxPosition(int i) { return Vector3f(float(i % 10) * 4 - 18, 0.25f, float(i / 10) * 4 - 18); }
Vector3f ControllerPosition(int i) { return Vector3f(float(i % 10) * 4 - 16, 1.08f, float(i / 10) * 4 - 16); }
const Vector3f kMove(0.05f, -0.02f, 0.03f);
// Back to the start every this many steps, so that the moves stay among the boxes.
const int kCycle = 100;

// One controller's move as the kit swept it.
struct RecordedMove
{
    int controller;
    std::vector<std::pair<btVector3, btVector3>> sweeps;  // from, to
    btVector3 end;
    btScalar radius = 0, height = 0;
};
using RecordedStep = std::vector<RecordedMove>;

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
    // One cycle from the start, as the timed loop runs it, with the sweeps of every move.
    std::vector<RecordedStep> RecordCycle()
    {
        std::vector<RecordedStep> steps(kCycle);
        Restart();
        NxSetControllerSweepObserver(&Observe, this);
        for (RecordedStep& step : steps)
        {
            for (int i = 0; i < kControllers; ++i)
            {
                m_Recording = &step.emplace_back();
                m_Recording->controller = i;
                m_Controllers[size_t(i)]->Move(kMove);
                const NxExtendedVec3& end = m_Controllers[size_t(i)]->GetKitController()->getPosition();
                m_Recording->end = btVector3(btScalar(end.x), btScalar(end.y), btScalar(end.z));
            }
        }
        NxSetControllerSweepObserver(nullptr, nullptr);
        Restart();
        return steps;
    }

private:
    static void Observe(const NxControllerSweep& sweep, void* self)
    {
        RecordedMove& move = *static_cast<EngineControllers*>(self)->m_Recording;
        move.radius = sweep.radius;
        move.height = sweep.height;
        move.sweeps.emplace_back(btVector3(sweep.from.x, sweep.from.y, sweep.from.z),
                                 btVector3(sweep.to.x, sweep.to.y, sweep.to.z));
    }

    RecordedMove* m_Recording = nullptr;
    PhysicsManager* m_Manager;
    std::vector<GameObject*> m_Objects;
    std::vector<CharacterController*> m_Controllers;
};

// The same level in a Bullet collision world, repeating recorded moves: each sweep of a
// capsule of the recorded size, then the controller placed where its move ended.
class RawSweeps
{
public:
    explicit RawSweeps(std::vector<RecordedStep> steps)
        : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Configuration),
          m_Floor(btVector3(30, 0.5f, 30)), m_Box(btVector3(0.5f, 0.25f, 0.5f)), m_Capsule(0.3f, 1.4f),
          m_Steps(std::move(steps))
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
        // One swept shape per size the moves used.
        for (const RecordedStep& step : m_Steps)
            for (const RecordedMove& move : step)
                if (!move.sweeps.empty() && m_Swept.count({move.radius, move.height}) == 0)
                    m_Swept.emplace(std::make_pair(move.radius, move.height),
                                    std::make_unique<btCapsuleShape>(move.radius, move.height));
    }
    ~RawSweeps()
    {
        for (auto& object : m_Objects)
            m_World.removeCollisionObject(object.get());
    }
    void Step()
    {
        for (const RecordedMove& move : m_Steps[size_t(m_Next++ % kCycle)])
        {
            btCollisionObject* character = m_Characters[size_t(move.controller)];
            if (!move.sweeps.empty())
            {
                const btCapsuleShape& shape = *m_Swept.find({move.radius, move.height})->second;
                for (const auto& sweep : move.sweeps)
                {
                    Callback callback(character, sweep.first, sweep.second);
                    m_World.convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), sweep.first),
                                            btTransform(btQuaternion::getIdentity(), sweep.second), callback, 0);
                    m_Hits += callback.hasHit() ? 1 : 0;
                }
            }
            character->getWorldTransform().setOrigin(move.end);
            m_World.updateSingleAabb(character);
        }
    }
    void Restart()
    {
        m_Next = 0;
        for (int i = 0; i < kControllers; ++i)
        {
            const Vector3f p = ControllerPosition(i);
            m_Characters[size_t(i)]->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            m_World.updateSingleAabb(m_Characters[size_t(i)]);
        }
    }
    double SweepsPerMove() const
    {
        double sweeps = 0, moves = 0;
        for (const RecordedStep& step : m_Steps)
            for (const RecordedMove& move : step)
            {
                sweeps += double(move.sweeps.size());
                moves += 1;
            }
        return moves > 0 ? sweeps / moves : 0;
    }
    long Hits() const { return m_Hits; }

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
    btCapsuleShape m_Capsule;
    std::map<std::pair<btScalar, btScalar>, std::unique_ptr<btCapsuleShape>> m_Swept;
    std::vector<std::unique_ptr<btCollisionObject>> m_Objects;
    std::vector<btCollisionObject*> m_Characters;
    std::vector<RecordedStep> m_Steps;
    size_t m_Next = 0;
    long m_Hits = 0;
};

void ControllerMoves(benchmark::State& state)
{
    EngineControllers engine;
    RawSweeps raw(engine.RecordCycle());
    int engineSteps = 0, rawSteps = 0;
    auto moveEngine = [&] {
        if (++engineSteps % kCycle == 0)
            engine.Restart();
        engine.Step();
    };
    auto moveRaw = [&] {
        if (++rawSteps % kCycle == 0)
            raw.Restart();
        raw.Step();
    };
    // Both sides start their cycles at the same step.
    RunSideBySide(state, kControllers, moveEngine, {{"raw", moveRaw}});
    state.counters["sweeps_per_move"] = raw.SweepsPerMove();
    if (raw.Hits() == 0)
        state.SkipWithError("the repeated sweeps met nothing: the worlds differ");
}
}

BENCHMARK(ControllerMoves)->Name("ControllerMoves")->Unit(benchmark::kMicrosecond)->Repetitions(3);

// Rigid body operations through the engine beside raw Bullet: a force on each of 1000
// bodies and one step, and a sweep of one body against a row of 100 colliders.
#include "Common/RunRecorder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace
{
const int kForceBodies = 1000;
const int kSweepColliders = 100;

// Unit boxes 3 apart in rows of 32, so neighbours never touch and the step has no contacts to
// solve. Body 999 is at column 7, row 31, which is (21, 93, 0).
Vector3f GridPosition(int i) { return Vector3f(float(i % 32) * 3, float(i / 32) * 3, 0); }

// The engine's classes, a physics manager and an empty scene.
class EngineWorld
{
public:
    // Class setup comes first, then the manager, which is in the global table before Make creates
    // the first object. The manager's solver settings are left as they are.
    EngineWorld()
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
    }
    ~EngineWorld()
    {
        // Objects first, then the table entry, then the manager, so that objects are destroyed
        // while their manager is still there.
        for (GameObject* object : m_Objects)
            DestroyObjectImmediateChecked(object);
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
    }
    // With body false the object has a collider but no rigid body, which makes it an obstacle. The
    // world keeps ownership; the reference is good until the world is destroyed.
    GameObject& Make(const Vector3f& position, bool body)
    {
        GameObject* object = body ? CreateGameObject("Body", "Transform", "BoxCollider", "Rigidbody", nullptr)
                                  : CreateGameObject("Box", "Transform", "BoxCollider", nullptr);
        object->QueryComponent<Transform>()->SetPosition(position);
        m_Objects.push_back(object);
        return *object;
    }
    PhysicsManager& Manager() { return *m_Manager; }

private:
    PhysicsManager* m_Manager;
    std::vector<GameObject*> m_Objects;
};

// Owns its shapes and bodies, and is the raw side of both benchmarks. Member order matters: the
// world comes after the parts it points to, and shapes before bodies, so that bodies are destroyed
// first.
struct RawWorld
{
    RawWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 6;
    }
    ~RawWorld()
    {
        // The bodies would otherwise be freed while the world still lists them.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    // Mass 0 gives a static body with zero inertia; a positive mass gives a moving one, with
    // inertia taken from the shape. The returned reference survives later calls, since the vector
    // holds pointers and the bodies themselves do not move.
    btRigidBody& Add(const Vector3f& position, float mass)
    {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(position.x, position.y, position.z));
        info.m_angularDamping = 0.05f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        // Bullet copies the world's gravity into a moving body when it is added, so the
        // constructor's setGravity applies to each body made here.
        world.addRigidBody(bodies.back().get());
        return *bodies.back();
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void EngineAddForceAndStep(benchmark::State& state)
{
    EngineWorld world;
    // The component pointers are collected up front, so looking them up is not part of the time.
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < kForceBodies; ++i)
        bodies.push_back(world.Make(GridPosition(i), true).QueryComponent<Rigidbody>());
    for (auto _ : state)
    {
        for (Rigidbody* body : bodies)
            body->AddForce(Vector3f(0, 9.81f, 0), kForceModeForce);
        world.Manager().Simulate(0.02f);
    }
}

void RawAddForceAndStep(benchmark::State& state)
{
    RawWorld world;
    std::vector<btRigidBody*> bodies;
    for (int i = 0; i < kForceBodies; ++i)
        bodies.push_back(&world.Add(GridPosition(i), 1));
    for (auto _ : state)
    {
        for (btRigidBody* body : bodies)
        {
            // For mass 1 this upward force of 9.81 cancels gravity, so the bodies stay at rest on
            // their grid however many iterations run. Bullet clears forces after the step, so it
            // is applied again each time.
            body->applyCentralForce(btVector3(0, 9.81f, 0));
            // Applying a force does not wake a body in Bullet. Since these do not move, they would
            // fall asleep and the step would then have almost nothing to do.
            body->activate();
        }
        world.world.stepSimulation(0.02f, 0, 0.02f);
    }
}

void EngineSweepTest(benchmark::State& state)
{
    EngineWorld world;
    // A 10 x 10 wall at z = 20 with 2 between centres. Collider 55 is at (0, 0, 20), straight
    // ahead of the swept box; its neighbours are 1 clear to each side. The box travels 19 before
    // its front at 0.5 meets the face at 19.5.
    for (int i = 0; i < kSweepColliders; ++i)
        world.Make(Vector3f(float(i % 10) * 2 - 10, float(i / 10) * 2 - 10, 20), false);
    Rigidbody& body = *world.Make(Vector3f(0, 0, 0), true).QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state)
        hits += body.SweepTest(Vector3f(0, 0, 1), 100, hit) ? 1 : 0;
    // Expected to be 1, as each sweep meets the same collider; the raw benchmark should show the
    // same.
    state.counters["hit"] = double(hits) / double(state.iterations());
}

void RawSweepTest(benchmark::State& state)
{
    RawWorld world;
    for (int i = 0; i < kSweepColliders; ++i)
        world.Add(Vector3f(float(i % 10) * 2 - 10, float(i / 10) * 2 - 10, 20), 0);
    // The swept box itself stays out of the world, as the engine's sweep leaves its own
    // body out.
    world.world.updateAabbs();
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btTransform start;
    start.setIdentity();
    int hits = 0;
    for (auto _ : state)
    {
        // Both poses share one rotation and differ only by 100 along z, so the box slides without
        // turning, over the engine's sweep distance.
        btTransform from = start, to = from;
        to.setOrigin(from.getOrigin() + btVector3(0, 0, 100));
        // Made anew for each sweep, as it keeps the nearest hit fraction found, here about 0.19.
        btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
        world.world.convexSweepTest(&shape, from, to, result);
        hits += result.hasHit() ? 1 : 0;
    }
    state.counters["hit"] = double(hits) / double(state.iterations());
}

// The summary in PhysicsStepBenchmark.cpp finds these four runs by name and repetition count, so a
// change here needs the same change there.
BENCHMARK(RawAddForceAndStep)->Name("AddForceAndStep/RawBullet")->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(EngineAddForceAndStep)->Name("AddForceAndStep/Engine")->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(RawSweepTest)->Name("SweepTest/RawBullet")->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(EngineSweepTest)->Name("SweepTest/Engine")->Unit(benchmark::kMicrosecond)->Repetitions(3);
}

// 1000 closest-hit raycasts into a scene of 500 box colliders, through the engine's physics
// manager beside the same rays with raw Bullet.
#include "Common/RunRecorder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const int kColliders = 500;
const int kRays = 1000;

// A 25 x 20 grid of unit boxes 2 apart in the plane z = 20.
Vector3f BoxPosition(int i) { return Vector3f(float(i % 25) * 2 - 25, float(i / 25) * 2 - 20, 20); }
// Rays along +z from a 40 x 25 grid one unit apart: about a quarter meet a box.
Vector3f RayOrigin(int i) { return Vector3f(float(i % 40) - 20, float(i / 40) - 12, 0); }

void EngineRaycasts(benchmark::State& state)
{
    Object::ClearClassRegistry();
    RegisterAllClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
    manager->Reset();
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = manager;
    manager->PhysicsLevelDestroyed();
    manager->Awake(kDefaultAwakeFromLoad);
    std::vector<GameObject*> objects;
    for (int i = 0; i < kColliders; ++i)
    {
        objects.push_back(CreateGameObject("Box", "Transform", "BoxCollider", nullptr));
        objects.back()->QueryComponent<Transform>()->SetPosition(BoxPosition(i));
    }
    int hits = 0;
    RaycastHit hit;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
            hits += manager->Raycast(Ray(RayOrigin(i), Vector3f(0, 0, 1)), 100, hit, -1) ? 1 : 0;
    state.counters["hits"] = double(hits) / double(state.iterations());
    for (GameObject* object : objects)
        DestroyObjectImmediateChecked(object);
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
    DestroySingleObject(manager);
}

void RawRaycasts(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < kColliders; ++i)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        btTransform pose;
        pose.setIdentity();
        const Vector3f p = BoxPosition(i);
        pose.setOrigin(btVector3(p.x, p.y, p.z));
        objects.back()->setWorldTransform(pose);
        objects.back()->setCollisionShape(&shape);
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            const Vector3f p = RayOrigin(i);
            const btVector3 from(p.x, p.y, p.z), to(p.x, p.y, p.z + 100);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
    state.counters["hits"] = double(hits) / double(state.iterations());
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}

BENCHMARK(RawRaycasts)->Name("Raycasts/RawBullet")->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(EngineRaycasts)->Name("Raycasts/Engine")->Unit(benchmark::kMicrosecond)->Repetitions(3);

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        const std::string engine = "Raycasts/Engine/repeats:3", raw = "Raycasts/RawBullet/repeats:3";
        if (Has(engine) && Has(raw) && Seconds(raw) > 0)
            std::printf("\n1000 raycasts into 500 colliders: engine %8.1f us, raw Bullet %8.1f us, %5.2fx "
                        "(goal: at most 1.3x)\n",
                        Seconds(engine) * 1e6, Seconds(raw) * 1e6, Seconds(engine) / Seconds(raw));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

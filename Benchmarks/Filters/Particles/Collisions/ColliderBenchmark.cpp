// The world particle collider's step over 5000 particles falling onto a floor (each one's
// last step cast and bounced), beside the same 5000 rays cast with Bullet's rayTest directly
// into a world holding the same box. Both sides start every run from the same copy of the
// particles. Goal: at most 1.3 times the raw rays. Counters: ns per particle ("ns"), the
// ratio ("x_raw") and particles per millisecond ("per_ms").
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace
{
const int kParticles = 5000;
const float kStep = 0.02f;

// 5000 particles of size 0.2 on a 100 x 50 grid just above the floor's top, falling at 10:
// each step's ray (0.2 long, plus half the size) meets the floor.
std::vector<Particle> FallingParticles()
{
    std::vector<Particle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i)
    {
        Particle& p = particles[size_t(i)];
        p.position = Vector3f(float(i % 100) * 0.18f - 9.0f, 0.05f, float(i / 100) * 0.36f - 9.0f);
        p.velocity = Vector3f(0, -10, 0);
        p.size = 0.2f;
        p.rotation = 0;
        p.angularVelocity = 0;
        p.energy = p.startEnergy = 5;
        p.color = ColorRGBA32(255, 255, 255, 255);
    }
    return particles;
}

struct EngineScene
{
    WorldParticleCollider* collider = nullptr;
};

EngineScene& GetEngineScene()
{
    static EngineScene scene = [] {
        EngineScene s;
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        PhysicsManager* manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        manager->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = manager;
        manager->PhysicsLevelDestroyed();
        manager->Awake(kDefaultAwakeFromLoad);
        GameObject* floor = CreateGameObject("Floor", "Transform", "BoxCollider", nullptr);
        floor->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
        GameObject* system =
            CreateGameObject("Rain", "Transform", "EllipsoidParticleEmitter", "WorldParticleCollider", nullptr);
        s.collider = system->QueryComponent<WorldParticleCollider>();
        return s;
    }();
    return scene;
}

void BM_ColliderStep(benchmark::State& state)
{
    WorldParticleCollider& collider = *GetEngineScene().collider;
    const std::vector<Particle> start = FallingParticles();
    std::vector<Particle> particles = start;
    ParticleSystemState systemState;
    systemState.worldSpace = true;

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape shape(btVector3(10, 0.5f, 10));
    btCollisionObject floor;
    btTransform pose;
    pose.setIdentity();
    pose.setOrigin(btVector3(0, -0.5f, 0));
    floor.setWorldTransform(pose);
    floor.setCollisionShape(&shape);
    world.addCollisionObject(&floor);
    world.updateAabbs();
    std::vector<Particle> raw = start;
    int rawHits = 0;

    RunSideBySide(
        state, double(kParticles),
        [&] {
            particles = start;
            collider.Step(particles, systemState, kStep);
            benchmark::DoNotOptimize(particles.data());
            benchmark::ClobberMemory();
        },
        {{"raw", [&] {
              raw = start;
              for (const Particle& p : raw)
              {
                  const Vector3f w = p.velocity * kStep;
                  const Vector3f o = p.position - w;
                  const float length = Magnitude(w) + p.size * 0.5f;
                  const Vector3f e = o + w * (length / Magnitude(w));
                  const btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
                  btCollisionWorld::ClosestRayResultCallback result(from, to);
                  world.rayTest(from, to, result);
                  rawHits += result.hasHit() ? 1 : 0;
              }
              benchmark::DoNotOptimize(rawHits);
              benchmark::ClobberMemory();
          }}});
    world.removeCollisionObject(&floor);
    state.counters["bounced"] = particles[0].velocity.y > 0 ? 1.0 : 0.0;
    state.counters["per_ms"] = state.counters["ns"] > 0 ? 1e6 / state.counters["ns"] : 0.0;
}
BENCHMARK(BM_ColliderStep)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

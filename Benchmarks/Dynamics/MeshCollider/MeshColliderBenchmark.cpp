// A mesh collider over a 20000-triangle mesh, each beside Bullet called directly on the same
// triangles in one run: cooking the mesh and making its triangle-mesh shape through the
// engine (a collider on an object scaled by 2 cooks its own mesh every time it is made)
// beside building the same btBvhTriangleMeshShape from the doubled vertices; and 1000
// closest-hit rays at the collider through the physics manager's raycast (the native path of
// Physics.Raycast) beside btCollisionWorld::rayTest against that shape. Goals: at most 1.3x.
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// 100 x 100 quads of two triangles over 101 x 101 vertices: a gently waved floor 10 x 10
// about the origin in the plane y = 0.
const int kSide = 100;
// 2 * 100 * 100 = 20000. Build passes this to Bullet as the triangle count, so it must match the
// 60000 indices GetFloor writes.
const int kTriangles = 2 * kSide * kSide;
const int kRays = 1000;
const float kScale = 2.0f;

struct Floor
{
    std::vector<Vector3f> vertices;
    // Sixteen bits are enough for 101 * 101 = 10201 vertices; a kSide above 255 would wrap the
    // indices.
    std::vector<uint16_t> indices;
};

// Built on the first call and then shared, so the engine's mesh and Bullet's copy come from the
// same triangles.
const Floor& GetFloor()
{
    static const Floor floor = [] {
        Floor f;
        for (int z = 0; z <= kSide; ++z)
            for (int x = 0; x <= kSide; ++x)
            {
                const float px = float(x) * 0.1f - 5.0f, pz = float(z) * 0.1f - 5.0f;
                f.vertices.push_back(Vector3f(px, 0.1f * std::sin(px) * std::cos(pz), pz));
            }
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
            {
                // The corners of one quad: b is the next vertex along x, c the one a row further
                // along z. For z = 1, x = 2 they are a = 103, b = 104, c = 204, d = 205.
                const uint16_t a = uint16_t(z * (kSide + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + kSide + 1),
                               d = uint16_t(c + 1);
                // Both triangles wind the same way, so their normals (by the right-hand rule)
                // point up, towards the rays.
                f.indices.insert(f.indices.end(), {a, c, b, b, c, d});
            }
        return f;
    }();
    return floor;
}

// Rays straight down from a 40 x 25 grid over the scaled floor (20 x 20): every one hits.
Vector3f RayOrigin(int i)
{
    // Ray 0 starts at (-9, 5, -8.5) and ray 999 at (8.55, 5, 8.3), inside the floor's edges at 10
    // and well above its waves, which reach 0.2 at most after scaling.
    return Vector3f(float(i % 40) * 0.45f - 9.0f, 5.0f, float(i / 40) * 0.7f - 8.5f);
}

struct Engine
{
    PhysicsManager* manager = nullptr;
    MeshCollider* collider = nullptr;
};

// The static sets up the engine once for both benchmarks and all their repetitions. The objects it
// points to are not destroyed here and last until the process ends.
const Engine& GetEngine()
{
    static const Engine engine = [] {
        Engine e;
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        e.manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        e.manager->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = e.manager;
        e.manager->PhysicsLevelDestroyed();
        e.manager->Awake(kDefaultAwakeFromLoad);

        const Floor& floor = GetFloor();
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        mesh->SetVertices(floor.vertices.data(), int(floor.vertices.size()));
        mesh->SetTrianglesUInt16(floor.indices.data(), int(floor.indices.size()), 0, false);
        GameObject* object = CreateGameObject("Floor", "Transform", nullptr);
        object->QueryComponent<Transform>()->SetLocalScale(Vector3f(kScale, kScale, kScale));
        std::string error;
        e.collider = static_cast<MeshCollider*>(AddComponent(*object, ClassID(MeshCollider), nullptr, &error));
        // There is no benchmark state here to mark as failed, so a missing collider ends the
        // program.
        if (e.collider == nullptr)
        {
            std::fprintf(stderr, "no mesh collider: %s\n", error.c_str());
            std::exit(1);
        }
        e.collider->SetSharedMesh(mesh->GetInstanceID());
        return e;
    }();
    return engine;
}

// The scaled floor as Bullet takes it.
struct BulletFloor
{
    std::vector<float> vertices;
    std::vector<int> indices;
    BulletFloor()
    {
        const Floor& floor = GetFloor();
        // The scale is baked into the vertices because the Bullet shape is built without one of
        // its own.
        for (const Vector3f& v : floor.vertices)
            vertices.insert(vertices.end(), {v.x * kScale, v.y * kScale, v.z * kScale});
        // Widened from 16 bits to int, to match the PHY_INTEGER type and the stride of three ints
        // given in Build.
        indices.assign(floor.indices.begin(), floor.indices.end());
    }
    // Bullet keeps pointers and copies nothing: the shape refers to triangles, which refers to
    // this object's vectors. Both must outlive the shape, and the vectors must not change
    // meanwhile. Pass an empty array, since each call adds a part to it.
    std::unique_ptr<btBvhTriangleMeshShape> Build(btTriangleIndexVertexArray& triangles)
    {
        btIndexedMesh part;
        part.m_numTriangles = kTriangles;
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(vertices.size() / 3);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        part.m_vertexStride = 3 * sizeof(float);
        triangles.addIndexedMesh(part, PHY_INTEGER);
        // The flags ask for quantized bounds and for the tree to be built at once, so the
        // constructor does the work that the cooking case is compared with.
        return std::make_unique<btBvhTriangleMeshShape>(&triangles, true, true);
    }
};

// One item per run, so "ns" is the time of one whole cook. The engine's side makes the same
// collider's shape again on each run.
void CookAndShape(benchmark::State& state)
{
    const Engine& engine = GetEngine();
    BulletFloor bullet;
    RunSideBySide(
        state, 1.0, [&] { engine.collider->Create(nullptr); },
        {{"bullet", [&] {
              // Declared before the shape so that it is destroyed after it. Freeing both falls
              // within the floor's measured time.
              btTriangleIndexVertexArray triangles;
              std::unique_ptr<btBvhTriangleMeshShape> shape = bullet.Build(triangles);
              benchmark::DoNotOptimize(shape.get());
          }}});
    // A collider sharing the mesh's data would have skipped the cooking, and the ratio would
    // compare unlike work. The error makes the whole run fail.
    if (engine.collider->SharesMeshData())
        state.SkipWithError("the scaled collider did not cook its own mesh");
}

void Rays(benchmark::State& state)
{
    const Engine& engine = GetEngine();
    BulletFloor bullet;
    btTriangleIndexVertexArray triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape = bullet.Build(triangles);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(shape.get());
    world.addCollisionObject(&object);
    world.updateAabbs();
    // Totals over all iterations. Each iteration runs both sides once, so equal worlds give equal
    // totals: 10 iterations in which every ray hits give 10000 each.
    int engineHits = 0, bulletHits = 0;
    RunSideBySide(
        state, double(kRays),
        [&] {
            RaycastHit hit;
            for (int i = 0; i < kRays; ++i)
                engineHits += engine.manager->Raycast(Ray(RayOrigin(i), Vector3f(0, -1, 0)), 100, hit, -1) ? 1 : 0;
        },
        {{"bullet", [&] {
              for (int i = 0; i < kRays; ++i)
              {
                  const Vector3f p = RayOrigin(i);
                  // Ends 100 below the origin, the same length as the engine's ray: from y = 5 to
                  // y = -95.
                  const btVector3 from(p.x, p.y, p.z), to(p.x, p.y - 100, p.z);
                  btCollisionWorld::ClosestRayResultCallback result(from, to);
                  world.rayTest(from, to, result);
                  bulletHits += result.hasHit() ? 1 : 0;
              }
          }}});
    // The object is declared after the world and so is destroyed first; it must leave the world
    // before that, or the world's destructor would reach a dead object.
    world.removeCollisionObject(&object);
    if (engineHits != bulletHits || engineHits == 0)
        state.SkipWithError("the engine and Bullet hit different rays");
}

// Repetitions(3) adds "/repeats:3" to the run's name, and PrintSummary looks the figures up by
// that full name. Change them together, or the ratio is silently left out.
BENCHMARK(CookAndShape)->Name("MeshCollider/Cook20000Triangles")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(Rays)->Name("MeshCollider/Raycast1000")->Unit(benchmark::kMicrosecond)->Repetitions(3);

class RatioReporter : public RunRecorder
{
public:
    // With kFastest each counter keeps its own minimum, so the printed ratio is the smallest of
    // the repetitions: 1.25, 1.10 and 1.20 give 1.10. It need not equal the smallest "ns" over the
    // smallest "bullet_ns".
    RatioReporter() : RunRecorder({RunRecorder::Clock::kCpu, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        Ratio("MeshCollider/Cook20000Triangles/repeats:3",
              "cooking 20000 triangles and making the shape / Bullet's own (goal <= 1.3)");
        Ratio("MeshCollider/Raycast1000/repeats:3", "1000 rays at the mesh collider / Bullet's rayTest (goal <= 1.3)");
    }

private:
    void Ratio(const char* run, const char* what) const
    {
        // A benchmark that the command line filtered out, or that failed, has no figures; its line
        // is dropped instead of showing 0.
        if (HasCounter(run, "x_bullet"))
            std::printf("  %-80s %6.2fx\n", what, Counter(run, "x_bullet"));
    }
};
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

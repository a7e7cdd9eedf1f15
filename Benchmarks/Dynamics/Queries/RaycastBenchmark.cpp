// 1000 closest-hit raycasts into a scene of 500 box colliders, through the engine's physics
// manager from C++ and through Physics.Raycast from a script, beside the same rays with raw
// Bullet.
#include "Common/RunRecorder.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Ray.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
// BoxPosition fills its grid exactly with 500 boxes (25 * 20), and RayOrigin its own with 1000
// rays (40 * 25). Boxes sit at odd x and even y, rays at whole numbers, so a ray hits when its x
// is odd and its y even: 20 of 40 columns and 13 of 25 rows, or 260 hits.
const int kColliders = 500;
const int kRays = 1000;

// A 25 x 20 grid of unit boxes 2 apart in the plane z = 20.
Vector3f BoxPosition(int i) { return Vector3f(float(i % 25) * 2 - 25, float(i / 25) * 2 - 20, 20); }
// Rays along +z from a 40 x 25 grid one unit apart: about a quarter meet a box.
// (QueryBench.cs casts the same rays.)
Vector3f RayOrigin(int i) { return Vector3f(float(i % 40) - 20, float(i / 40) - 12, 0); }

// The signature of a Mono unmanaged thunk for a static method without arguments that returns an
// int. Mono adds the last parameter, through which a managed exception comes back instead of
// unwinding through the C++ caller.
typedef int (*ScriptLoop)(MonoException** exception);

// The engine with the scripting API and the boxes, made once for the C++ and the script rays.
struct EngineScene
{
    PhysicsManager* manager = nullptr;
    // Runs the script's whole loop of rays in one call, so the step from C++ into managed code is
    // paid once per iteration and not once per ray.
    ScriptLoop scriptRaycasts = nullptr;
};

// The static is filled by the first caller and shared from then on, so the engine and script
// benchmarks query the same colliders. Nothing tears the scene down; it lives until the process
// ends. A run of only the raw benchmark never builds it.
const EngineScene& GetEngineScene()
{
    static EngineScene scene = [] {
        EngineScene s;
        // The script runtime is started before the engine's classes are registered and before the
        // script manager is created. Without it neither benchmark here can run, so the program
        // stops.
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        // The script manager reads its assemblies relative to the current folder.
        char pattern[] = "/tmp/tolvu-querybench-XXXXXX";
        // mkdtemp writes the unique name over the X characters in place, which is why the pattern
        // is a local array and not a pointer to a literal.
        const std::string folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/Managed");
        std::filesystem::copy_file(TOLVU_MANAGED_DIR "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll");
        // The current folder belongs to the whole process, so it is changed only around the
        // loading of the assemblies and then put back.
        const std::string previous = std::filesystem::current_path().string();
        std::filesystem::current_path(folder);
        MonoManager* mono = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = mono;
        mono->SetAssemblyNames({"TolvuEngine.dll"});
        const bool loaded = mono->ReloadAssemblies(mono->GetAvailableAssemblies()) == kAssembliesLoaded;
        // Restored before the folder is deleted, so the process does not stand in a removed
        // directory, and before the next assembly is opened, so that a relative path to it starts
        // from the original folder.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        // Each lookup passes a null on to the next, so a failed load, a missing assembly, a
        // missing class and a missing method all end in the one check below. The 0 asks for the
        // overload without parameters.
        MonoAssembly* bench = loaded ? mono_domain_assembly_open(mono_domain_get(), TOLVU_QUERY_BENCH_ASSEMBLY) : nullptr;
        MonoClass* loops = bench ? mono_class_from_name(mono_assembly_get_image(bench), "TolvuQueryBench", "Loops") : nullptr;
        MonoMethod* raycasts = loops ? mono_class_get_method_from_name(loops, "Raycasts", 0) : nullptr;
        if (raycasts == nullptr)
        {
            fprintf(stderr, "cannot load the scripting API and %s\n", TOLVU_QUERY_BENCH_ASSEMBLY);
            exit(1);
        }
        // The thunk is a plain C function pointer to the managed method, so the timed call avoids
        // the argument arrays and boxed result of mono_runtime_invoke.
        s.scriptRaycasts = reinterpret_cast<ScriptLoop>(mono_method_get_unmanaged_thunk(raycasts));

        s.manager = static_cast<PhysicsManager*>(Object::CreateByClassID(ClassID(PhysicsManager)));
        s.manager->Reset();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = s.manager;
        s.manager->PhysicsLevelDestroyed();
        s.manager->Awake(kDefaultAwakeFromLoad);
        // The boxes have no rigid body and their pointers are not kept, because the scene is never
        // taken apart. It is never stepped either; the rays query it as it was placed.
        for (int i = 0; i < kColliders; ++i)
            CreateGameObject("Box", "Transform", "BoxCollider", nullptr)->QueryComponent<Transform>()->SetPosition(BoxPosition(i));
        return s;
    }();
    return scene;
}

void EngineRaycasts(benchmark::State& state)
{
    // Fetched before the loop, so building the scene on first use stays out of the time.
    PhysicsManager& manager = *GetEngineScene().manager;
    int hits = 0;
    RaycastHit hit;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
            hits += manager.Raycast(Ray(RayOrigin(i), Vector3f(0, 0, 1)), 100, hit, -1) ? 1 : 0;
    // The mean hits per iteration. It should be the same for all three benchmarks, which shows
    // that they cast the same rays into the same boxes.
    state.counters["hits"] = double(hits) / double(state.iterations());
}

void ScriptRaycasts(benchmark::State& state)
{
    const ScriptLoop loop = GetEngineScene().scriptRaycasts;
    int hits = 0;
    for (auto _ : state)
    {
        // Cleared before each call, so a non-null value afterwards can only come from this call.
        MonoException* exception = nullptr;
        hits += loop(&exception);
        if (exception != nullptr)
        {
            // Marks the run as failed so that its time is not reported as a result. The loop must
            // still be left by hand, since the call does not end it.
            state.SkipWithError("the script's rays threw");
            break;
        }
    }
    state.counters["hits"] = double(hits) / double(state.iterations());
}

void RawRaycasts(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    // One shape serves all 500 objects, as Bullet lets collision objects share one. It is declared
    // before them, so it outlives them.
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < kColliders; ++i)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        btTransform pose;
        pose.setIdentity();
        const Vector3f p = BoxPosition(i);
        pose.setOrigin(btVector3(p.x, p.y, p.z));
        // Pose and shape are set before the object is added, because the world works out its
        // bounding box from both at that moment.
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
            // A new callback for each ray, because it remembers the nearest hit fraction so far.
            // Reused, it would carry one ray's hit over into the next.
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
    state.counters["hits"] = double(hits) / double(state.iterations());
    // The objects are destroyed before the world, which holds plain pointers to them, so they are
    // taken out first.
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}

// One iteration is 1000 rays, so a figure in microseconds reads equally as nanoseconds per ray:
// 300 us is 300 ns each.
BENCHMARK(RawRaycasts)->Name("Raycasts/RawBullet")->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(EngineRaycasts)->Name("Raycasts/Engine")->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(ScriptRaycasts)->Name("Raycasts/Script")->Unit(benchmark::kMicrosecond)->Repetitions(3);

// Finds the runs by the names registered above plus the "/repeats:3" that Repetitions(3) adds.
// Each line is printed only if its runs took place.
class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kReal, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        const std::string engine = "Raycasts/Engine/repeats:3", raw = "Raycasts/RawBullet/repeats:3",
                          script = "Raycasts/Script/repeats:3";
        if (Has(engine) && Has(raw) && Seconds(raw) > 0)
            std::printf("\n1000 raycasts into 500 colliders: engine %8.1f us, raw Bullet %8.1f us, %5.2fx "
                        "(goal: at most 1.3x)\n",
                        Seconds(engine) * 1e6, Seconds(raw) * 1e6, Seconds(engine) / Seconds(raw));
        // This line needs only the script and raw runs. If the engine run is absent, its ratio
        // prints as 0.00 instead of dividing by nothing.
        if (Has(script) && Has(raw) && Seconds(raw) > 0)
            std::printf("the same from a script:           %8.1f us, %5.2fx raw Bullet, %5.2fx the engine from C++\n",
                        Seconds(script) * 1e6, Seconds(script) / Seconds(raw),
                        Has(engine) && Seconds(engine) > 0 ? Seconds(script) / Seconds(engine) : 0.0);
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

// The wind a tree reads before it draws: ComputeTotalWind over 16 enabled zones (eight
// directional, turned, and eight spherical, around the boxes) at 1000 tree boxes, recorded
// per tree ("ns_per_tree").
#include "Common/LinkedClasses.h"
#include "Runtime/Filters/Misc/WindZone.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kZones = 16;
const int kTrees = 1000;

void MakeZones()
{
    // The library calls the benchmark body again for each repetition and while it settles the
    // iteration count; without this guard each call would add another 16 zones.
    static bool made = false;
    if (made)
        return;
    made = true;
    RegisterLinkedClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
    for (int i = 0; i < kZones; ++i)
    {
        GameObject* gameObject = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        Transform& transform = *gameObject->QueryComponent<Transform>();
        WindZone& zone = *gameObject->QueryComponent<WindZone>();
        if (i % 2 == 0)
        {
            transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), float(i) * 0.3f));
        }
        else
        {
            zone.SetMode(WindZone::kSpherical);
            zone.SetRadius(30);
            // Odd i only, so x runs from -35 to 35 in steps of 10 and z alternates between -5 and
            // 15.
            transform.SetPosition(Vector3f(float(i) * 5 - 40, 0, float(i % 4) * 10 - 15));
        }
    }
}

void BM_TotalWindPerTree(benchmark::State& state)
{
    MakeZones();
    std::vector<AABB> boxes;
    // A grid of 40 columns by 25 rows, 2 apart: i = 41 gives x = -38 and z = -23, by the integer
    // division.
    for (int i = 0; i < kTrees; ++i)
        boxes.push_back(AABB(Vector3f(float(i % 40) * 2 - 40, 2, float(i / 40) * 2 - 25), Vector3f(1, 2, 1)));
    const WindZoneList& zones = GetWindZoneList();
    float sum = 0;
    for (auto _ : state)
    {
        for (const AABB& box : boxes)
        {
            float wind[4];
            ComputeTotalWind(zones, box, 1.5f, wind);
            sum += wind[0] + wind[3];
        }
        // Keeps the sum observable, so the wind calls feeding it cannot be optimized away.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["zones"] = double(zones.size());
    // The rate divides by the elapsed seconds and the inversion turns it over, leaving nanoseconds
    // per tree: one iteration of 50 microseconds gives 1e-6 / 5e-5 = 0.02, inverted 50.
    state.counters["ns_per_tree"] =
        benchmark::Counter(double(kTrees) * double(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TotalWindPerTree)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

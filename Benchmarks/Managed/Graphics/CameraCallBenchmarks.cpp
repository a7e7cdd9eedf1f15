// Camera calls of scripts beside their floors, interleaved in one run: camera.fieldOfView and
// camera.ScreenPointToRay from C#, each beside a raw internal call that reads the native
// pointer straight from the wrapper and calls the same engine operation ("x_raw": the goal is
// at most 1.5). And the conversion of a 16-character ASCII shader property name, whose heap
// allocations per conversion are counted ("allocations": the goal is 0).
#include "GraphicsBenchSetup.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/MonoUtility.h"

#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

namespace
{
const int kCalls = 1000;

float RawFieldOfView(MonoObject* camera) { return GraphicsBenchNative<Camera>(camera)->GetFov(); }

Ray RawScreenPointToRay(MonoObject* camera, Vector3f* position)
{
    return GraphicsBenchNative<Camera>(camera)->ScreenPointToRay(Vector2f(position->x, position->y));
}

const GraphicsBenchRawCall kRawFieldOfView("RawFieldOfView", reinterpret_cast<const void*>(&RawFieldOfView));
const GraphicsBenchRawCall kRawScreenPointToRay("RawScreenPointToRay",
                                                reinterpret_cast<const void*>(&RawScreenPointToRay));

void FieldOfView(benchmark::State& state)
{
    RunSideBySide(state, kCalls, GraphicsBenchRunner("FieldOfView"), {{"raw", GraphicsBenchRunner("RawFieldOfViewLoop")}});
}

void ScreenPointToRay(benchmark::State& state)
{
    RunSideBySide(state, kCalls, GraphicsBenchRunner("ScreenPointToRay"),
                  {{"raw", GraphicsBenchRunner("RawScreenPointToRayLoop")}});
}

// A name of 16 units, the length of most built-in ones ("_MainTex_TexelSi").
void PropertyNameOf16Characters(benchmark::State& state)
{
    GetGraphicsBenchLoops();
    MonoString* name = mono_string_new(mono_domain_get(), "_ReflectionColor");
    ManagedStringToPropertyName(name); // interned once before the count
    long allocations = 0;
    int64_t conversions = 0;
    for (auto _ : state)
    {
        const long before = AllocationCount();
        for (int i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(ManagedStringToPropertyName(name).index);
        }
        allocations += AllocationCount() - before;
        conversions += kCalls;
    }
    state.SetItemsProcessed(conversions);
    state.counters["allocations"] = conversions > 0 ? double(allocations) / double(conversions) : 0.0;
}
} // namespace

BENCHMARK(FieldOfView);
BENCHMARK(ScreenPointToRay);
BENCHMARK(PropertyNameOf16Characters);

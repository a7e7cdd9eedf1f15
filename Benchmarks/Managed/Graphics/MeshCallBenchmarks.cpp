// mesh.vertices set and read for 10,000 positions from C# beside memcpy of the same 120,000
// bytes in and out: the block copies are the floor; the case adds the two calls, the array the
// getter makes and the mesh's bookkeeping. Goal: at most 1.5 times the floor ("x_memcpy").
#include "GraphicsBenchSetup.h"

#include "Runtime/Math/Vector3.h"

#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const int kVertices = 10000;

void MeshVertices(benchmark::State& state)
{
    const auto run = GraphicsBenchRunner("MeshVertices");
    run(); // the mesh made and sized before the timing
    std::vector<Vector3f> source(kVertices), stored(kVertices), back(kVertices);
    for (int i = 0; i < kVertices; ++i)
        source[size_t(i)] = Vector3f(float(i), 0, 0);
    auto copies = [&] {
        std::memcpy(stored.data(), source.data(), sizeof(Vector3f) * kVertices);
        benchmark::ClobberMemory();
        std::memcpy(back.data(), stored.data(), sizeof(Vector3f) * kVertices);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    };
    RunSideBySide(state, kVertices, run, {{"memcpy", copies}});
}
} // namespace

BENCHMARK(MeshVertices);

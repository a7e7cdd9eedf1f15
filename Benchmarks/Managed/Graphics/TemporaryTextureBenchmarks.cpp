// A steady frame of the temporary render texture pool from C#: two GetTemporary(256, 256) and
// their two ReleaseTemporary, then the pool's once-a-frame collection. After the first frame
// made the two textures, a frame hands the same two out again and makes no heap allocation:
// "allocations" counts the mallocs of a frame (the goal is 0).
#include "GraphicsBenchSetup.h"

#include "Runtime/Graphics/RenderBufferManager.h"

#include "Common/AllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
void TemporaryTextureFrame(benchmark::State& state)
{
    GraphicsBenchDevice();
    const auto run = GraphicsBenchRunner("TemporaryTextureFrame");
    auto frame = [&] {
        run();
        GetRenderBufferManager().GarbageCollectTemporaryBuffers();
    };
    frame(); // the two textures made
    frame();
    long allocations = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const long before = AllocationCount();
        frame();
        allocations += AllocationCount() - before;
        ++frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["allocations"] = frames > 0 ? double(allocations) / double(frames) : 0.0;
    if (allocations != 0)
        state.SkipWithError("a steady frame of the temporary pool allocated");
}
} // namespace

BENCHMARK(TemporaryTextureFrame);

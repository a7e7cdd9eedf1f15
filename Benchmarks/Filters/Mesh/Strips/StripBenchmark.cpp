// Triangle strips: Stripify of a grid of 100 x 100 vertices (99 x 99 quads, 19602
// triangles) beside the peer
// library's stripifier on the same list (goal: at most 5 times its time), and Stripify of
// 5000 and of 20000 separate triangles (goal: the four times larger list within 5 times the
// time, so that no attempt costs time in proportion to the whole mesh).
#include "Common/RunRecorder.h"
#include "Runtime/Filters/Mesh/TriStripper.h"

#include <benchmark/benchmark.h>

#if TOLVU_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
// A grid of n x n vertices: (n - 1)^2 quads of two triangles, wound alike.
std::vector<uint32_t> Grid(uint32_t n)
{
    std::vector<uint32_t> list;
    for (uint32_t y = 0; y + 1 < n; ++y)
        for (uint32_t x = 0; x + 1 < n; ++x)
        {
            const uint32_t v = y * n + x, right = v + 1, up = v + n, diagonal = up + 1;
            list.insert(list.end(), {v, up, right, right, up, diagonal});
        }
    return list;
}

std::vector<uint32_t> Separate(uint32_t triangles)
{
    std::vector<uint32_t> list(size_t(triangles) * 3);
    for (uint32_t i = 0; i < list.size(); ++i)
        list[i] = i;
    return list;
}

void RunStripify(benchmark::State& state, const std::vector<uint32_t>& list)
{
    std::vector<uint32_t> strip;
    size_t length = 0;
    for (auto _ : state)
    {
        if (Stripify(list.data(), int(list.size()), strip) != 1)
        {
            state.SkipWithError("Stripify made no strip");
            return;
        }
        length = strip.size();
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["triangles"] = double(list.size() / 3);
    state.counters["strip_indices"] = double(length);
}

void StripifyGrid(benchmark::State& state) { RunStripify(state, Grid(100)); }
void StripifySeparate5000(benchmark::State& state) { RunStripify(state, Separate(5000)); }
void StripifySeparate20000(benchmark::State& state) { RunStripify(state, Separate(20000)); }

#if TOLVU_HAVE_MESHOPTIMIZER
void PeerGrid(benchmark::State& state)
{
    const std::vector<uint32_t> list = Grid(100);
    std::vector<uint32_t> strip(meshopt_stripifyBound(list.size()));
    size_t length = 0;
    for (auto _ : state)
    {
        // No restart index: degenerate triangles join the strips, as Stripify joins them.
        length = meshopt_stripify(strip.data(), list.data(), list.size(), 100 * 100, 0);
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["triangles"] = double(list.size() / 3);
    state.counters["strip_indices"] = double(length);
}
BENCHMARK(PeerGrid)->Name("Peer/Grid100")->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(StripifyGrid)->Name("Stripify/Grid100")->Unit(benchmark::kMicrosecond);
BENCHMARK(StripifySeparate5000)->Name("Stripify/Separate5000")->Unit(benchmark::kMicrosecond);
BENCHMARK(StripifySeparate20000)->Name("Stripify/Separate20000")->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\n");
        Ratio("Stripify/Grid100", "Peer/Grid100", "grid of 19602 triangles / the peer's stripifier (goal <= 5)");
        Ratio("Stripify/Separate20000", "Stripify/Separate5000",
              "20000 separate triangles / 5000 (goal <= 5; linear is 4)");
        for (const char* run : {"Stripify/Grid100", "Peer/Grid100"})
            if (HasCounter(run, "strip_indices"))
                std::printf("  %-22s %6.0f strip indices\n", run, Counter(run, "strip_indices"));
    }

private:
    void Ratio(const char* run, const char* floor, const char* what) const
    {
        if (Has(run) && Has(floor) && Seconds(floor) > 0)
            std::printf("  %-62s %6.2fx\n", what, Seconds(run) / Seconds(floor));
        else if (Has(run))
            std::printf("  %-62s (no %s in this run)\n", what, floor);
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

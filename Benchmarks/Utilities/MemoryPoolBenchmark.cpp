// Pool allocate/free against malloc/free of the same sizes, in the same run.
// Two patterns: a batch (allocate 4096 blocks, then free them all in shuffled order)
// and churn (a working set of 1024 live blocks where each step frees one block at a
// random slot and allocates a replacement). Every block is written once so neither
// side's allocation can be optimised away. The summary prints malloc time / pool time.
// The batch of 512-byte blocks (2 MB) is where the heap gives memory back to the
// system after every batch and takes it again, while the pool keeps its bubbles.
#include "Runtime/Utilities/MemoryPool.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
const int kBatch = 4096;
const int kWorkingSet = 1024;
const int kChurnSteps = 4096;

struct PoolSource
{
    explicit PoolSource(size_t size) : pool(false, "bench", size, 32768) {}
    void* Allocate() { return pool.Allocate(); }
    void Free(void* p) { pool.Deallocate(p); }
    MemoryPool pool;
};

struct MallocSource
{
    explicit MallocSource(size_t size) : size(size) {}
    void* Allocate() { return std::malloc(size); }
    void Free(void* p) { std::free(p); }
    size_t size;
};

std::vector<int> Shuffled(int count, int range)
{
    std::mt19937 random(12345);
    std::vector<int> indices(count);
    for (int i = 0; i < count; ++i)
        indices[i] = int(random() % unsigned(range));
    return indices;
}

template <class Source>
void Batch(benchmark::State& state)
{
    Source source(size_t(state.range(0)));
    std::vector<void*> blocks(kBatch);
    std::vector<int> order(kBatch);
    for (int i = 0; i < kBatch; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            blocks[i] = source.Allocate();
            *static_cast<char*>(blocks[i]) = char(i);
        }
        benchmark::ClobberMemory();
        for (int i : order)
            source.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template <class Source>
void Churn(benchmark::State& state)
{
    Source source(size_t(state.range(0)));
    std::vector<void*> live(kWorkingSet);
    for (void*& p : live)
        p = source.Allocate();
    const std::vector<int> slots = Shuffled(kChurnSteps, kWorkingSet);
    for (auto _ : state)
    {
        for (int slot : slots)
        {
            source.Free(live[slot]);
            live[slot] = source.Allocate();
            *static_cast<char*>(live[slot]) = char(slot);
        }
        benchmark::ClobberMemory();
    }
    for (void* p : live)
        source.Free(p);
    state.SetItemsProcessed(state.iterations() * kChurnSteps);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int size : {16, 56, 128, 512})
        b->Arg(size);
}

BENCHMARK_TEMPLATE(Batch, PoolSource)->Name("Pool/Batch")->Apply(Sizes);
BENCHMARK_TEMPLATE(Batch, MallocSource)->Name("Malloc/Batch")->Apply(Sizes);
BENCHMARK_TEMPLATE(Churn, PoolSource)->Name("Pool/Churn")->Apply(Sizes);
BENCHMARK_TEMPLATE(Churn, MallocSource)->Name("Malloc/Churn")->Apply(Sizes);

// Prints the usual table, remembering each run's time for the ratio summary.
class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nmalloc/free time divided by pool time (above 1: the pool is faster)\n");
        for (const std::string& name : Order())
        {
            if (name.rfind("Pool/", 0) != 0)
                continue;
            double poolTime = Time(name);
            const std::string baseline = "Malloc/" + name.substr(5);
            if (!Has(baseline) || poolTime <= 0)
                continue;
            std::printf("  %-16s %6.2fx\n", name.substr(5).c_str(), Time(baseline) / poolTime);
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

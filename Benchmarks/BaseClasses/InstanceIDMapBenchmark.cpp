// Reference resolution through the instance-ID map against the same look-ups in
// std::unordered_map<int, Object*> (the baseline) and in sparsehash's dense_hash_map
// with the same Jenkins hash (for reference), in the same run.
// 100k live objects are made through the class factory; each iteration resolves 10M
// references (PPtr<Object>) whose IDs were drawn beforehand, either at random over all
// live objects or in creation order. The baseline map holds the same (ID, object)
// pairs and answers the same ID sequence. The summary prints unordered_map time /
// ID-map time and dense_hash_map time / ID-map time (above 1: the ID map is faster).
// In creation order the baseline's identity hash walks its buckets in memory order,
// which the scrambling hash of the ID map gives up by design.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"

#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
const int kLiveObjects = 100000;
const int kResolutions = 10000000;

struct World
{
    World()
    {
        dense.set_empty_key(-1);
        dense.set_deleted_key(-2);
        dense.resize(0x20000);
        RegisterAllClasses();
        Object::InitializeClasses();
        for (int i = 0; i < kLiveObjects; ++i)
        {
            Object* o = Object::CreateByClassID(ClassID(EditorExtension));
            objects.push_back(o);
            baseline.emplace(o->GetInstanceID(), o);
            dense[o->GetInstanceID()] = o;
        }
        std::mt19937 random(2024);
        randomOrder.resize(kResolutions);
        sequentialOrder.resize(kResolutions);
        for (int i = 0; i < kResolutions; ++i)
        {
            randomOrder[i] = PPtr<Object>::FromInstanceID(objects[random() % kLiveObjects]->GetInstanceID());
            sequentialOrder[i] = PPtr<Object>::FromInstanceID(objects[i % kLiveObjects]->GetInstanceID());
        }
    }
    std::vector<Object*> objects;
    std::unordered_map<int, Object*> baseline;
    google::dense_hash_map<int32_t, Object*, InstanceIDHash> dense;
    std::vector<PPtr<Object>> randomOrder;
    std::vector<PPtr<Object>> sequentialOrder;
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}

const std::vector<PPtr<Object>>& Order(World& world, int pattern)
{
    return pattern == 0 ? world.randomOrder : world.sequentialOrder;
}

void IDMapResolve(benchmark::State& state)
{
    World& world = GetWorld();
    const std::vector<PPtr<Object>>& refs = Order(world, int(state.range(0)));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (const PPtr<Object>& ref : refs)
            sum += reinterpret_cast<uintptr_t>(static_cast<Object*>(ref));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(refs.size()));
}

void UnorderedMapResolve(benchmark::State& state)
{
    World& world = GetWorld();
    const std::vector<PPtr<Object>>& refs = Order(world, int(state.range(0)));
    const std::unordered_map<int, Object*>& map = world.baseline;
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (const PPtr<Object>& ref : refs)
        {
            std::unordered_map<int, Object*>::const_iterator it = map.find(ref.GetInstanceID());
            sum += reinterpret_cast<uintptr_t>(it != map.end() ? it->second : nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(refs.size()));
}

void DenseHashMapResolve(benchmark::State& state)
{
    World& world = GetWorld();
    const std::vector<PPtr<Object>>& refs = Order(world, int(state.range(0)));
    const google::dense_hash_map<int32_t, Object*, InstanceIDHash>& map = world.dense;
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (const PPtr<Object>& ref : refs)
        {
            auto it = map.find(ref.GetInstanceID());
            sum += reinterpret_cast<uintptr_t>(it != map.end() ? it->second : nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(refs.size()));
}

void Patterns(benchmark::internal::Benchmark* b)
{
    b->ArgName("sequential")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(IDMapResolve)->Name("IDMap/Resolve")->Apply(Patterns);
BENCHMARK(UnorderedMapResolve)->Name("UnorderedMap/Resolve")->Apply(Patterns);
BENCHMARK(DenseHashMapResolve)->Name("DenseHashMap/Resolve")->Apply(Patterns);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                if (!times.count(run.benchmark_name()))
                    order.push_back(run.benchmark_name());
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
    }
    void PrintRatios() const
    {
        for (const char* peer : {"UnorderedMap/", "DenseHashMap/"})
        {
            std::printf("\n%s time divided by ID-map time (above 1: the ID map is faster)\n", peer);
            for (const std::string& name : order)
            {
                if (name.rfind("IDMap/", 0) != 0)
                    continue;
                auto baseline = times.find(peer + name.substr(6));
                if (baseline == times.end() || times.at(name) <= 0)
                    continue;
                std::printf("  %-28s %6.2fx\n", name.substr(6).c_str(), baseline->second / times.at(name));
            }
        }
    }
    std::map<std::string, double> times;
    std::vector<std::string> order;
};
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

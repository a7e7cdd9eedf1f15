// Reference resolution through the instance-ID map against the same look-ups in
// std::unordered_map<int, Object*> (the baseline) and in sparsehash's dense_hash_map
// with the same Jenkins hash (for reference), in the same run.
//
// 100k live objects are made through the class factory, in one of two worlds:
//   fresh:   100k objects made in a row, so their IDs are one dense run;
//   churned: 100k objects made, then 18 waves that each destroy 50k random live objects
//            and make 50k new ones, as levels and effects come and go in a running game;
//            the live IDs end up scattered over a range of 1M.
// Each iteration resolves 10M references (PPtr<Object>) whose IDs were drawn beforehand,
// either at random over the live objects or in creation order. The baselines hold the
// same (ID, object) pairs, built through the same inserts and erases, and answer the
// same ID sequence. The summary prints peer time / ID-map time (above 1: the ID map is
// faster).
//
// On a fresh world the baseline's identity hash is a perfect hash (every ID has a bucket
// of its own), and in creation order it walks its buckets in memory order. The ID map
// keeps runs of consecutive IDs in neighbouring buckets too, but mixes the runs' places so
// that strided IDs still spread.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>
#include <sparsehash/dense_hash_map>

#include <algorithm>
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
const int kChurnWaves = 18;
const int kChurnPerWave = 50000;

typedef google::dense_hash_map<int32_t, Object*, InstanceIDHash> DenseMap;

class World
{
public:
    explicit World(bool churned)
    {
        m_Dense.set_empty_key(-1);
        m_Dense.set_deleted_key(-2);
        m_Dense.resize(0x20000);
        std::mt19937 random(2024);
        for (int i = 0; i < kLiveObjects; ++i)
            Make();
        if (churned)
        {
            for (int wave = 0; wave < kChurnWaves; ++wave)
            {
                std::shuffle(m_Live.begin(), m_Live.end(), random);
                for (int i = 0; i < kChurnPerWave; ++i)
                {
                    Object* o = m_Live.back();
                    m_Live.pop_back();
                    m_Baseline.erase(o->GetInstanceID());
                    m_Dense.erase(o->GetInstanceID());
                    DestroySingleObject(o);
                }
                for (int i = 0; i < kChurnPerWave; ++i)
                    Make();
            }
        }
        // Creation order is descending instance-ID order.
        std::vector<int> ids;
        for (Object* o : m_Live)
            ids.push_back(o->GetInstanceID());
        std::sort(ids.begin(), ids.end(), std::greater<int>());
        m_Random.resize(kResolutions);
        m_CreationOrder.resize(kResolutions);
        for (int i = 0; i < kResolutions; ++i)
        {
            m_Random[i] = PPtr<Object>::FromInstanceID(ids[random() % ids.size()]);
            m_CreationOrder[i] = PPtr<Object>::FromInstanceID(ids[i % ids.size()]);
        }
    }

    ~World()
    {
        for (Object* o : m_Live)
            DestroySingleObject(o);
    }

    const std::vector<PPtr<Object>>& References(int pattern) const { return pattern == 0 ? m_Random : m_CreationOrder; }
    const std::unordered_map<int, Object*>& Baseline() const { return m_Baseline; }
    const DenseMap& Dense() const { return m_Dense; }

private:
    void Make()
    {
        Object* o = Object::CreateByClassID(ClassID(EditorExtension));
        m_Live.push_back(o);
        m_Baseline.emplace(o->GetInstanceID(), o);
        m_Dense[o->GetInstanceID()] = o;
    }

    std::vector<Object*> m_Live;
    std::unordered_map<int, Object*> m_Baseline;
    DenseMap m_Dense;
    std::vector<PPtr<Object>> m_Random;
    std::vector<PPtr<Object>> m_CreationOrder;
};

// One world at a time, so that the ID map holds only the objects measured.
const World& GetWorld(bool churned)
{
    static World* world = nullptr;
    static bool worldIsChurned = false;
    if (world == nullptr || worldIsChurned != churned)
    {
        static bool registered = (RegisterLinkedClasses(), Object::InitializeClasses(), true);
        (void)registered;
        delete world;
        world = new World(churned);
        worldIsChurned = churned;
    }
    return *world;
}

template<class Resolve>
void Run(benchmark::State& state, const std::vector<PPtr<Object>>& refs, Resolve resolve)
{
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (const PPtr<Object>& ref : refs)
            sum += reinterpret_cast<uintptr_t>(resolve(ref));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(refs.size()));
}

void IDMapResolve(benchmark::State& state)
{
    const World& world = GetWorld(state.range(0) != 0);
    Run(state, world.References(int(state.range(1))), [](const PPtr<Object>& ref) { return static_cast<Object*>(ref); });
}

void UnorderedMapResolve(benchmark::State& state)
{
    const World& world = GetWorld(state.range(0) != 0);
    const std::unordered_map<int, Object*>& map = world.Baseline();
    Run(state, world.References(int(state.range(1))), [&map](const PPtr<Object>& ref) {
        std::unordered_map<int, Object*>::const_iterator it = map.find(ref.GetInstanceID());
        return it != map.end() ? it->second : nullptr;
    });
}

void DenseHashMapResolve(benchmark::State& state)
{
    const World& world = GetWorld(state.range(0) != 0);
    const DenseMap& map = world.Dense();
    Run(state, world.References(int(state.range(1))), [&map](const PPtr<Object>& ref) {
        DenseMap::const_iterator it = map.find(ref.GetInstanceID());
        return it != map.end() ? it->second : nullptr;
    });
}

// Grouped by world so that each world is built once.
void FreshWorld(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"churned", "creationOrder"})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);
}
void ChurnedWorld(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"churned", "creationOrder"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
}

BENCHMARK(IDMapResolve)->Name("IDMap/Resolve")->Apply(FreshWorld);
BENCHMARK(UnorderedMapResolve)->Name("UnorderedMap/Resolve")->Apply(FreshWorld);
BENCHMARK(DenseHashMapResolve)->Name("DenseHashMap/Resolve")->Apply(FreshWorld);
BENCHMARK(IDMapResolve)->Name("IDMap/Resolve")->Apply(ChurnedWorld);
BENCHMARK(UnorderedMapResolve)->Name("UnorderedMap/Resolve")->Apply(ChurnedWorld);
BENCHMARK(DenseHashMapResolve)->Name("DenseHashMap/Resolve")->Apply(ChurnedWorld);

// Prints the usual table; keeps the fastest repetition (CPU time) of each run for the
// summary, the steadiest figure on a shared machine. Repetitions reported as aggregates
// only: their median stands for the run.
class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kCpu, RunRecorder::Keep::kFastest, true}) {}
    void PrintSummary() const override
    {
        for (const char* peer : {"UnorderedMap/", "DenseHashMap/"})
        {
            std::printf("\n%s time divided by ID-map time (above 1: the ID map is faster)\n", peer);
            for (const std::string& name : Order())
            {
                if (name.rfind("IDMap/", 0) != 0)
                    continue;
                const std::string baseline = peer + name.substr(6);
                if (!Has(baseline) || Time(name) <= 0)
                    continue;
                std::printf("  %-40s %6.2fx\n", name.substr(6).c_str(), Time(baseline) / Time(name));
            }
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

// Reference resolution through the persistent manager, per object, for one file of 50k
// stored objects (a name, a number and a reference to the next object).
//   Cold/OnDemand: every reference misses the instance-ID map and loads its object from
//     the file on the main thread (remapper look-up, active file, read, awake).
//   Cold/Threaded: the whole file is read as the loading thread does it (preallocated IDs,
//     thread-loaded list) and then integrated at once.
//   Baseline/ReadObject: the floor of a cold load: the same objects read straight from the
//     serialized file by local ID, with the same instance IDs, the file active so that
//     references are converted as in the cases, without the manager's look-ups and lists.
//   Warm/PPtr: every reference resolves to its live object through the instance-ID map.
//   Baseline/Pointer: the floor of a warm resolution: the object pointers read from an array.
// Each cold iteration starts from no live object and a closed file (that clean-up is not
// timed). The summary prints each case's time divided by its floor.
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/File.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

enum
{
    ClassID_BenchStoredThing = 198
};

class BenchStoredThing : public NamedObject
{
    REGISTER_DERIVED_CLASS(BenchStoredThing, NamedObject)
    DECLARE_OBJECT_SERIALIZE(BenchStoredThing)
public:
    BenchStoredThing(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Next, "m_Next");
    }
    SInt32 m_Value = 0;
    PPtr<BenchStoredThing> m_Next;
};

IMPLEMENT_CLASS(BenchStoredThing)
IMPLEMENT_OBJECT_SERIALIZE(BenchStoredThing)

namespace
{
const int kObjects = 50000;
const char* const kFileName = "bench.assets";

typedef std::chrono::steady_clock Clock;

struct World
{
    World()
    {
        RegisterLinkedClasses();
        RegisterClass_BenchStoredThing();
        Object::InitializeClasses();
        char pattern[] = "/tmp/tolvu-bench-persistent-XXXXXX";
        folder = mkdtemp(pattern);
        SetCurrentDirectory(folder);
        manager = new PathNamePersistentManager(0, 2);

        for (int i = 1; i <= kObjects; ++i)
            ids.push_back(manager->GetInstanceIDFromPathAndLocalID(kFileName, i));
        for (int i = 0; i < kObjects; ++i)
        {
            BenchStoredThing* thing =
                static_cast<BenchStoredThing*>(Object::CreateByClassID(ClassID(BenchStoredThing), ids[i]));
            thing->SetName("thing");
            thing->m_Value = i;
            thing->m_Next = PPtr<BenchStoredThing>::FromInstanceID(ids[(i + 1) % kObjects]);
        }
        if (!manager->WriteFile(kFileName, ids))
            std::abort();
        for (int id : ids)
            refs.push_back(PPtr<BenchStoredThing>::FromInstanceID(id));
        UnloadAll();
    }
    ~World()
    {
        UnloadAll();
        delete manager;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Deletes every object of the file and closes it; the IDs stay known.
    void UnloadAll()
    {
        std::vector<int> live;
        Object::FindAllDerivedInstanceIDs(ClassID(BenchStoredThing), &live);
        LockObjectMap();
        for (int id : live)
            Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(id));
        UnlockObjectMap();
        manager->UnloadStream(kFileName);
    }
    // Every live object refers to the next one, as stored.
    static bool ReferencesResolved(const std::vector<int>& loaded)
    {
        if (loaded.size() != size_t(kObjects))
            return false;
        for (int i = 0; i < kObjects; ++i)
        {
            const BenchStoredThing* thing = static_cast<const BenchStoredThing*>(FindLoadedObjectByInstanceID(loaded[i]));
            if (thing == nullptr || thing->m_Next.GetInstanceID() != loaded[(i + 1) % kObjects])
                return false;
        }
        return true;
    }
    void LoadAll()
    {
        for (const PPtr<BenchStoredThing>& ref : refs)
            benchmark::DoNotOptimize(static_cast<BenchStoredThing*>(ref));
    }

    std::string folder;
    PathNamePersistentManager* manager;
    std::vector<int> ids;
    std::vector<PPtr<BenchStoredThing>> refs;
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}

void PerObject(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["per_object"] =
        benchmark::Counter(double(state.iterations()) * kObjects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ColdOnDemand(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        world.LoadAll();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!World::ReferencesResolved(world.ids))
        {
            state.SkipWithError("an object's reference did not resolve");
            break;
        }
        world.UnloadAll();
    }
    PerObject(state);
}

void ColdThreaded(benchmark::State& state)
{
    World& world = GetWorld();
    std::vector<int> ids;
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        world.manager->LoadFileCompletelyThreaded(kFileName, nullptr, &ids, true);
        world.manager->IntegrateAllThreadedObjects();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!World::ReferencesResolved(ids))
        {
            state.SkipWithError("an object's reference did not resolve");
            break;
        }
        world.UnloadAll();
    }
    PerObject(state);
}

void BaselineReadObject(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        {
            // Active, so that each object's reference is converted as in the cases.
            PersistentManager::ActiveFileScope active(*world.manager, kFileName);
            if (active.File() == nullptr)
                std::abort();
            for (int i = 0; i < kObjects; ++i)
            {
                Object* object = nullptr;
                active.File()->ReadObject(i + 1, world.ids[i], kCreateDefault, true, object);
                benchmark::DoNotOptimize(object);
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!World::ReferencesResolved(world.ids))
        {
            state.SkipWithError("an object's reference did not resolve");
            break;
        }
        world.UnloadAll();
    }
    PerObject(state);
}

void WarmPPtr(benchmark::State& state)
{
    World& world = GetWorld();
    world.LoadAll();
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        uintptr_t sum = 0;
        for (const PPtr<BenchStoredThing>& ref : world.refs)
            sum += reinterpret_cast<uintptr_t>(static_cast<BenchStoredThing*>(ref));
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    PerObject(state);
    world.UnloadAll();
}

void BaselinePointer(benchmark::State& state)
{
    World& world = GetWorld();
    world.LoadAll();
    std::vector<BenchStoredThing*> pointers;
    for (const PPtr<BenchStoredThing>& ref : world.refs)
        pointers.push_back(ref);
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        uintptr_t sum = 0;
        for (BenchStoredThing* pointer : pointers)
        {
            benchmark::DoNotOptimize(pointer);
            sum += reinterpret_cast<uintptr_t>(pointer);
        }
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    PerObject(state);
    world.UnloadAll();
}

BENCHMARK(ColdOnDemand)->Name("Cold/OnDemand")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ColdThreaded)->Name("Cold/Threaded")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineReadObject)->Name("Baseline/ReadObject")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WarmPPtr)->Name("Warm/PPtr")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselinePointer)->Name("Baseline/Pointer")->UseManualTime()->Unit(benchmark::kMicrosecond);

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const char* const pairs[][2] = {{"Cold/OnDemand/manual_time", "Baseline/ReadObject/manual_time"},
                                        {"Cold/Threaded/manual_time", "Baseline/ReadObject/manual_time"},
                                        {"Warm/PPtr/manual_time", "Baseline/Pointer/manual_time"}};
        std::printf("\nPer object, and divided by its floor (1: no cost above the floor)\n");
        for (const auto& pair : pairs)
        {
            if (!Has(pair[0]) || !Has(pair[1]) || PerObject(pair[1]) <= 0)
                continue;
            std::printf("  %-28s %10.1f ns  %6.2fx  (floor %s: %.1f ns)\n", pair[0], PerObject(pair[0]) * Scale(pair[0]),
                        PerObject(pair[0]) / PerObject(pair[1]), pair[1], PerObject(pair[1]) * Scale(pair[1]));
        }
    }

private:
    double PerObject(const std::string& name) const { return Time(name) / kObjects; }
    // Adjusted times come in each benchmark's unit: milliseconds for cold, microseconds for warm.
    static double Scale(const std::string& name) { return name.rfind("Cold/", 0) == 0 || name.rfind("Baseline/Read", 0) == 0 ? 1e6 : 1e3; }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter, [] { delete &GetWorld(); });
}

// How closely the main thread keeps to its integration slice while a large level streams
// in on the loading thread. A file of 600k stored objects is read by the preload manager's
// thread; every "frame" runs one preload step (UpdatePreloadingSingleStep), timed, until
// the load is done. For each background loading priority (slice 2, 4, 10 and 50 ms) it
// reports, over the frames that integrated something, the mean and the largest step time
// and the 99th percentile, each against the budget (ratio = time / budget), and the frames
// the load spent integrating (the last of them integrates what is left, below the budget). The floor of a step is its budget: integration stops at the first object
// that ends past it, so the overshoot is about one object's integration. Beside the wall
// times it reports the steps the system did not preempt and the main thread's own CPU time
// per step, with the steps preempted or blocked: on a shared machine those tell the
// engine's overshoot from the other processes'.
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/File.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <ctime>

enum
{
    ClassID_BenchLevelThing = 199
};

class BenchLevelThing : public NamedObject
{
    REGISTER_DERIVED_CLASS(BenchLevelThing, NamedObject)
    DECLARE_OBJECT_SERIALIZE(BenchLevelThing)
public:
    BenchLevelThing(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Next, "m_Next");
    }
    void Awake(int) override { ++s_Awoken; }
    std::vector<SInt32> m_Values;
    PPtr<BenchLevelThing> m_Next;
    static inline size_t s_Awoken = 0;  // main thread only
};

IMPLEMENT_CLASS(BenchLevelThing)
IMPLEMENT_OBJECT_SERIALIZE(BenchLevelThing)

namespace
{
const int kObjects = 600000;
const char* const kFileName = "large level.assets";
typedef std::chrono::steady_clock Clock;

struct World
{
    World()
    {
        RegisterLinkedClasses();
        RegisterClass_BenchLevelThing();
        Object::InitializeClasses();
        char pattern[] = "/tmp/tolvu-bench-slices-XXXXXX";
        folder = mkdtemp(pattern);
        SetCurrentDirectory(folder);
        manager = new PathNamePersistentManager(0, 2);
        std::vector<int> ids;
        for (int i = 1; i <= kObjects; ++i)
            ids.push_back(manager->GetInstanceIDFromPathAndLocalID(kFileName, i));
        for (int i = 0; i < kObjects; ++i)
        {
            BenchLevelThing* thing =
                static_cast<BenchLevelThing*>(Object::CreateByClassID(ClassID(BenchLevelThing), ids[i]));
            thing->SetName("a thing of the large level");
            thing->m_Values.assign(16, i);
            thing->m_Next = PPtr<BenchLevelThing>::FromInstanceID(ids[(i + 1) % kObjects]);
        }
        if (!manager->WriteFile(kFileName, ids))
        {
            fprintf(stderr, "could not write the level\n");
            std::exit(1);
        }
        Unload();
    }
    ~World() { std::filesystem::remove_all(folder); }

    // Every object of the file deleted and the file closed, as before a fresh load.
    void Unload()
    {
        std::vector<int> live;
        Object::FindAllDerivedInstanceIDs(ClassID(BenchLevelThing), &live);
        LockObjectMap();
        for (int id : live)
            Object::DeleteWithAllocator(FindLoadedObjectByInstanceID(id));
        UnlockObjectMap();
        manager->UnloadStream(kFileName);
    }

    std::string folder;
    PathNamePersistentManager* manager;
};

World& GetWorld()
{
    static World world;
    return world;
}

// The thread part of a level load without a level: the whole file, then integration.
class StreamFileOperation : public PreloadManagerOperation
{
public:
    void Perform() override
    {
        GetPersistentManager().LoadFileCompletelyThreaded(kFileName, nullptr, nullptr, false);
        GetPersistentManager().AllowIntegrationAndWait();
        SetProgress(1.0f);
        SetDone();
    }
};

struct SliceFigures
{
    double budgetMs = 0, meanMs = 0, medianMs = 0, p99Ms = 0, maxMs = 0;
    double frames = 0;
    // The same over the steps the system did not preempt, and the thread's own CPU time: on a
    // shared machine a preempted step's wall time is the other processes', not the engine's.
    double unpreemptedP99Ms = 0, unpreemptedMaxMs = 0, cpuP99Ms = 0, cpuMaxMs = 0;
    double preempted = 0, waited = 0;  // steps per load switched out by the system, or blocked
};

struct ThreadSwitches
{
    long involuntary = 0, voluntary = 0;
    static ThreadSwitches Now()
    {
        rusage usage;
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_nivcsw, usage.ru_nvcsw};
    }
};

double ThreadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Percentile99(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * 0.99))];
}
std::map<int, SliceFigures> g_Figures;

void IntegrationSlice(benchmark::State& state)
{
    World& world = GetWorld();
    const int priority = int(state.range(0));
    PreloadManager& preload = GetPreloadManager();
    const double budget = PreloadManager::GetIntegrationBudget(priority);
    std::vector<double> steps, unpreempted, cpu;
    size_t preempted = 0, waited = 0;
    for (auto _ : state)
    {
        StreamFileOperation* operation = new StreamFileOperation();
        preload.AddToQueue(operation);
        preload.UpdatePreloadingSingleStep();  // starts the thread (at level 1) when needed
        preload.SetThreadPriority(priority);
        while (!operation->IsDone() || preload.IsLoadingOrQueued())
        {
            const size_t awoken = BenchLevelThing::s_Awoken;
            const ThreadSwitches switchesBefore = ThreadSwitches::Now();
            const double cpuStart = ThreadCpuSeconds();
            const Clock::time_point start = Clock::now();
            preload.UpdatePreloadingSingleStep();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpuSeconds = ThreadCpuSeconds() - cpuStart;
            const ThreadSwitches switchesAfter = ThreadSwitches::Now();
            // Only the frames that integrated: before the thread has read the file there
            // is nothing the main thread may take.
            if (BenchLevelThing::s_Awoken != awoken)
            {
                steps.push_back(seconds);
                cpu.push_back(cpuSeconds);
                const bool wasPreempted = switchesAfter.involuntary != switchesBefore.involuntary;
                preempted += wasPreempted;
                waited += switchesAfter.voluntary != switchesBefore.voluntary;
                if (!wasPreempted)
                    unpreempted.push_back(seconds);
            }
        }
        preload.ProcessFinishedOperations();
        operation->Release();
        state.PauseTiming();
        world.Unload();
        state.ResumeTiming();
    }
    std::sort(steps.begin(), steps.end());
    SliceFigures figures;
    figures.budgetMs = budget * 1e3;
    if (!steps.empty())
    {
        double sum = 0;
        for (double s : steps)
            sum += s;
        figures.meanMs = sum / double(steps.size()) * 1e3;
        figures.medianMs = steps[steps.size() / 2] * 1e3;
        figures.p99Ms = steps[std::min(steps.size() - 1, size_t(double(steps.size()) * 0.99))] * 1e3;
        figures.maxMs = steps.back() * 1e3;
    }
    figures.frames = double(steps.size()) / double(state.iterations());
    figures.unpreemptedP99Ms = Percentile99(unpreempted) * 1e3;
    figures.unpreemptedMaxMs = unpreempted.empty() ? 0.0 : unpreempted.back() * 1e3;
    figures.cpuP99Ms = Percentile99(cpu) * 1e3;
    figures.cpuMaxMs = cpu.empty() ? 0.0 : cpu.back() * 1e3;
    figures.preempted = double(preempted) / double(state.iterations());
    figures.waited = double(waited) / double(state.iterations());
    g_Figures[priority] = figures;
    state.counters["budget_ms"] = figures.budgetMs;
    state.counters["mean_ms"] = figures.meanMs;
    state.counters["median_ms"] = figures.medianMs;
    state.counters["p99_ms"] = figures.p99Ms;
    state.counters["max_ms"] = figures.maxMs;
    state.counters["frames"] = figures.frames;
    state.counters["unpreempted_p99_ms"] = figures.unpreemptedP99Ms;
    state.counters["cpu_p99_ms"] = figures.cpuP99Ms;
    state.counters["preempted"] = figures.preempted;
    state.counters["waited"] = figures.waited;
}

BENCHMARK(IntegrationSlice)->Name("Integration/Priority")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

class SliceReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        printf("\nIntegration per frame against its slice (%d objects streamed in):\n", kObjects);
        printf("  priority  budget ms   mean ms (ratio)   median ms (ratio)   p99 ms (ratio)   max ms (ratio)   frames\n");
        for (const auto& entry : g_Figures)
        {
            const SliceFigures& f = entry.second;
            printf("  %8d  %9.1f  %8.3f (%.2f)  %9.3f (%.2f)    %7.3f (%.2f)  %7.3f (%.2f)  %7.0f\n", entry.first,
                   f.budgetMs, f.meanMs, f.meanMs / f.budgetMs, f.medianMs, f.medianMs / f.budgetMs, f.p99Ms,
                   f.p99Ms / f.budgetMs, f.maxMs, f.maxMs / f.budgetMs, f.frames);
        }
        printf("\nThe same steps without the system's preemption (a shared machine's other work), and in\n"
               "the main thread's own CPU time; steps per load preempted, and blocked in a wait:\n");
        printf("  priority  unpreempted p99 (ratio)  max (ratio)   CPU p99 (ratio)  max (ratio)   preempted  waited\n");
        for (const auto& entry : g_Figures)
        {
            const SliceFigures& f = entry.second;
            printf("  %8d  %9.3f (%.2f)  %9.3f (%.2f)  %8.3f (%.2f)  %8.3f (%.2f)  %9.0f  %6.0f\n", entry.first,
                   f.unpreemptedP99Ms, f.unpreemptedP99Ms / f.budgetMs, f.unpreemptedMaxMs,
                   f.unpreemptedMaxMs / f.budgetMs, f.cpuP99Ms, f.cpuP99Ms / f.budgetMs, f.cpuMaxMs,
                   f.cpuMaxMs / f.budgetMs, f.preempted, f.waited);
        }
    }
};
}

int main(int argc, char** argv)
{
    SliceReporter reporter;
    return RunBenchmarks(argc, argv, reporter, [] { DeletePreloadManager(); });
}

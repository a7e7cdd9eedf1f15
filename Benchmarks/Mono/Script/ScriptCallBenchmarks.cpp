// Engine-to-script calls: one call of an empty method through the engine's invocation path
// beside the runtime's invoke and an unmanaged thunk of the same method ("x_invoke": the
// ratio to the runtime's invoke); and one frame's update pass over 1000 script behaviours
// with an empty Update, per behaviour, beside 1000 calls of that Update through its thunk,
// the fastest form that still catches what the script throws ("x_thunk": the goal is at
// most 1.25). The update pass also counts the heap allocations of an idle frame through a
// malloc hook.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

// Every heap allocation of the process goes through here while the benchmark runs.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
namespace
{
std::atomic<long> g_Allocations{0};
}
extern "C" void* malloc(size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

namespace
{
const int kBehaviourCount = 1000;

struct Bench
{
    MonoObject* target = nullptr;
    MonoMethod* empty = nullptr;
    MonoClass* behaviourClass = nullptr;
    std::vector<MonoBehaviour*> behaviours;
    MonoMethod* update = nullptr;
};

Bench& GetBench()
{
    static Bench bench = [] {
        Bench b;
        EnableEarlyConsole(true);
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        RegisterLinkedClasses();
        Object::InitializeClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        InitializeManagerContext();
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] = static_cast<DelayedCallManager*>(
            Object::CreateByClassID(ClassID(DelayedCallManager)));

        // The script manager reads its assemblies from Managed/ below the current directory.
        std::string folder = std::filesystem::temp_directory_path() / "tolvu-script-bench";
        std::filesystem::create_directories(folder + "/Managed");
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
        {
            fprintf(stderr, "the scripting API did not load\n");
            exit(1);
        }

        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_SCRIPT_BENCH_ASSEMBLY);
        MonoImage* image = assembly ? mono_assembly_get_image(assembly) : nullptr;
        MonoClass* target = image ? mono_class_from_name(image, "TolvuScriptBench", "Target") : nullptr;
        b.behaviourClass = image ? mono_class_from_name(image, "TolvuScriptBench", "EmptyUpdate") : nullptr;
        if (!target || !b.behaviourClass)
        {
            fprintf(stderr, "cannot load %s\n", TOLVU_SCRIPT_BENCH_ASSEMBLY);
            exit(1);
        }
        b.target = mono_object_new(mono_domain_get(), target);
        mono_gchandle_new(b.target, 1);
        b.empty = mono_class_get_method_from_name(target, "Empty", 0);

        MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        script->SetClassIdentity("EmptyUpdate", "TolvuScriptBench", "ScriptBench.dll");
        if (!script->BuildMethodCache(b.behaviourClass, mono_domain_get(), *manager))
        {
            fprintf(stderr, "the benchmark's script is not usable (kind %d)\n", script->GetScriptType());
            exit(1);
        }
        b.update = script->GetMethodCache()[kUpdate];
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* go = CreateGameObject("Behaviour", "Transform", nullptr);
            std::string error;
            b.behaviours.push_back(static_cast<MonoBehaviour*>(AddComponent(*go, ClassID(MonoBehaviour), script, &error)));
        }
        // The start steps and the lists' integration happen in the first frame.
        GetDelayedCallManager().Update(DelayedCallManager::kPassFrameStart);
        GetBehaviourManager().Update();
        return b;
    }();
    return bench;
}

// The thread's own CPU time: the figures and their floors stay comparable on a shared machine.
double Now()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Nanoseconds of one call of the behaviours' Update through its thunk, timed once for the ratio.
double ThunkUpdateNanoseconds()
{
    static double ns = [] {
        Bench& b = GetBench();
        typedef void (*UpdateThunk)(MonoObject* self, MonoException** exception);
        UpdateThunk thunk = reinterpret_cast<UpdateThunk>(mono_method_get_unmanaged_thunk(b.update));
        std::vector<MonoObject*> instances;
        for (MonoBehaviour* behaviour : b.behaviours)
            instances.push_back(behaviour->GetInstance());
        const int rounds = 20000;
        double start = Now();
        for (int r = 0; r < rounds; ++r)
        {
            for (MonoObject* instance : instances)
            {
                MonoException* exception = nullptr;
                thunk(instance, &exception);
                benchmark::DoNotOptimize(exception);
            }
        }
        return (Now() - start) * 1e9 / (double(rounds) * kBehaviourCount);
    }();
    return ns;
}

void Report(benchmark::State& state, double callsPerIteration, double start, double end, double floorNs,
            const char* floorName = "x_invoke")
{
    double perCall = (end - start) * 1e9 / (double(state.iterations()) * callsPerIteration);
    state.counters["ns_per_call"] = perCall;
    if (floorNs > 0.0)
        state.counters[floorName] = perCall / floorNs;
}

double RuntimeInvokeEmptyNanoseconds()
{
    static double ns = [] {
        Bench& b = GetBench();
        const int count = 200000;
        double start = Now();
        for (int i = 0; i < count; ++i)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(b.empty, b.target, nullptr, &exception);
            benchmark::DoNotOptimize(exception);
        }
        return (Now() - start) * 1e9 / count;
    }();
    return ns;
}
}

static void BM_InvokeScriptMethodEmpty(benchmark::State& state)
{
    Bench& b = GetBench();
    double start = Now();
    for (auto _ : state)
        benchmark::DoNotOptimize(InvokeScriptMethod(nullptr, b.target, b.empty, nullptr, nullptr));
    Report(state, 1, start, Now(), RuntimeInvokeEmptyNanoseconds());
}
BENCHMARK(BM_InvokeScriptMethodEmpty);

static void BM_RuntimeInvokeEmpty(benchmark::State& state)
{
    Bench& b = GetBench();
    double start = Now();
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(b.empty, b.target, nullptr, &exception);
        benchmark::DoNotOptimize(exception);
    }
    Report(state, 1, start, Now(), RuntimeInvokeEmptyNanoseconds());
}
BENCHMARK(BM_RuntimeInvokeEmpty);

static void BM_UnmanagedThunkEmpty(benchmark::State& state)
{
    Bench& b = GetBench();
    typedef void (*EmptyThunk)(MonoObject* self, MonoException** exception);
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(mono_method_get_unmanaged_thunk(b.empty));
    double start = Now();
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        thunk(b.target, &exception);
        benchmark::DoNotOptimize(exception);
    }
    Report(state, 1, start, Now(), RuntimeInvokeEmptyNanoseconds());
}
BENCHMARK(BM_UnmanagedThunkEmpty);

// One frame's update pass over the 1000 behaviours, per behaviour; and the allocations of
// an idle frame (the update managers and a delayed-call pass), which must be none.
static void BM_UpdatePass1000EmptyBehaviours(benchmark::State& state)
{
    Bench& b = GetBench();
    const double floor = ThunkUpdateNanoseconds();
    long allocations = 0;
    long frames = 0;
    double start = Now();
    for (auto _ : state)
    {
        long before = g_Allocations.load(std::memory_order_relaxed);
        GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
        GetBehaviourManager().Update();
        allocations += g_Allocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    Report(state, kBehaviourCount, start, Now(), floor, "x_thunk");
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    (void)b;
}
BENCHMARK(BM_UpdatePass1000EmptyBehaviours);

// The resume of 1000 coroutines that yield null every frame, per coroutine, beside one thunk
// call of an empty Update ("x_thunk": the goal is at most 3); a steady state allocates nothing.
static void BM_Resume1000YieldingCoroutines(benchmark::State& state)
{
    Bench& b = GetBench();
    const double floor = ThunkUpdateNanoseconds();
    static TimeManager* time = [] {
        TimeManager* t = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        t->SetCaptureFramerate(50);
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = t;
        MonoManager& manager = *GetMonoManagerPtr();
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_SCRIPT_BENCH_ASSEMBLY);
        MonoClass* klass = mono_class_from_name(mono_assembly_get_image(assembly), "TolvuScriptBench", "Yielder");
        MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        script->SetClassIdentity("Yielder", "TolvuScriptBench", "ScriptBench.dll");
        if (!klass || !script->BuildMethodCache(klass, mono_domain_get(), manager))
        {
            fprintf(stderr, "the coroutine script is not usable\n");
            exit(1);
        }
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* go = CreateGameObject("Yielder", "Transform", nullptr);
            std::string error;
            AddComponent(*go, ClassID(MonoBehaviour), script, &error);
        }
        t->Update();
        GetDelayedCallManager().Update(DelayedCallManager::kPassFrameStart); // the Starts
        return t;
    }();
    long allocations = 0;
    long frames = 0;
    double start = Now();
    for (auto _ : state)
    {
        time->Update();
        long count = g_Allocations.load(std::memory_order_relaxed);
        GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
        allocations += g_Allocations.load(std::memory_order_relaxed) - count;
        ++frames;
    }
    Report(state, kBehaviourCount, start, Now(), floor, "x_thunk");
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    state.counters["scheduled"] = double(GetDelayedCallManager().GetCallCount()); // one per coroutine
    (void)b;
}
BENCHMARK(BM_Resume1000YieldingCoroutines);

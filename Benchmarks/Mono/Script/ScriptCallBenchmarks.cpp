// Engine-to-script calls, each case timed beside its floor in the same run, interleaved
// (Common/PairedTiming): 1000 calls of an empty method through the engine's invocation path
// and through an unmanaged thunk beside 1000 of the runtime's invoke ("x_invoke"); one
// frame's update pass over 1000 script behaviours with an empty Update, per behaviour,
// beside 1000 calls of that Update through its thunk on the same instances, the fastest
// form that still catches what the script throws ("x_thunk": the goal is at most 1.25); and
// the resume of 1000 coroutines beside the same thunk calls ("x_thunk": at most 3). The
// update pass and the resume also count the heap allocations of their frames, which must
// be none (Common/AllocationCounter).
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

#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

        // The script manager reads its assemblies from Managed/ below the current directory. The
        // folder is this run's own, so runs side by side never overwrite each other's copy.
        char pattern[] = "/tmp/tolvu-script-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            fprintf(stderr, "cannot make a folder for the scripting API\n");
            exit(1);
        }
        const std::string folder = pattern;
        std::filesystem::create_directories(folder + "/Managed");
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll");
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
        {
            fprintf(stderr, "the scripting API did not load\n");
            exit(1);
        }
        // The runtime holds the loaded image in memory; the copy is no longer read.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);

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

// 1000 calls of the behaviours' Update through its thunk, on the behaviours' instances.
std::function<void()> ThunkUpdates()
{
    Bench& b = GetBench();
    typedef void (*UpdateThunk)(MonoObject* self, MonoException** exception);
    UpdateThunk thunk = reinterpret_cast<UpdateThunk>(mono_method_get_unmanaged_thunk(b.update));
    std::vector<MonoObject*> instances;
    for (MonoBehaviour* behaviour : b.behaviours)
        instances.push_back(behaviour->GetInstance());
    return [thunk, instances] {
        for (MonoObject* instance : instances)
        {
            MonoException* exception = nullptr;
            thunk(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    };
}

const int kCalls = 1000;

SideFloor RuntimeInvokes()
{
    Bench& b = GetBench();
    return {"invoke", [&b] {
                for (int i = 0; i < kCalls; ++i)
                {
                    MonoObject* exception = nullptr;
                    mono_runtime_invoke(b.empty, b.target, nullptr, &exception);
                    benchmark::DoNotOptimize(exception);
                }
            }};
}
}

static void BM_InvokeScriptMethodEmpty(benchmark::State& state)
{
    Bench& b = GetBench();
    auto calls = [&b] {
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(InvokeScriptMethod(nullptr, b.target, b.empty, nullptr, nullptr));
    };
    RunSideBySide(state, kCalls, calls, {RuntimeInvokes()});
}
BENCHMARK(BM_InvokeScriptMethodEmpty);

static void BM_UnmanagedThunkEmpty(benchmark::State& state)
{
    Bench& b = GetBench();
    typedef void (*EmptyThunk)(MonoObject* self, MonoException** exception);
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(mono_method_get_unmanaged_thunk(b.empty));
    auto calls = [&b, thunk] {
        for (int i = 0; i < kCalls; ++i)
        {
            MonoException* exception = nullptr;
            thunk(b.target, &exception);
            benchmark::DoNotOptimize(exception);
        }
    };
    RunSideBySide(state, kCalls, calls, {RuntimeInvokes()});
}
BENCHMARK(BM_UnmanagedThunkEmpty);

// One frame's update pass over the 1000 behaviours, per behaviour; and the allocations of
// an idle frame (the update managers and a delayed-call pass), which must be none.
static void BM_UpdatePass1000EmptyBehaviours(benchmark::State& state)
{
    GetBench();
    long allocations = 0;
    auto frame = [&allocations] {
        const long before = AllocationCount();
        GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
        GetBehaviourManager().Update();
        allocations += AllocationCount() - before;
    };
    RunSideBySide(state, kBehaviourCount, frame, {{"thunk", ThunkUpdates()}});
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_UpdatePass1000EmptyBehaviours);

// MoveNext through its thunk on enumerators of the same coroutine method, one a behaviour:
// the managed work of the resumes alone, for reading how much of a resume is the engine's.
// Their pins go into handles, for the caller to free.
SideFloor MoveNextCalls(const std::vector<MonoBehaviour*>& behaviours, MonoClass* klass, std::vector<uint32_t>& handles)
{
    typedef MonoBoolean (*MoveNextThunk)(MonoObject* self, MonoException** exception);
    MonoMethod* start = mono_class_get_method_from_name(klass, "Start", 0);
    std::vector<MonoObject*> enumerators;
    MoveNextThunk thunk = nullptr;
    for (MonoBehaviour* behaviour : behaviours)
    {
        MonoObject* exception = nullptr;
        MonoObject* enumerator = mono_runtime_invoke(start, behaviour->GetInstance(), nullptr, &exception);
        if (!enumerator || exception)
        {
            fprintf(stderr, "the coroutine method gave no enumerator\n");
            exit(1);
        }
        handles.push_back(mono_gchandle_new(enumerator, 1));
        enumerators.push_back(enumerator);
        if (!thunk)
            thunk = reinterpret_cast<MoveNextThunk>(mono_method_get_unmanaged_thunk(
                mono_class_get_method_from_name(mono_object_get_class(enumerator), "MoveNext", 0)));
    }
    return {"moveNext", [thunk, enumerators] {
                for (MonoObject* enumerator : enumerators)
                {
                    MonoException* exception = nullptr;
                    benchmark::DoNotOptimize(thunk(enumerator, &exception));
                    benchmark::DoNotOptimize(exception);
                }
            }};
}

// The resume of 1000 coroutines that yield null every frame, per coroutine, beside the same
// thunk calls of an empty Update ("x_thunk": the goal is at most 3); a steady state
// allocates nothing. For reading only, also beside MoveNext of the same method through its
// thunk ("x_moveNext"). The coroutines' objects are made for this benchmark and destroyed
// after it, so that no other benchmark's delayed-call pass resumes them.
static void BM_Resume1000YieldingCoroutines(benchmark::State& state)
{
    GetBench();
    static TimeManager* time = [] {
        TimeManager* t = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        t->SetCaptureFramerate(50);
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = t;
        return t;
    }();
    static MonoClass* klass = mono_class_from_name(
        mono_assembly_get_image(mono_domain_assembly_open(mono_domain_get(), TOLVU_SCRIPT_BENCH_ASSEMBLY)),
        "TolvuScriptBench", "Yielder");
    static MonoScript* script = [] {
        MonoManager& manager = *GetMonoManagerPtr();
        MonoScript* s = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        s->SetClassIdentity("Yielder", "TolvuScriptBench", "ScriptBench.dll");
        if (!klass || !s->BuildMethodCache(klass, mono_domain_get(), manager))
        {
            fprintf(stderr, "the coroutine script is not usable\n");
            exit(1);
        }
        return s;
    }();
    std::vector<GameObject*> yielders;
    std::vector<MonoBehaviour*> behaviours;
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        GameObject* go = CreateGameObject("Yielder", "Transform", nullptr);
        std::string error;
        behaviours.push_back(static_cast<MonoBehaviour*>(AddComponent(*go, ClassID(MonoBehaviour), script, &error)));
        yielders.push_back(go);
    }
    time->Update();
    GetDelayedCallManager().Update(DelayedCallManager::kPassFrameStart); // the Starts
    long allocations = 0;
    auto frame = [&allocations] {
        time->Update();
        const long before = AllocationCount();
        GetDelayedCallManager().Update(DelayedCallManager::kPassFrame);
        allocations += AllocationCount() - before;
    };
    std::vector<uint32_t> pins;
    RunSideBySide(state, kBehaviourCount, frame, {{"thunk", ThunkUpdates()}, MoveNextCalls(behaviours, klass, pins)});
    for (uint32_t pin : pins)
        mono_gchandle_free(pin);
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["scheduled"] = double(GetDelayedCallManager().GetCallCount()); // one per coroutine
    for (GameObject* go : yielders)
        DestroyGameObjectHierarchy(*go);
}
BENCHMARK(BM_Resume1000YieldingCoroutines);

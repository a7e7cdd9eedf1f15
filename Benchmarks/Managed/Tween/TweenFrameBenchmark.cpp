// One frame of 1000 running position tweens (no messages, ExpoOut) on 1000 objects, per
// tween, beside 1000 plain script behaviours whose Update computes the same ExpoOut
// position and sets it ("x_plain": the goal is at most 1.5), timed side by side
// (Common/PairedTiming). Both sides run their behaviours' Update through its thunk, so the
// engine's update pass, the same for either, is left out. A steady frame of the tweens
// allocates nothing: the managed allocations (the runtime's allocation callback) and the
// native ones (Common/AllocationCounter) of the tweens' frames are counted. Float value
// tweens, which box their value for the update message at every step, are timed and
// counted apart. Beside them: launching tweens with the public short form beside adding
// empty behaviours, and the damped move beside a plain SmoothDamp loop.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"

#include <mono/metadata/profiler.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
const int kCount = 1000;

std::atomic<long> g_ManagedAllocations{0};

void CountManagedAllocation(MonoProfiler*, MonoObject*)
{
    ++g_ManagedAllocations;
}

typedef void (*UpdateThunk)(MonoObject* self, MonoException** exception);

struct Bench
{
    TimeManager* time = nullptr;
    UpdateThunk tweenUpdate = nullptr;
    UpdateThunk plainUpdate = nullptr;
    std::vector<MonoObject*> tweens;
    std::vector<MonoObject*> valueTweens;
    std::vector<MonoObject*> movers;
    long launchAllocations = 0;
};

void Fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    exit(1);
}

// The components of kCount tweens launched by a method of the benchmark's assembly, kept
// alive; optionally the managed allocations of the launch.
std::vector<MonoObject*> Launch(MonoClass* launches, const char* method, long* allocations)
{
    int count = kCount;
    void* args[] = {&count};
    MonoObject* exception = nullptr;
    const long before = g_ManagedAllocations;
    MonoArray* tweens = reinterpret_cast<MonoArray*>(
        mono_runtime_invoke(mono_class_get_method_from_name(launches, method, 1), nullptr, args, &exception));
    if (allocations)
        *allocations = g_ManagedAllocations - before;
    if (exception || !tweens || mono_array_length(tweens) != size_t(kCount))
        Fail("the tweens did not launch");
    mono_gchandle_new(reinterpret_cast<MonoObject*>(tweens), 1);
    std::vector<MonoObject*> instances;
    for (int i = 0; i < kCount; ++i)
        instances.push_back(mono_array_get(tweens, MonoObject*, i));
    return instances;
}

Bench& GetBench()
{
    static Bench bench = [] {
        Bench b;
        EnableEarlyConsole(true);
        // The allocation callback needs allocations instrumented before the runtime starts.
        MonoProfilerHandle profiler = mono_profiler_create(nullptr);
        if (!mono_profiler_enable_allocations())
            Fail("the runtime cannot report allocations");
        mono_profiler_set_gc_allocation_callback(profiler, CountManagedAllocation);
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
            Fail("the script runtime did not start");
        RegisterLinkedClasses();
        Object::InitializeClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        InitializeManagerContext();
        GetGlobalManagerTable().m_Managers[kDelayedCallManagerIndex] =
            static_cast<DelayedCallManager*>(Object::CreateByClassID(ClassID(DelayedCallManager)));
        b.time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        b.time->SetCaptureFramerate(50);
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = b.time;
        b.time->Update();

        // The script manager reads its assemblies from Managed/ below the current directory;
        // the game's script assembly is the third.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolvu-tween-bench";
        std::filesystem::create_directories(folder / "Managed");
        const auto overwrite = std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy_file(std::string(TOLVU_MANAGED_DIR) + "/TolvuEngine.dll", folder / "Managed/TolvuEngine.dll",
                                   overwrite);
        std::filesystem::copy_file(TOLVU_SCRIPTS_DLL, folder / "Managed/Assembly-CSharp.dll", overwrite);
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", "Assembly-CSharp.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded ||
            manager->GetScriptImages().size() != 3 || !manager->GetScriptImages()[2])
            Fail("the script assemblies did not load");

        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_TWEEN_BENCH_ASSEMBLY);
        MonoImage* image = assembly ? mono_assembly_get_image(assembly) : nullptr;
        MonoClass* launches = image ? mono_class_from_name(image, "TolvuTweenBench", "Launches") : nullptr;
        MonoClass* mover = image ? mono_class_from_name(image, "TolvuTweenBench", "ExpoOutMover") : nullptr;
        MonoClass* tween = mono_class_from_name(manager->GetScriptImages()[2], "", "TweenComponent");
        if (!launches || !mover || !tween)
            Fail("cannot load " TOLVU_TWEEN_BENCH_ASSEMBLY);

        b.tweens = Launch(launches, "PositionTweens", &b.launchAllocations);
        b.valueTweens = Launch(launches, "FloatValueTweens", nullptr);

        MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        script->SetClassIdentity("ExpoOutMover", "TolvuTweenBench", "TweenBench.dll");
        if (!script->BuildMethodCache(mover, mono_domain_get(), *manager))
            Fail("the plain mover is not usable");
        for (int i = 0; i < kCount; ++i)
        {
            GameObject* go = CreateGameObject("Moved", "Transform", nullptr);
            std::string error;
            MonoBehaviour* behaviour =
                static_cast<MonoBehaviour*>(AddComponent(*go, ClassID(MonoBehaviour), script, &error));
            if (!behaviour)
                Fail(error.c_str());
            b.movers.push_back(behaviour->GetInstance());
        }
        b.tweenUpdate = reinterpret_cast<UpdateThunk>(
            mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(tween, "Update", 0)));
        b.plainUpdate = reinterpret_cast<UpdateThunk>(
            mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(mover, "Update", 0)));
        // The tweens begin their runs in their Start steps.
        GetDelayedCallManager().Update(DelayedCallManager::kPassFrameStart);
        return b;
    }();
    return bench;
}

void RunUpdates(UpdateThunk update, const std::vector<MonoObject*>& instances)
{
    for (MonoObject* instance : instances)
    {
        MonoException* exception = nullptr;
        update(instance, &exception);
        benchmark::DoNotOptimize(exception);
    }
}
}

// Frames of the tweens beside frames of the plain movers, with the tweens' allocations.
void RunFrames(benchmark::State& state, const std::vector<MonoObject*>& tweens)
{
    Bench& b = GetBench();
    // A first frame out of the measure: the steps' first calls compile them.
    b.time->Update();
    RunUpdates(b.tweenUpdate, tweens);
    RunUpdates(b.plainUpdate, b.movers);
    long managed = 0, native = 0;
    auto frame = [&b, &tweens, &managed, &native] {
        b.time->Update();
        const long managedBefore = g_ManagedAllocations, nativeBefore = AllocationCount();
        RunUpdates(b.tweenUpdate, tweens);
        managed += g_ManagedAllocations - managedBefore;
        native += AllocationCount() - nativeBefore;
    };
    RunSideBySide(state, kCount, frame, {{"plain", [&b] { RunUpdates(b.plainUpdate, b.movers); }}});
    state.counters["managed_allocations_per_frame"] = double(managed) / double(state.iterations());
    state.counters["native_allocations_per_frame"] = double(native) / double(state.iterations());
}

static void BM_Frame1000PositionTweens(benchmark::State& state)
{
    RunFrames(state, GetBench().tweens);
    // The count works: the launches allocated their tables, objects and components.
    state.counters["managed_allocations_of_launch"] = double(GetBench().launchAllocations);
}
BENCHMARK(BM_Frame1000PositionTweens);

static void BM_Frame1000FloatValueTweens(benchmark::State& state)
{
    RunFrames(state, GetBench().valueTweens);
}
BENCHMARK(BM_Frame1000FloatValueTweens);

namespace
{
// The launch and damped-move cases: static methods of the benchmark assembly's Operations
// over two sets of kCount objects of their own.
struct Operations
{
    MonoClass* klass = nullptr;
    MonoObject* launched = nullptr;
    MonoObject* added = nullptr;
    MonoObject* damped = nullptr;
    MonoObject* smoothed = nullptr;
};

MonoObject* CallOperation(MonoClass* klass, const char* method, void* argument)
{
    void* args[] = {argument};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(mono_class_get_method_from_name(klass, method, 1), nullptr, args, &exception);
    if (exception)
        Fail(method);
    return result;
}

MonoObject* KeptObjects(MonoClass* klass)
{
    int count = kCount;
    MonoObject* objects = CallOperation(klass, "MakeObjects", &count);
    mono_gchandle_new(objects, 1);
    return objects;
}

Operations& GetOperations()
{
    static Operations ops = [] {
        GetBench();
        Operations o;
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_TWEEN_BENCH_ASSEMBLY);
        MonoImage* image = mono_assembly_get_image(assembly);
        o.klass = mono_class_from_name(image, "TolvuTweenBench", "Operations");
        MonoClass* empty = mono_class_from_name(image, "TolvuTweenBench", "EmptyBehaviour");
        // Scripts add behaviours by type through the script of the class.
        if (!o.klass || !empty || !CreateMonoScriptFromClass(empty))
            Fail("cannot load the benchmark's operations");
        o.launched = KeptObjects(o.klass);
        o.added = KeptObjects(o.klass);
        o.damped = KeptObjects(o.klass);
        o.smoothed = KeptObjects(o.klass);
        return o;
    }();
    return ops;
}

// Like RunSideBySide, with an untimed reset after each side.
void RunPairWithReset(benchmark::State& state, const char* floorName, const std::function<void()>& runCase,
                      const std::function<void()>& resetCase, const std::function<void()>& runFloor,
                      const std::function<void()>& resetFloor)
{
    double seconds[2] = {0.0, 0.0};
    bool caseFirst = true;
    for (auto _ : state)
    {
        for (int k = 0; k < 2; ++k)
        {
            const bool isCase = (k == 0) == caseFirst;
            const double start = ThreadSeconds();
            (isCase ? runCase : runFloor)();
            seconds[isCase ? 0 : 1] += ThreadSeconds() - start;
            state.PauseTiming();
            (isCase ? resetCase : resetFloor)();
            state.ResumeTiming();
        }
        caseFirst = !caseFirst;
    }
    const double items = double(state.iterations()) * kCount;
    state.counters["ns"] = seconds[0] * 1e9 / items;
    state.counters[std::string(floorName) + "_ns"] = seconds[1] * 1e9 / items;
    state.counters[std::string("x_") + floorName] = seconds[1] > 0.0 ? seconds[0] / seconds[1] : 0.0;
}
}

// Launching kCount move tweens with PositionTweenTo's short form, each on an object of its own,
// beside kCount AddComponent calls of an empty behaviour ("x_add": the goal is at most 2);
// both sides add one script behaviour per object, which each reset removes again.
static void BM_Launch1000PositionTweenTo(benchmark::State& state)
{
    Operations& o = GetOperations();
    long managed = 0;
    RunPairWithReset(
        state, "add",
        [&o, &managed] {
            const long before = g_ManagedAllocations;
            CallOperation(o.klass, "LaunchPositionTweens", o.launched);
            managed += g_ManagedAllocations - before;
        },
        [&o] {
            CallOperation(o.klass, "RemoveTweens", o.launched);
            GetDelayedCallManager().Update(DelayedCallManager::kPassFrameStart);
        },
        [&o] { CallOperation(o.klass, "AddEmptyBehaviours", o.added); },
        [&o] {
            CallOperation(o.klass, "RemoveEmptyBehaviours", o.added);
            GetDelayedCallManager().Update(DelayedCallManager::kPassFrameStart);
        });
    state.counters["managed_allocations_per_launch"] = double(managed) / (double(state.iterations()) * kCount);
}
BENCHMARK(BM_Launch1000PositionTweenTo);

// DampMove's short form on kCount objects in one frame beside a plain loop applying
// Mathf.SmoothDamp to the same positions ("x_smoothdamp": the goal is at most 3), each frame
// from the origin; the managed allocations per call are recorded.
static void BM_DampMove1000Objects(benchmark::State& state)
{
    Operations& o = GetOperations();
    long managed = 0;
    RunPairWithReset(
        state, "smoothdamp",
        [&o, &managed] {
            const long before = g_ManagedAllocations;
            CallOperation(o.klass, "DampMoves", o.damped);
            managed += g_ManagedAllocations - before;
        },
        [&o] { CallOperation(o.klass, "PlaceAtOrigin", o.damped); },
        [&o] { CallOperation(o.klass, "SmoothDampMoves", o.smoothed); },
        [&o] { CallOperation(o.klass, "PlaceAtOrigin", o.smoothed); });
    state.counters["managed_allocations_per_call"] = double(managed) / (double(state.iterations()) * kCount);
}
BENCHMARK(BM_DampMove1000Objects);

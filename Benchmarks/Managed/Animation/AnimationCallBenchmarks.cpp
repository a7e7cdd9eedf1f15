// AnimationCurve.Evaluate and AnimationState.time set from C#, each batch of 1000 calls timed
// beside 1000 calls of the fastest internal call of the same shape (an object and a float in,
// registered raw, its body only returning the float or storing it) in the same C# loop,
// interleaved in one run (Common/PairedTiming). "x_raw" is the animation call's time over the
// raw call's: the goal is at most 1.25. Evaluate is also counted for heap allocations, which
// must be none.
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const int kCalls = 1000;

float RawGet(MonoObject*, float value)
{
    return value;
}

volatile float g_Stored = 0.0f;
void RawSet(MonoObject*, float value)
{
    g_Stored = value;
}

typedef float (*Loop)(MonoException**);

struct Loops
{
    Loop evaluate = nullptr;
    Loop setStateTime = nullptr;
    Loop rawGet = nullptr;
    Loop rawSet = nullptr;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void RunLoop(Loop loop)
{
    MonoException* exception = nullptr;
    benchmark::DoNotOptimize(loop(&exception));
    if (exception)
        Fail("a loop threw");
}

const Loops& GetLoops()
{
    static Loops loops = [] {
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
            Fail("the script runtime did not start");
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        // The script manager reads the scripting API from Managed/ below the current folder.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolvu-animation-bench";
        std::filesystem::create_directories(folder / "Managed");
        std::filesystem::copy_file(TOLVU_MANAGED_DIR "/TolvuEngine.dll", folder / "Managed/TolvuEngine.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
            Fail("the scripting API did not load");
        std::filesystem::current_path(previous);
        mono_dangerous_add_raw_internal_call("TolvuAnimationBench.Loops::RawGet", reinterpret_cast<const void*>(&RawGet));
        mono_dangerous_add_raw_internal_call("TolvuAnimationBench.Loops::RawSet", reinterpret_cast<const void*>(&RawSet));

        GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
        std::string error;
        Animation* animation = static_cast<Animation*>(AddComponent(*walker, ClassID(Animation), nullptr, &error));
        AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
        if (!animation || !clip)
            Fail("no Animation or clip");
        clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        clip->SetName("walk");
        Vector3Curve curve;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
        clip->GetPositionCurves().push_back(curve);
        animation->SetClips({PPtr<AnimationClip>(clip)});

        MonoAssembly* bench = mono_domain_assembly_open(mono_domain_get(), TOLVU_ANIMATION_BENCH_ASSEMBLY);
        MonoClass* klass = bench ? mono_class_from_name(mono_assembly_get_image(bench), "TolvuAnimationBench", "Loops")
                                 : nullptr;
        if (!klass)
            Fail("cannot load " TOLVU_ANIMATION_BENCH_ASSEMBLY);
        void* args[] = {NativeObjectToManaged(animation)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(klass, "Setup", 1), nullptr, args, &exception);
        if (exception)
            Fail("the set-up threw");
        auto thunk = [klass](const char* name) {
            return reinterpret_cast<Loop>(mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(klass, name, 0)));
        };
        Loops l;
        l.evaluate = thunk("Evaluate");
        l.setStateTime = thunk("SetStateTime");
        l.rawGet = thunk("RawGetCalls");
        l.rawSet = thunk("RawSetCalls");
        // Once each before any timing: the first call compiles the loop.
        for (Loop loop : {l.evaluate, l.setStateTime, l.rawGet, l.rawSet})
            RunLoop(loop);
        return l;
    }();
    return loops;
}

void Timed(benchmark::State& state, Loop loop, Loop raw, bool countAllocations)
{
    long allocations = 0;
    RunSideBySide(
        state, double(kCalls),
        [&] {
            const long before = AllocationCount();
            RunLoop(loop);
            allocations += AllocationCount() - before;
        },
        {{"raw", [&] { RunLoop(raw); }}});
    if (countAllocations)
    {
        state.counters["allocations_per_call"] = double(allocations) / (double(state.iterations()) * kCalls);
        if (allocations != 0)
            state.SkipWithError("Evaluate allocated");
    }
}

void CurveEvaluate(benchmark::State& state)
{
    Timed(state, GetLoops().evaluate, GetLoops().rawGet, true);
}
void StateTimeSet(benchmark::State& state)
{
    Timed(state, GetLoops().setStateTime, GetLoops().rawSet, false);
}
BENCHMARK(CurveEvaluate)->Name("Script/AnimationCurve.Evaluate");
BENCHMARK(StateTimeSet)->Name("Script/AnimationState.time set");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nCalls from C# divided by the raw internal call of the same run\n");
        for (const char* name : {"Script/AnimationCurve.Evaluate", "Script/AnimationState.time set"})
        {
            if (!HasCounter(name, "x_raw"))
                continue;
            const double ratio = Counter(name, "x_raw");
            std::printf("  %-32s %5.2fx  (goal at most 1.25x: %s)\n", name, ratio, ratio <= 1.25 ? "met" : "missed");
        }
    }
};
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

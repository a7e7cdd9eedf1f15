// AnimationCurve.Evaluate and AnimationState.time set from C#, each batch of 1000 calls timed
// beside 1000 calls of the fastest internal call of the same shape (an object and a float in,
// registered raw, its body only returning the float or storing it) in the same C# loop,
// interleaved in one run (Common/PairedTiming). "x_raw" is the animation call's time over the
// raw call's: the goal is at most 1.25. Evaluate is also counted for heap allocations, which
// must be none.
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "Common/ScriptCallBench.h"
#include <benchmark/benchmark.h>

#include <cstdio>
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

struct Loops
{
    CallLoop evaluate = nullptr;
    CallLoop setStateTime = nullptr;
    CallLoop rawGet = nullptr;
    CallLoop rawSet = nullptr;
};

const Loops& GetLoops()
{
    static Loops loops = [] {
        LoadScriptingAPIForBenchmark(TOLVU_MANAGED_DIR, "tolvu-animation-bench");
        mono_dangerous_add_raw_internal_call("TolvuAnimationBench.Loops::RawGet", reinterpret_cast<const void*>(&RawGet));
        mono_dangerous_add_raw_internal_call("TolvuAnimationBench.Loops::RawSet", reinterpret_cast<const void*>(&RawSet));

        GameObject* walker = CreateGameObject("Walker", "Transform", nullptr);
        std::string error;
        Animation* animation = static_cast<Animation*>(AddComponent(*walker, ClassID(Animation), nullptr, &error));
        AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
        if (!animation || !clip)
            FailBenchmark("no Animation or clip");
        clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        clip->SetName("walk");
        Vector3Curve curve;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
        clip->GetPositionCurves().push_back(curve);
        animation->SetClips({PPtr<AnimationClip>(clip)});

        MonoClass* klass = BenchmarkClass(TOLVU_ANIMATION_BENCH_ASSEMBLY, "TolvuAnimationBench", "Loops");
        void* args[] = {NativeObjectToManaged(animation)};
        CallBenchmarkSetup(klass, "Setup", 1, args);
        Loops l = {CallLoopOf(klass, "Evaluate"), CallLoopOf(klass, "SetStateTime"), CallLoopOf(klass, "RawGetCalls"),
                   CallLoopOf(klass, "RawSetCalls")};
        // Once each before any timing: the first call compiles the loop.
        for (CallLoop loop : {l.evaluate, l.setStateTime, l.rawGet, l.rawSet})
            RunCallLoop(loop);
        return l;
    }();
    return loops;
}

void Timed(benchmark::State& state, CallLoop loop, CallLoop raw, bool countAllocations)
{
    long allocations = 0;
    RunSideBySide(
        state, double(kCalls),
        [&] {
            const long before = AllocationCount();
            RunCallLoop(loop);
            allocations += AllocationCount() - before;
        },
        {{"raw", [&] { RunCallLoop(raw); }}});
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

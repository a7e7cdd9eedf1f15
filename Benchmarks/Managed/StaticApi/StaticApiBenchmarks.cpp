// Input.GetTouch(0) and Time.deltaTime called from C#, each beside an internal call of the
// same shape registered directly to a body that only returns (no binding row, no manager,
// no checks). The summary prints each call's time over its raw peer.
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The thunk times are divided by this count, so the figures are per call only while each managed
// loop makes the same number of calls.
const int kCount = 1024;

float RawFloat()
{
    return 0.02f;
}

// Takes an index and returns a whole Touch by value, so the raw call carries the same argument and
// struct result as GetTouch(0). The index is ignored.
Touch RawTouch(int)
{
    Touch t = {};
    t.position[0] = 1.0f;
    return t;
}

// A Mono unmanaged thunk takes the method's own parameters plus a trailing exception pointer. This
// type therefore fits only static methods that take nothing and return float.
typedef float (*LoopThunk)(MonoException** exception);

struct Loops
{
    LoopThunk getTouch = nullptr;
    LoopThunk rawTouch = nullptr;
    LoopThunk deltaTime = nullptr;
    LoopThunk rawFloat = nullptr;
};

// The managers the calls read, with one finger down.
void MakeEngineState()
{
    // Classes are registered and initialized before CreateByClassID looks them up by ID below.
    RegisterLinkedClasses();
    Object::InitializeClasses();
    InputManager* input = static_cast<InputManager*>(Object::CreateByClassID(InputManager::GetClassIDStatic()));
    GetGlobalManagerTable().m_Managers[kInputManagerIndex] = input;
    TimeManager* time = static_cast<TimeManager*>(Object::CreateByClassID(TimeManager::GetClassIDStatic()));
    GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = time;
    time->Update();
    ScreenManager* screen = new ScreenManager;
    SetScreenManager(screen);
    screen->SetCurrentResolution(320, 480);
    InitializePlatformInput();
    PlatformTouch touch = {};
    touch.id = 1;
    touch.phase = kTouchBegan;
    // Both locations are equal, so the touch begins without any movement.
    touch.location[0] = touch.previousLocation[0] = 10.0f;
    touch.location[1] = touch.previousLocation[1] = 20.0f;
    touch.tapCount = 1;
    // The list of fingers still down carries the same ID as the touch above.
    PlatformTouchID down = 1;
    ProcessTouches(std::span<const PlatformTouch>(&touch, 1), std::span<const PlatformTouchID>(&down, 1));
    BeginInputFrame();
}

// The static local runs the setup once, on the first call. Each benchmark calls this before
// entering Run, so the setup is never inside a timed loop. A failed setup ends the process.
const Loops& GetLoops()
{
    static Loops loops = [] {
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        MakeEngineState();
        // Mono finds these bodies by namespace, class and method name. The casts discard the
        // signatures, so the C# extern declarations have to agree with RawFloat and RawTouch by
        // hand.
        mono_add_internal_call("TolvuStaticApiBench.Loops::RawFloat", reinterpret_cast<const void*>(&RawFloat));
        mono_add_internal_call("TolvuStaticApiBench.Loops::RawTouch", reinterpret_cast<const void*>(&RawTouch));
        mono_domain_assembly_open(mono_domain_get(), TOLVU_MANAGED_DIR "/TolvuEngine.dll");
        MonoAssembly* bench = mono_domain_assembly_open(mono_domain_get(), TOLVU_STATIC_API_BENCH_ASSEMBLY);
        MonoClass* klass =
            bench ? mono_class_from_name(mono_assembly_get_image(bench), "TolvuStaticApiBench", "Loops") : nullptr;
        // A failed open leaves klass null and ends here too. The touch count has to be 1, or
        // GetTouch(0) would not be reading the finger set up by MakeEngineState.
        if (!klass || GetActiveTouchCount() != 1)
        {
            fprintf(stderr, "cannot set up %s\n", TOLVU_STATIC_API_BENCH_ASSEMBLY);
            exit(1);
        }
        // The 0 is the parameter count used in the lookup. A thunk is called like a C function,
        // which avoids the argument array and boxed result of mono_runtime_invoke.
        auto thunk = [&](const char* name) {
            return reinterpret_cast<LoopThunk>(
                mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(klass, name, 0)));
        };
        Loops l;
        l.getTouch = thunk("GetTouch");
        // RawTouchCall is the managed loop, while RawTouch is the internal call it measures.
        l.rawTouch = thunk("RawTouchCall");
        l.deltaTime = thunk("DeltaTime");
        l.rawFloat = thunk("RawFloatCall");
        return l;
    }();
    return loops;
}

void Run(benchmark::State& state, LoopThunk loop)
{
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        // Consuming the returned float keeps the compiler from treating the call's result as
        // unused.
        benchmark::DoNotOptimize(loop(&exception));
        if (exception)
        {
            state.SkipWithError("the loop threw");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// These function names become the benchmark names that PrintSummary looks up as strings, so rename
// both together.
void InputGetTouch(benchmark::State& state) { Run(state, GetLoops().getTouch); }
void RawTouchCall(benchmark::State& state) { Run(state, GetLoops().rawTouch); }
void TimeDeltaTime(benchmark::State& state) { Run(state, GetLoops().deltaTime); }
void RawFloatCall(benchmark::State& state) { Run(state, GetLoops().rawFloat); }

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kCpu, RunRecorder::Keep::kFastest, true}) {}
    void PrintSummary() const override
    {
        std::printf("\n%-16s %10s %10s %10s\n", "call", "ns", "raw ns", "call/raw");
        const char* pairs[][2] = {{"InputGetTouch", "RawTouchCall"}, {"TimeDeltaTime", "RawFloatCall"}};
        for (const auto& p : pairs)
        {
            // A filter on the command line can leave out half of a pair; such a row is skipped, as
            // is one whose raw time cannot be a divisor.
            if (!Has(p[0]) || !Has(p[1]) || Time(p[1]) <= 0)
                continue;
            // Times cover a whole loop: 20480 ns against 10240 ns prints 20.00, 10.00 and 2.00x.
            // The count cancels out in the ratio.
            std::printf("%-16s %10.2f %10.2f %9.2fx\n", p[0], Time(p[0]) / kCount, Time(p[1]) / kCount,
                        Time(p[0]) / Time(p[1]));
        }
    }
};
} // namespace

BENCHMARK(InputGetTouch);
BENCHMARK(RawTouchCall);
BENCHMARK(TimeDeltaTime);
BENCHMARK(RawFloatCall);

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

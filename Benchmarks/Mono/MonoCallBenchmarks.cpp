// Cost of crossing between the engine and managed code, beside a C++ virtual call as the
// floor. Each benchmark times a batch of 1000 calls beside 1000 virtual calls of a callee
// the compiler cannot see (Common/Floors), interleaved in the same run (Common/PairedTiming),
// and reports its time per call ("ns") and the ratio to the virtual call ("x_virtual"). The
// internal calls go through a binding row (the wrapper every body runs through); their
// untyped peers register the bare body, as rows did before they were typed, and are timed
// beside them ("x_untyped").
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoIncludes.h"

#include "Common/Floors.h"
#include "Common/PairedTiming.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const int kCalls = 1000;

int NativeIncrement(int value)
{
    return value + 1;
}

const InternalCallEntry kBenchRows[] = {
    TOLVU_BINDING_TYPE("TolvuBench.Calls", "public static partial class Calls"),
    TOLVU_INTERNAL_CALL("Native", "static extern int Native(int value)", NativeIncrement),
    TOLVU_INTERNAL_CALL("RawNative", "static extern int RawNative(int value)", NativeIncrement),
};

struct Bench
{
    MonoMethod* empty = nullptr;
    MonoMethod* internalCalls = nullptr;
    MonoMethod* managedCalls = nullptr;
    MonoMethod* rawInternalCalls = nullptr;
    MonoMethod* untypedInternalCalls = nullptr;
    MonoMethod* untypedRawInternalCalls = nullptr;
};

const Bench& GetBench()
{
    static Bench bench = [] {
        Bench b;
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        mono_add_internal_call("TolvuBench.Calls::Native", kBenchRows[1].function);
        mono_dangerous_add_raw_internal_call("TolvuBench.Calls::RawNative", kBenchRows[2].function);
        mono_add_internal_call("TolvuBench.Calls::UntypedNative", reinterpret_cast<const void*>(&NativeIncrement));
        mono_dangerous_add_raw_internal_call("TolvuBench.Calls::UntypedRawNative",
                                             reinterpret_cast<const void*>(&NativeIncrement));
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_MONO_BENCH_ASSEMBLY);
        MonoClass* calls = assembly ? mono_class_from_name(mono_assembly_get_image(assembly), "TolvuBench", "Calls") : nullptr;
        if (!calls)
        {
            fprintf(stderr, "cannot load %s\n", TOLVU_MONO_BENCH_ASSEMBLY);
            exit(1);
        }
        b.empty = mono_class_get_method_from_name(calls, "Empty", 0);
        b.internalCalls = mono_class_get_method_from_name(calls, "InternalCalls", 0);
        b.managedCalls = mono_class_get_method_from_name(calls, "ManagedCalls", 0);
        b.rawInternalCalls = mono_class_get_method_from_name(calls, "RawInternalCalls", 0);
        b.untypedInternalCalls = mono_class_get_method_from_name(calls, "UntypedInternalCalls", 0);
        b.untypedRawInternalCalls = mono_class_get_method_from_name(calls, "UntypedRawInternalCalls", 0);
        return b;
    }();
    return bench;
}

FloorCallee* Callee()
{
    static FloorCallee* callee = NewFloorCallee();
    return callee;
}

// The floor: 1000 virtual calls.
void VirtualCalls()
{
    FloorCallee* callee = Callee();
    int v = 0;
    for (int i = 0; i < kCalls; ++i)
        v = callee->Increment(v);
    benchmark::DoNotOptimize(v);
}

SideFloor VirtualFloor()
{
    return {"virtual", &VirtualCalls};
}

typedef int (*LoopThunk)(MonoException** exception);

// A managed loop of 1000 calls, run once through its thunk.
std::function<void()> ManagedLoop(MonoMethod* method)
{
    LoopThunk thunk = reinterpret_cast<LoopThunk>(mono_method_get_unmanaged_thunk(method));
    return [thunk] {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(thunk(&exception));
    };
}

void RunLoop(benchmark::State& state, MonoMethod* method, MonoMethod* untypedPeer)
{
    std::vector<SideFloor> floors = {VirtualFloor()};
    if (untypedPeer)
        floors.push_back({"untyped", ManagedLoop(untypedPeer)});
    RunSideBySide(state, kCalls, ManagedLoop(method), floors);
}
}

static void BM_VirtualCall(benchmark::State& state)
{
    for (auto _ : state)
        VirtualCalls();
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_VirtualCall);

static void BM_RuntimeInvokeEmpty(benchmark::State& state)
{
    MonoMethod* method = GetBench().empty;
    auto invokes = [method] {
        for (int i = 0; i < kCalls; ++i)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, nullptr, nullptr, &exception);
            benchmark::DoNotOptimize(exception);
        }
    };
    RunSideBySide(state, kCalls, invokes, {VirtualFloor()});
}
BENCHMARK(BM_RuntimeInvokeEmpty);

static void BM_UnmanagedThunkEmpty(benchmark::State& state)
{
    typedef void (*EmptyThunk)(MonoException** exception);
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(mono_method_get_unmanaged_thunk(GetBench().empty));
    auto calls = [thunk] {
        for (int i = 0; i < kCalls; ++i)
        {
            MonoException* exception = nullptr;
            thunk(&exception);
            benchmark::DoNotOptimize(exception);
        }
    };
    RunSideBySide(state, kCalls, calls, {VirtualFloor()});
}
BENCHMARK(BM_UnmanagedThunkEmpty);

// One managed-to-engine internal call through its row; each run is a managed loop of 1000.
static void BM_InternalCall(benchmark::State& state)
{
    RunLoop(state, GetBench().internalCalls, GetBench().untypedInternalCalls);
}
BENCHMARK(BM_InternalCall);

// The same through a registration without GC-state transitions (the body must then not
// block): what the transitions of an ordinary internal call cost.
static void BM_RawInternalCall(benchmark::State& state)
{
    RunLoop(state, GetBench().rawInternalCalls, GetBench().untypedRawInternalCalls);
}
BENCHMARK(BM_RawInternalCall);

// The bare body registered without a row: the peers of the two above.
static void BM_UntypedInternalCall(benchmark::State& state)
{
    RunLoop(state, GetBench().untypedInternalCalls, nullptr);
}
BENCHMARK(BM_UntypedInternalCall);

static void BM_UntypedRawInternalCall(benchmark::State& state)
{
    RunLoop(state, GetBench().untypedRawInternalCalls, nullptr);
}
BENCHMARK(BM_UntypedRawInternalCall);

// The same managed loop calling a managed method instead: what the loop itself costs.
static void BM_ManagedCallBaseline(benchmark::State& state)
{
    RunLoop(state, GetBench().managedCalls, nullptr);
}
BENCHMARK(BM_ManagedCallBaseline);

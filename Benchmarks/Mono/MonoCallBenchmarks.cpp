// Cost of crossing between the engine and managed code, beside a C++ virtual call as the
// floor. Each benchmark reports its time per call and the ratio to the virtual call
// measured in the same run ("x_virtual"). The internal calls go through a binding row (the
// wrapper every body runs through); their untyped peers register the bare body, as rows
// did before they were typed ("x_untyped").
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoIncludes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
struct Callee
{
    virtual ~Callee() = default;
    virtual int Call(int v) = 0;
};
struct Increment : Callee
{
    int Call(int v) override { return v + 1; }
};
Callee* MakeCallee()
{
    static Increment instance;
    Callee* volatile pointer = &instance; // no devirtualisation
    return pointer;
}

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

// Nanoseconds of one virtual call, timed once for the ratios.
double VirtualCallNanoseconds()
{
    static double ns = [] {
        Callee* callee = MakeCallee();
        const int count = 50000000;
        int v = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
        {
            v = callee->Call(v);
            benchmark::DoNotOptimize(v);
        }
        auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(end - start).count() / count;
    }();
    return ns;
}

void Report(benchmark::State& state, double callsPerIteration, double start, double end)
{
    double perCall = (end - start) * 1e9 / (double(state.iterations()) * callsPerIteration);
    state.counters["ns_per_call"] = perCall;
    state.counters["x_virtual"] = perCall / VirtualCallNanoseconds();
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

static void BM_VirtualCall(benchmark::State& state)
{
    Callee* callee = MakeCallee();
    int v = 0;
    double start = Now();
    for (auto _ : state)
    {
        v = callee->Call(v);
        benchmark::DoNotOptimize(v);
    }
    Report(state, 1, start, Now());
}
BENCHMARK(BM_VirtualCall);

static void BM_RuntimeInvokeEmpty(benchmark::State& state)
{
    MonoMethod* method = GetBench().empty;
    double start = Now();
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, nullptr, &exception);
        benchmark::DoNotOptimize(exception);
    }
    Report(state, 1, start, Now());
}
BENCHMARK(BM_RuntimeInvokeEmpty);

static void BM_UnmanagedThunkEmpty(benchmark::State& state)
{
    typedef void (*EmptyThunk)(MonoException** exception);
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(mono_method_get_unmanaged_thunk(GetBench().empty));
    double start = Now();
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        thunk(&exception);
        benchmark::DoNotOptimize(exception);
    }
    Report(state, 1, start, Now());
}
BENCHMARK(BM_UnmanagedThunkEmpty);

namespace
{
// Nanoseconds per call of a managed loop of 1000 calls, timed for the untyped ratios.
double LoopNanoseconds(MonoMethod* method)
{
    typedef int (*LoopThunk)(MonoException** exception);
    LoopThunk thunk = reinterpret_cast<LoopThunk>(mono_method_get_unmanaged_thunk(method));
    const int count = 20000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
    {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(thunk(&exception));
    }
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / (count * 1000.0);
}

void RunLoop(benchmark::State& state, MonoMethod* method, MonoMethod* untypedPeer)
{
    typedef int (*LoopThunk)(MonoException** exception);
    LoopThunk thunk = reinterpret_cast<LoopThunk>(mono_method_get_unmanaged_thunk(method));
    double start = Now();
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(thunk(&exception));
    }
    double end = Now();
    Report(state, 1000, start, end);
    if (untypedPeer)
        state.counters["x_untyped"] = state.counters["ns_per_call"] / LoopNanoseconds(untypedPeer);
}
}

// One managed-to-engine internal call through its row; each iteration runs a managed loop of 1000.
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
    typedef int (*LoopThunk)(MonoException** exception);
    LoopThunk thunk = reinterpret_cast<LoopThunk>(mono_method_get_unmanaged_thunk(GetBench().managedCalls));
    double start = Now();
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(thunk(&exception));
    }
    Report(state, 1000, start, Now());
}
BENCHMARK(BM_ManagedCallBaseline);

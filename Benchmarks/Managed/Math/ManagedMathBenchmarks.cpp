// The managed math value types beside C++ on the same data in one run: Quaternion.Slerp (an
// internal call, against the engine's C++ slerp), Quaternion * Vector3 and Vector3.Normalize
// (managed code). The peers of the managed operations compute what the managed code computes:
// the same formulas, every float widened to double and rounded where the managed code stores
// it, and the same checksum. Their checksums must equal the managed loops' bit for bit, or
// the program fails. Both sides sum every component of each result, so neither computes less
// than the whole operation. The summary prints each managed operation's time over its C++
// peer, and over the engine's own single-precision C++ form for reference; for the internal
// call also over its floors, an empty internal call of the same shape plus the C++ slerp, and
// the C++ slerp behind an internal call registered directly (no binding row); and the managed
// loop's own cost per element.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Length of every input array and the elements one benchmark iteration covers. NewArray copies
// this many elements, and the summary divides by it to get time per element.
const int kCount = 1024;

// Inputs for both sides. The managed arrays are filled with copies of these vectors, so the C++
// and managed sums start from identical bits.
struct Data
{
    std::vector<Quaternionf> from, to;
    std::vector<float> t;
    std::vector<Vector3f> points;

    Data()
    {
        // The fixed seed makes a run repeat the same inputs, so checksums and timings of one build
        // can be compared between runs.
        std::mt19937 rng(77);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < kCount; ++i)
        {
            // Both ends are normalized because Slerp and the rotation formulas below expect unit
            // quaternions.
            from.push_back(Normalize(Quaternionf(u(rng), u(rng), u(rng), u(rng))));
            to.push_back(Normalize(Quaternionf(u(rng), u(rng), u(rng), u(rng))));
            // Maps the draw from [-1, 1) to an interpolation factor from 0 to 1: -1 gives 0, 0.5
            // gives 0.75.
            t.push_back(0.5f + 0.5f * u(rng));
            points.push_back(Vector3f(u(rng), u(rng), u(rng)) * 10.0f);
        }
    }
};

const Data& GetData()
{
    static Data data;
    return data;
}

// Takes and returns the same types as DirectSlerp but only copies its first argument back, so its
// loop measures the cost of crossing into C++ and returning a quaternion.
Quaternionf EmptyInternalCall(const Quaternionf* from, const Quaternionf*, float)
{
    return *from;
}

// The engine's slerp behind a hand-registered call. Comparing it with the managed Slerp isolates
// what the binding row's own function adds.
Quaternionf DirectSlerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Slerp(*from, *to, t);
}

// Mono's unmanaged thunk for a static method without parameters takes one extra trailing argument,
// where it stores an exception the method threw. The return type must match the managed method's.
typedef float (*LoopThunk)(MonoException** exception);

struct Loops
{
    LoopThunk slerp = nullptr;
    LoopThunk emptyCall = nullptr;
    LoopThunk rotate = nullptr;
    LoopThunk normalize = nullptr;
    LoopThunk touch = nullptr;
    LoopThunk directSlerp = nullptr;
};

// Makes a managed array and fills it with one block copy. That needs elementSize to equal the
// managed element's size and a field layout identical to the C++ type. It also needs elements
// without object references, since a plain memcpy bypasses the collector's write barrier.
MonoArray* NewArray(MonoClass* element, const void* data, size_t elementSize)
{
    MonoArray* array = mono_array_new(mono_domain_get(), element, kCount);
    std::memcpy(mono_array_addr_with_size(array, int(elementSize), 0), data, elementSize * kCount);
    return array;
}

// Starts the runtime, registers the two extra calls, hands the inputs to the managed class and
// resolves the thunks, all on the first call; later calls return the same table. A failed step
// exits the process, as nothing could be measured without it.
const Loops& GetLoops()
{
    static Loops loops = [] {
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        // Mono finds an internal call by this full name, so the string must match the managed
        // declaration. Both registrations come before any managed loop runs, because an
        // unregistered call would throw when reached.
        mono_add_internal_call("TolvuMathBench.Loops::INTERNAL_CALL_Empty",
                               reinterpret_cast<const void*>(&EmptyInternalCall));
        mono_add_internal_call("TolvuMathBench.Loops::INTERNAL_CALL_DirectSlerp",
                               reinterpret_cast<const void*>(&DirectSlerp));
        MonoAssembly* engine = mono_domain_assembly_open(mono_domain_get(), TOLVU_MANAGED_DIR "/TolvuEngine.dll");
        MonoAssembly* bench = mono_domain_assembly_open(mono_domain_get(), TOLVU_MATH_BENCH_ASSEMBLY);
        MonoImage* engineImage = engine ? mono_assembly_get_image(engine) : nullptr;
        MonoClass* klass = bench ? mono_class_from_name(mono_assembly_get_image(bench), "TolvuMathBench", "Loops") : nullptr;
        if (!engineImage || !klass)
        {
            fprintf(stderr, "cannot load %s\n", TOLVU_MATH_BENCH_ASSEMBLY);
            exit(1);
        }
        const Data& data = GetData();
        MonoClass* quaternion = mono_class_from_name(engineImage, "TolvuEngine", "Quaternion");
        MonoClass* vector3 = mono_class_from_name(engineImage, "TolvuEngine", "Vector3");
        // The order is that of Setup's four parameters: from, to, t, points. Arrays are reference
        // types, so mono_runtime_invoke takes the object pointers themselves rather than pointers
        // to them.
        void* args[] = {NewArray(quaternion, data.from.data(), sizeof(Quaternionf)),
                        NewArray(quaternion, data.to.data(), sizeof(Quaternionf)),
                        NewArray(mono_get_single_class(), data.t.data(), sizeof(float)),
                        NewArray(vector3, data.points.data(), sizeof(Vector3f))};
        MonoObject* exception = nullptr;
        // The null object marks Setup as static. An exception comes back through the last argument
        // instead of unwinding into C++, so it has to be tested afterwards.
        mono_runtime_invoke(mono_class_get_method_from_name(klass, "Setup", 4), nullptr, args, &exception);
        if (exception)
        {
            fprintf(stderr, "the benchmark set-up threw\n");
            exit(1);
        }
        // A thunk is called like a plain function pointer, so a timed pass avoids the argument
        // array and boxed result of mono_runtime_invoke. The lookup wants the exact method name
        // and zero parameters.
        auto thunk = [&](const char* name) {
            return reinterpret_cast<LoopThunk>(mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(klass, name, 0)));
        };
        Loops l;
        l.slerp = thunk("Slerp");
        l.emptyCall = thunk("EmptyCall");
        l.rotate = thunk("Rotate");
        l.normalize = thunk("Normalize");
        l.touch = thunk("Touch");
        l.directSlerp = thunk("DirectSlerpCall");
        return l;
    }();
    return loops;
}

// One benchmark iteration is one thunk call, which runs the whole managed loop. The cost of
// entering managed code is thus spread over all its elements, and DoNotOptimize keeps the returned
// checksum in use.
void RunManaged(benchmark::State& state, LoopThunk loop)
{
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(loop(&exception));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// GetLoops() is evaluated as an argument, before RunManaged enters its timed loop, so start-up
// cost stays out of the measurement.
void Slerp_Managed(benchmark::State& state) { RunManaged(state, GetLoops().slerp); }
void EmptyCall_Managed(benchmark::State& state) { RunManaged(state, GetLoops().emptyCall); }
void Rotate_Managed(benchmark::State& state) { RunManaged(state, GetLoops().rotate); }
void Normalize_Managed(benchmark::State& state) { RunManaged(state, GetLoops().normalize); }
void Touch_Managed(benchmark::State& state) { RunManaged(state, GetLoops().touch); }
void DirectSlerp_Managed(benchmark::State& state) { RunManaged(state, GetLoops().directSlerp); }

// Calls the engine's slerp directly on the same elements. Handing the sum to DoNotOptimize keeps
// the compiler from dropping the loop as unused work.
void Slerp_Native(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
            sum += Slerp(d.from[size_t(i)], d.to[size_t(i)], d.t[size_t(i)]).w;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The managed rotation as the runtime evaluates it (double precision, roundings where stored).
inline Vector3f RotateAsManaged(const Quaternionf& q, const Vector3f& p)
{
    // Widening a float to double is exact, so rounding to single precision happens only at the
    // float() casts below. Those casts decide whether the bits match.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double x2 = float(x * 2.0), y2 = float(y * 2.0), z2 = float(z * 2.0);
    // These casts matter: the product of two 24-bit significands can need 48 bits, and the cast
    // cuts it back to 24. Doubling in the line above merely changes the exponent.
    const double xx = float(x * x2), yy = float(y * y2), zz = float(z * z2);
    const double xy = float(x * y2), xz = float(x * z2), yz = float(y * z2);
    const double wx = float(w * x2), wy = float(w * y2), wz = float(w * z2);
    const double px = p.x, py = p.y, pz = p.z;
    // Each component is summed in double and rounded once. Regrouping terms or moving a cast can
    // change the last bit and fail PeersAgree. For q = (0, 0.6, 0, 0.8) and p = (1, 0, 0), yy is
    // 0.72 and wy 0.96, giving about (0.28, 0, -0.96).
    return Vector3f(float((1.0 - (yy + zz)) * px + (xy - wz) * py + (xz + wy) * pz),
                    float((xy + wz) * px + (1.0 - (xx + zz)) * py + (yz - wx) * pz),
                    float((xz - wy) * px + (yz + wx) * py + (1.0 - (xx + yy)) * pz));
}

// The managed Normalize: magnitude rounded as stored, the square root in double, three divisions.
inline Vector3f NormalizeAsManaged(const Vector3f& v)
{
    const double x = v.x, y = v.y, z = v.z;
    // Rounded twice: the squared length before the root, and the root itself. For (3, 4, 0) that
    // is 25, then 5, and the result is about (0.6, 0.8, 0).
    const double m = float(std::sqrt(double(float(x * x + y * y + z * z))));
    // The limit is the float 1e-05f widened, which is a different number from the double 1e-05.
    // Lengths at or below it give the zero vector, so a zero input never divides by zero.
    if (m > double(1e-05f))
        return Vector3f(float(x / m), float(y / m), float(z / m));
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// The managed checksum's step: sum += r.x + r.y + r.z, in double and rounded to the float sum.
inline float AddAsManaged(float sum, const Vector3f& r)
{
    // The three components are added together before the running sum joins in, with one rounding
    // per element. Adding them to the sum one at a time could round differently.
    return float(double(sum) + ((double(r.x) + double(r.y)) + double(r.z)));
}

// Used both by PeersAgree and by Rotate_Native, so the code that is timed is the code whose
// checksum was compared. Elements are added in index order because float sums depend on order.
float RotateSumAsManaged(const Data& d)
{
    float sum = 0.0f;
    for (int i = 0; i < kCount; ++i)
        sum = AddAsManaged(sum, RotateAsManaged(d.from[size_t(i)], d.points[size_t(i)]));
    return sum;
}

// The Normalize counterpart, shared in the same way between the check and Normalize_Native.
float NormalizeSumAsManaged(const Data& d)
{
    float sum = 0.0f;
    for (int i = 0; i < kCount; ++i)
        sum = AddAsManaged(sum, NormalizeAsManaged(d.points[size_t(i)]));
    return sum;
}

void Rotate_Native(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state)
        benchmark::DoNotOptimize(RotateSumAsManaged(d));
    state.SetItemsProcessed(state.iterations() * kCount);
}

void Normalize_Native(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state)
        benchmark::DoNotOptimize(NormalizeSumAsManaged(d));
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The engine's single-precision C++ forms, for reference.
void Rotate_EngineFloat(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
        {
            const Vector3f r = RotateVectorByQuat(d.from[size_t(i)], d.points[size_t(i)]);
            // Added in plain float arithmetic, so this sum may differ from the managed checksum in
            // its last bits; PeersAgree does not compare it.
            sum += r.x + r.y + r.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void Normalize_EngineFloat(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kCount; ++i)
        {
            const Vector3f n = NormalizeSafe(d.points[size_t(i)]);
            sum += n.x + n.y + n.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// A peer that computed anything else than the managed code would not be its peer.
bool PeersAgree()
{
    const Loops& loops = GetLoops();
    const Data& d = GetData();
    bool agree = true;
    auto check = [&agree](const char* op, LoopThunk loop, float native) {
        MonoException* exception = nullptr;
        const float managed = loop(&exception);
        // Compares bits, not values: 0.0 and -0.0 count as different, and two NaNs with the same
        // bits count as equal. A thrown exception also fails the check.
        if (exception || std::memcmp(&managed, &native, sizeof(float)) != 0)
        {
            // Nine significant digits are enough to tell any two different floats apart.
            fprintf(stderr, "%s: the managed checksum %.9g differs from its C++ peer's %.9g\n", op, double(managed),
                    double(native));
            agree = false;
        }
    };
    // Both checks run even if the first fails, so one run reports each mismatch. Slerp has no
    // entry, as its C++ side calls the engine's function instead of a rewritten formula.
    check("Rotate", loops.rotate, RotateSumAsManaged(d));
    check("Normalize", loops.normalize, NormalizeSumAsManaged(d));
    return agree;
}

// Turns recorded times into ratios, finding them by benchmark name. Renaming a benchmark function
// without changing the strings here makes its row disappear without an error.
class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kCpu, RunRecorder::Keep::kFastest, true}) {}
    void PrintSummary() const override
    {
        std::printf("\n%-12s %12s %12s %14s\n", "operation", "managed ns", "C++ ns", "managed/C++");
        for (const char* op : {"Slerp", "Rotate", "Normalize"})
        {
            const std::string managed = std::string(op) + "_Managed";
            const std::string native = std::string(op) + "_Native";
            // A benchmark filter can leave out either half of a pair; the row is then skipped. The
            // test on the native time also prevents a division by zero.
            if (!Has(managed) || !Has(native) || Time(native) <= 0)
                continue;
            // Times are per iteration, so the columns divide by kCount while the ratio needs no
            // division: 20480 ns against 10240 ns prints 20.00, 10.00 and 2.00x.
            std::printf("%-12s %12.2f %12.2f %13.2fx\n", op, Time(managed) / kCount, Time(native) / kCount,
                        Time(managed) / Time(native));
        }
        for (const char* op : {"Rotate", "Normalize"})
        {
            const std::string managed = std::string(op) + "_Managed";
            const std::string engine = std::string(op) + "_EngineFloat";
            if (Has(managed) && Has(engine) && Time(engine) > 0)
                std::printf("%s over the engine's single-precision C++ (%.2f ns): %.2fx\n", op, Time(engine) / kCount,
                            Time(managed) / Time(engine));
        }
        if (Has("Slerp_Managed") && Has("EmptyCall_Managed") && Has("DirectSlerp_Managed") && Has("Slerp_Native"))
        {
            // This floor is added up from two separate runs. With 4 ns for the empty call, 8 ns
            // for the C++ slerp and 15 ns for the managed one, the ratio is 15 / 12 = 1.25x.
            const double sum = Time("EmptyCall_Managed") + Time("Slerp_Native");
            std::printf("Slerp over an empty call of its shape (%.2f ns) plus the C++ slerp: %.2fx\n",
                        Time("EmptyCall_Managed") / kCount, Time("Slerp_Managed") / sum);
            std::printf("Slerp over the C++ slerp behind a direct internal call (%.2f ns): %.2fx\n",
                        Time("DirectSlerp_Managed") / kCount, Time("Slerp_Managed") / Time("DirectSlerp_Managed"));
        }
        if (Has("Touch_Managed"))
            std::printf("managed loop and checksum alone: %.2f ns per element\n", Time("Touch_Managed") / kCount);
    }
};
}

// BENCHMARK registers each function under its own name, which is the string RatioReporter looks
// up.
BENCHMARK(Slerp_Managed);
BENCHMARK(EmptyCall_Managed);
BENCHMARK(DirectSlerp_Managed);
BENCHMARK(Slerp_Native);
BENCHMARK(Rotate_Managed);
BENCHMARK(Rotate_Native);
BENCHMARK(Normalize_Managed);
BENCHMARK(Normalize_Native);
BENCHMARK(Rotate_EngineFloat);
BENCHMARK(Normalize_EngineFloat);
BENCHMARK(Touch_Managed);

int main(int argc, char** argv)
{
    // Runs before any timing and whatever filter is given, so ratios are never printed for peers
    // that disagree. It also starts the runtime, through GetLoops.
    if (!PeersAgree())
        return 1;
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

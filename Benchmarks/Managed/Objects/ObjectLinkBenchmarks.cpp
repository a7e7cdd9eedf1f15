// The managed object link and the object calls of scripts, beside floors measured in the same
// run: wrapper lookups beside a C++ virtual call; each script call beside an internal call of
// the same shape that reads the native pointer straight from the wrapper (no conversion, no
// check) and does the same native operation, registered raw (no runtime wrapper) and plain
// (the runtime's ordinary wrapper, as every binding row has). The summary prints each ratio and, for the strict
// conversion, the nanoseconds it adds to a call.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include "Common/Floors.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
// Calls in one timed pass. The managed loops have to make the same number per pass, because the
// summary divides their times by this constant as well.
const int kCalls = 1000;
// Byte offset of the native pointer field inside a managed wrapper. GetSetup fills it in, and the
// functions below that go through Native read a wrong address if called before that.
int g_PointerOffset = 0;

// Reads the native pointer straight out of the wrapper. Nothing checks for a null wrapper, a
// destroyed object or a wrong type, so the caller must pass a live wrapper whose native object
// really is a T. Leaving those checks out is what makes the callers below usable as floors.
template <class T>
T* Native(MonoObject* wrapper)
{
    // For a class instance Mono's field offset already counts the object header, so it is added to
    // the object's own address.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(wrapper) + g_PointerOffset);
}

// Registered under two managed names, once raw and once plain. As the body is the same, the gap
// between the two timings is the cost of Mono's wrapper.
int RawLayer(MonoObject* go)
{
    return int(Native<GameObject>(go)->GetLayer());
}

// The vector travels back through a pointer the managed caller supplies, not as a return value.
void RawGetPosition(MonoObject* t, Vector3f* p)
{
    *p = Native<Transform>(t)->GetPosition();
}

void RawSetPosition(MonoObject* t, Vector3f* p)
{
    Native<Transform>(t)->SetPosition(*p);
}

// What Rotate (Self) does natively: local rotation times the Euler rotation.
void RawRotate(MonoObject* t, Vector3f* euler)
{
    Transform* transform = Native<Transform>(t);
    // The angles arrive in degrees and are converted to radians first: a y of 1 becomes about
    // 0.01745.
    Quaternionf q = EulerToQuaternion(*euler * (kPI / 180.0f));
    // Multiplying on the right turns the object about its own axes; the opposite order would turn
    // it about its parent's. The result is stored back, so the rotation keeps accumulating on the
    // shared object from call to call.
    transform->SetLocalRotation(transform->GetLocalRotation() * q);
}

// Ignores the requested type and always looks up the Transform, so it pays for the component
// search and the wrapper lookup but not for working out which class was asked for. The
// GetComponent<BenchScript> rows are measured against this same Transform search.
MonoObject* RawGetComponent(MonoObject* go, MonoReflectionType*)
{
    return NativeObjectToManaged(Native<GameObject>(go)->FindComponentOfClass(ClassID(Transform)));
}

// Thunk signatures for managed loops without parameters; Mono appends the exception argument.
// RunLoop casts to one of these unchecked, so the choice must match the managed method's return
// type, since ints and floats are returned in different registers.
typedef float (*FloatLoop)(MonoException**);
typedef int (*IntLoop)(MonoException**);

// What the benchmarks share: one game object, its managed wrapper and the class holding the
// managed loops. All loops work on this one object, so changes to its position and rotation carry
// over from one benchmark to the next.
struct Setup
{
    GameObject* go = nullptr;
    MonoObject* wrapper = nullptr;
    MonoClass* loops = nullptr;
};

// Builds the fixture on the first call and returns the same one afterwards. The order matters:
// runtime, native classes, engine assembly, internal calls, bench assembly, pointer offset, then
// the game object and its script. Failures that are detected print a message and exit.
const Setup& GetSetup()
{
    static Setup setup = [] {
        Setup s;
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        // The native classes have to be registered and initialized before anything is created by
        // class ID, which first happens with the script manager below.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal. A fresh folder per run also matters to copy_file, which without an
        // overwrite option reports an existing target as an error.
        char pattern[] = "/tmp/tolvu-objbench-XXXXXX";
        std::string folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/Managed");
        std::filesystem::copy_file(TOLVU_MANAGED_DIR "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll");
        std::string previous = std::filesystem::current_path().string();
        // The manager looks for its assemblies in Managed/ below the current folder, so the
        // process moves there for the load and returns to the previous folder once it has
        // succeeded.
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
        {
            fprintf(stderr, "the scripting API did not load\n");
            exit(1);
        }
        std::filesystem::current_path(previous);
        // A raw registration makes Mono call the function without the thread state transition of
        // its ordinary wrapper. The function must therefore be short and must not block, or it
        // could hold up a garbage collection.
        mono_dangerous_add_raw_internal_call("TolvuObjectBench.Loops::RawLayer", reinterpret_cast<const void*>(&RawLayer));
        // The same body behind the runtime's ordinary internal-call wrapper, as every row registers.
        mono_add_internal_call("TolvuObjectBench.Loops::PlainLayer", reinterpret_cast<const void*>(&RawLayer));
        // The plain names reuse the very functions registered raw below, so each pair differs only
        // in how Mono enters them.
        mono_add_internal_call("TolvuObjectBench.Loops::PlainGetComponent", reinterpret_cast<const void*>(&RawGetComponent));
        mono_add_internal_call("TolvuObjectBench.Loops::PlainRotate", reinterpret_cast<const void*>(&RawRotate));
        mono_add_internal_call("TolvuObjectBench.Loops::PlainSetPosition", reinterpret_cast<const void*>(&RawSetPosition));
        mono_add_internal_call("TolvuObjectBench.Loops::PlainGetPosition", reinterpret_cast<const void*>(&RawGetPosition));
        mono_dangerous_add_raw_internal_call("TolvuObjectBench.Loops::RawGetPosition",
                                             reinterpret_cast<const void*>(&RawGetPosition));
        mono_dangerous_add_raw_internal_call("TolvuObjectBench.Loops::RawSetPosition",
                                             reinterpret_cast<const void*>(&RawSetPosition));
        mono_dangerous_add_raw_internal_call("TolvuObjectBench.Loops::RawRotate", reinterpret_cast<const void*>(&RawRotate));
        mono_dangerous_add_raw_internal_call("TolvuObjectBench.Loops::RawGetComponent",
                                             reinterpret_cast<const void*>(&RawGetComponent));
        MonoAssembly* bench = mono_domain_assembly_open(mono_domain_get(), TOLVU_OBJECT_BENCH_ASSEMBLY);
        // A missing assembly leaves the image null, and that null carries through to both classes,
        // so the single test below covers a failed load as well as a missing class.
        MonoImage* image = bench ? mono_assembly_get_image(bench) : nullptr;
        s.loops = image ? mono_class_from_name(image, "TolvuObjectBench", "Loops") : nullptr;
        MonoClass* script = image ? mono_class_from_name(image, "TolvuObjectBench", "BenchScript") : nullptr;
        if (!s.loops || !script)
        {
            fprintf(stderr, "cannot load %s\n", TOLVU_OBJECT_BENCH_ASSEMBLY);
            exit(1);
        }
        // The field is looked up on the engine's base class Object. Derived classes keep inherited
        // fields at the same offset, so one value serves both game object and transform wrappers.
        // The engine assembly must already be loaded here.
        MonoClassField* pointer = mono_class_get_field_from_name(manager->GetEngineClass("Object"), "cachedNativePointer");
        g_PointerOffset = int(mono_field_get_offset(pointer));

        s.go = CreateGameObject("Bench", "Transform", nullptr);
        // A script component sits after the transform; the script search walks past it.
        MonoScript* monoScript = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript), 0, nullptr, kCreateDefault));
        Object::AssignNewInstanceID(monoScript);
        monoScript->Reset();
        monoScript->SetClassIdentity("BenchScript", "TolvuObjectBench", "ObjectBench.dll");
        manager->RegisterScript(monoScript);
        // Ties the script asset to the class found in the bench assembly, which was opened by hand
        // and is not in the manager's assembly list. It has to happen before AddComponent, which
        // is given this script.
        monoScript->BuildMethodCache(script, mono_domain_get(), *manager);
        std::string error;
        if (!AddComponent(*s.go, ClassID(MonoBehaviour), monoScript, &error))
        {
            fprintf(stderr, "cannot add the bench script: %s\n", error.c_str());
            exit(1);
        }
        // The managed Setup receives this wrapper, so the managed loops and the C++ lookup
        // benchmarks work on the same object.
        s.wrapper = NativeObjectToManaged(s.go);
        void* args[] = {s.wrapper};
        MonoObject* exception = nullptr;
        // Setup is static, hence the null object. An exception is reported through the last
        // argument and would otherwise go unnoticed.
        mono_runtime_invoke(mono_class_get_method_from_name(s.loops, "Setup", 1), nullptr, args, &exception);
        if (exception)
        {
            fprintf(stderr, "the set-up threw\n");
            exit(1);
        }
        return s;
    }();
    return setup;
}

// Times a managed loop chosen by name. Calling GetSetup and resolving the thunk happen before the
// timed loop, so neither is measured. One iteration is one thunk call, which is why the items are
// counted as iterations times kCalls.
template <class Loop>
void RunLoop(benchmark::State& state, const char* name)
{
    Loop loop = reinterpret_cast<Loop>(
        mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(GetSetup().loops, name, 0)));
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(loop(&exception));
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The lookups' floor: a virtual call the compiler cannot see through (Common/Floors).
void Lookup_VirtualCall(benchmark::State& state)
{
    // Static, so repeated runs of this benchmark reuse one callee instead of creating another each
    // time.
    static FloorCallee* callee = NewFloorCallee();
    Object* object = GetSetup().go;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            // Makes the compiler assume the pointer may have changed, so it cannot lift the call
            // out of the loop or reuse an earlier result. The second DoNotOptimize keeps the
            // result from being discarded.
            benchmark::DoNotOptimize(object);
            benchmark::DoNotOptimize(callee->Identity(object));
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Has the same loop and the same barriers as Lookup_VirtualCall, so the ratio between them
// reflects only the call inside.
void Lookup_ObjectToManaged(benchmark::State& state)
{
    Object* object = GetSetup().go;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(object);
            benchmark::DoNotOptimize(NativeObjectToManaged(object));
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The opposite direction, from the wrapper back to the native object, against the same virtual
// call floor.
void Lookup_ManagedToObject(benchmark::State& state)
{
    MonoObject* wrapper = GetSetup().wrapper;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(wrapper);
            benchmark::DoNotOptimize(ManagedEngineObjectToObject(wrapper));
        }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// In the names from here on, Script goes through the engine's scripting API, Raw through a raw
// registration and Plain through an ordinary one. The string is the managed method's name, and
// IntLoop or FloatLoop follows its return type.
void Layer_Script(benchmark::State& state) { RunLoop<IntLoop>(state, "Layer"); }
void Layer_Raw(benchmark::State& state) { RunLoop<IntLoop>(state, "RawLayerLoop"); }
void Layer_Plain(benchmark::State& state) { RunLoop<IntLoop>(state, "PlainLayerLoop"); }
void GetComponent_Plain(benchmark::State& state) { RunLoop<IntLoop>(state, "PlainGetComponentLoop"); }
void Rotate_Plain(benchmark::State& state) { RunLoop<FloatLoop>(state, "PlainRotateLoop"); }
void SetPosition_Plain(benchmark::State& state) { RunLoop<FloatLoop>(state, "PlainSetPositionLoop"); }
void GetPosition_Plain(benchmark::State& state) { RunLoop<FloatLoop>(state, "PlainGetPositionLoop"); }
void GetPosition_Script(benchmark::State& state) { RunLoop<FloatLoop>(state, "GetPosition"); }
void GetPosition_Raw(benchmark::State& state) { RunLoop<FloatLoop>(state, "RawGetPositionLoop"); }
void SetPosition_Script(benchmark::State& state) { RunLoop<FloatLoop>(state, "SetPosition"); }
void SetPosition_Raw(benchmark::State& state) { RunLoop<FloatLoop>(state, "RawSetPositionLoop"); }
void Rotate_Script(benchmark::State& state) { RunLoop<FloatLoop>(state, "Rotate"); }
void Rotate_Raw(benchmark::State& state) { RunLoop<FloatLoop>(state, "RawRotateLoop"); }
// The engine component and script component lookups are timed apart because the script search has
// to go past the transform to reach the script added in GetSetup.
void GetComponentEngine_Script(benchmark::State& state) { RunLoop<IntLoop>(state, "GetEngineComponent"); }
void GetComponentScript_Script(benchmark::State& state) { RunLoop<IntLoop>(state, "GetScriptComponent"); }
void GetComponent_Raw(benchmark::State& state) { RunLoop<IntLoop>(state, "RawGetComponentLoop"); }

// Divides each measured time by that of its floor, after finding both by benchmark name. A name
// that matches no recorded run drops its row silently, so the strings must follow the function
// names.
class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kCpu, RunRecorder::Keep::kFastest, true}) {}
    void PrintSummary() const override
    {
        // One summary row: the label, the benchmark measured and the one it is divided by. Most
        // operations appear twice, against the raw and then the plain registration, and the
        // indented labels belong to the row above them.
        struct Pair
        {
            const char* what;
            const char* measured;
            const char* floor;
        } pairs[] = {
            {"object -> wrapper", "Lookup_ObjectToManaged", "Lookup_VirtualCall"},
            {"wrapper -> object", "Lookup_ManagedToObject", "Lookup_VirtualCall"},
            {"gameObject.layer (strict receiver)", "Layer_Script", "Layer_Raw"},
            {"gameObject.layer over the plain wrapper", "Layer_Script", "Layer_Plain"},
            {"transform.position get", "GetPosition_Script", "GetPosition_Raw"},
            {"  over the plain wrapper", "GetPosition_Script", "GetPosition_Plain"},
            {"transform.position set", "SetPosition_Script", "SetPosition_Raw"},
            {"  over the plain wrapper", "SetPosition_Script", "SetPosition_Plain"},
            {"transform.Rotate(0, 1, 0)", "Rotate_Script", "Rotate_Raw"},
            {"  over the plain wrapper", "Rotate_Script", "Rotate_Plain"},
            {"GetComponent<Transform>()", "GetComponentEngine_Script", "GetComponent_Raw"},
            {"  over the plain wrapper", "GetComponentEngine_Script", "GetComponent_Plain"},
            {"GetComponent<BenchScript>()", "GetComponentScript_Script", "GetComponent_Raw"},
            {"  over the plain wrapper", "GetComponentScript_Script", "GetComponent_Plain"},
        };
        std::printf("\n%-36s %10s %10s %8s\n", "operation", "ns", "floor ns", "ratio");
        for (const Pair& p : pairs)
        {
            // A filtered run may lack either side; such rows are left out, and a floor of zero is
            // never divided by.
            if (!Has(p.measured) || !Has(p.floor) || Time(p.floor) <= 0)
                continue;
            // Both times cover kCalls calls: 12000 ns over a floor of 8000 ns prints 12.00, 8.00
            // and 1.50x.
            std::printf("%-36s %10.2f %10.2f %7.2fx\n", p.what, Time(p.measured) / kCalls, Time(p.floor) / kCalls,
                        Time(p.measured) / Time(p.floor));
        }
        // A difference rather than a ratio: 9000 ns against 7000 ns for a pass is 2.00 ns per
        // call. Noise can push it below zero when the two are close.
        if (Has("Layer_Script") && Has("Layer_Plain"))
            std::printf("the strict conversion adds %.2f ns per call to the runtime's own wrapper\n",
                        (Time("Layer_Script") - Time("Layer_Plain")) / kCalls);
    }
};
}

// Each benchmark is registered under its function name, the key used in the summary's table.
BENCHMARK(Lookup_VirtualCall);
BENCHMARK(Lookup_ObjectToManaged);
BENCHMARK(Lookup_ManagedToObject);
BENCHMARK(Layer_Script);
BENCHMARK(Layer_Raw);
BENCHMARK(Layer_Plain);
BENCHMARK(GetComponent_Plain);
BENCHMARK(Rotate_Plain);
BENCHMARK(SetPosition_Plain);
BENCHMARK(GetPosition_Plain);
BENCHMARK(GetPosition_Script);
BENCHMARK(GetPosition_Raw);
BENCHMARK(SetPosition_Script);
BENCHMARK(SetPosition_Raw);
BENCHMARK(Rotate_Script);
BENCHMARK(Rotate_Raw);
BENCHMARK(GetComponentEngine_Script);
BENCHMARK(GetComponentScript_Script);
BENCHMARK(GetComponent_Raw);

int main(int argc, char** argv)
{
    // Nothing is set up here; the first benchmark that runs builds the fixture through GetSetup,
    // ahead of its timed loop.
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

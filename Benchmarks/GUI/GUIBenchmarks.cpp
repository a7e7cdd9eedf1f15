// The GUI manager's passes and control IDs, each timed beside its floor in the same run,
// interleaved (Common/PairedTiming):
// - one input event through 20 behaviours with an empty OnGUI (a layout pass and the event
//   pass), per behaviour and pass, beside one call of an empty managed method through its
//   unmanaged thunk, the fastest managed call form ("x_thunk": the goal is at most 10, for the
//   three managed calls and the fresh Event of each);
// - a control-ID request in a stable pass, beside an empty managed call in the same pass
//   ("x_empty": the goal is at most 2);
// - an idle frame (no queued event, one repaint) counts its native heap allocations, which
//   must be none (Common/AllocationCounter).
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
const int kBehaviourCount = 20;
const int kEventsPerRun = 25;

struct Bench
{
    MonoObject* target = nullptr;
    MonoMethod* empty = nullptr;
    MonoMethod* controlIDs = nullptr;
    MonoMethod* emptyCalls = nullptr;
    NativeIDList list;
    uint32_t listHandle = 0;
};

Bench& GetBench()
{
    static Bench bench;
    static bool made = [] {
        Bench& b = bench;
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
        InstallGUIManager();
        InitGUIManager();

        // The script manager reads its assemblies from Managed/ below the current directory.
        std::string folder = std::filesystem::temp_directory_path() / "tolvu-gui-bench";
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

        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), TOLVU_GUI_BENCH_ASSEMBLY);
        MonoImage* image = assembly ? mono_assembly_get_image(assembly) : nullptr;
        MonoClass* target = image ? mono_class_from_name(image, "TolvuGUIBench", "Target") : nullptr;
        MonoClass* behaviourClass = image ? mono_class_from_name(image, "TolvuGUIBench", "EmptyGUI") : nullptr;
        MonoClass* loops = image ? mono_class_from_name(image, "TolvuGUIBench", "Loops") : nullptr;
        if (!target || !behaviourClass || !loops)
        {
            fprintf(stderr, "cannot load %s\n", TOLVU_GUI_BENCH_ASSEMBLY);
            exit(1);
        }
        b.target = mono_object_new(mono_domain_get(), target);
        mono_gchandle_new(b.target, 1);
        b.empty = mono_class_get_method_from_name(target, "Empty", 0);
        b.controlIDs = mono_class_get_method_from_name(loops, "ControlIDs", 1);
        b.emptyCalls = mono_class_get_method_from_name(loops, "EmptyCalls", 1);
        b.listHandle = manager->CreateIDList(&b.list, manager->GetCommonClasses().idList);

        MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        script->SetClassIdentity("EmptyGUI", "TolvuGUIBench", "GUIBench.dll");
        if (!script->BuildMethodCache(behaviourClass, mono_domain_get(), *manager))
        {
            fprintf(stderr, "the benchmark's script is not usable (kind %d)\n", script->GetScriptType());
            exit(1);
        }
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* go = CreateGameObject("Behaviour", "Transform", nullptr);
            std::string error;
            AddComponent(*go, ClassID(MonoBehaviour), script, &error);
        }
        // Start and the first pass's allocations (ID lists, their managed objects) happen once.
        InputEvent event;
        event.type = InputEvent::kKeyUp;
        GetGUIManager().DoGUI(event, true);
        GetGUIManager().Repaint();
        return true;
    }();
    (void)made;
    return bench;
}

SideFloor EmptyThunkCalls(int calls)
{
    Bench& b = GetBench();
    typedef void (*EmptyThunk)(MonoObject* self, MonoException** exception);
    EmptyThunk thunk = reinterpret_cast<EmptyThunk>(mono_method_get_unmanaged_thunk(b.empty));
    return {"thunk", [&b, thunk, calls] {
                for (int i = 0; i < calls; ++i)
                {
                    MonoException* exception = nullptr;
                    thunk(b.target, &exception);
                    benchmark::DoNotOptimize(exception);
                }
            }};
}

typedef int (*LoopThunk)(MonoObject* list, MonoException** exception);
std::function<void()> Loop(MonoMethod* method)
{
    Bench& b = GetBench();
    LoopThunk thunk = reinterpret_cast<LoopThunk>(mono_method_get_unmanaged_thunk(method));
    return [&b, thunk] {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(thunk(mono_gchandle_get_target(b.listHandle), &exception));
        if (exception)
        {
            fprintf(stderr, "the loop threw\n");
            exit(1);
        }
    };
}
} // namespace

static void BM_OneEventThrough20EmptyGUIBehaviours(benchmark::State& state)
{
    GetBench();
    InputEvent event;
    event.type = InputEvent::kKeyUp;
    auto events = [&event] {
        for (int i = 0; i < kEventsPerRun; ++i)
            GetGUIManager().DoGUI(event, true);
    };
    // Each event calls every behaviour twice: in the layout pass and in the event pass.
    const int calls = kEventsPerRun * kBehaviourCount * 2;
    RunSideBySide(state, calls, events, {EmptyThunkCalls(calls)});
}
BENCHMARK(BM_OneEventThrough20EmptyGUIBehaviours);

static void BM_ControlIDRequestInAStablePass(benchmark::State& state)
{
    Bench& b = GetBench();
    RunSideBySide(state, 1024, Loop(b.controlIDs), {{"empty", Loop(b.emptyCalls)}});
}
BENCHMARK(BM_ControlIDRequestInAStablePass);

static void BM_IdleGUIFrame(benchmark::State& state)
{
    GetBench();
    long allocations = 0;
    auto frame = [&allocations] {
        const long before = AllocationCount();
        GetGUIManager().SendQueuedEvents();
        GetGUIManager().Repaint();
        allocations += AllocationCount() - before;
    };
    // The repaint is a layout pass and a repaint pass.
    RunSideBySide(state, kBehaviourCount * 2, frame, {EmptyThunkCalls(kBehaviourCount * 2)});
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_IdleGUIFrame);

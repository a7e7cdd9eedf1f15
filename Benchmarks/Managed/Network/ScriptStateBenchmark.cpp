// One state send of 100 network views, each observing a script whose OnSerializeNetworkView
// serializes a Vector3 and a Quaternion through its BitStream, beside the native Transform
// packer writing the same values for 100 views, interleaved in one run (Common/PairedTiming).
// "x_native" is the scripts' time over the packer's: the goal is at most 3. The scripts' send
// is also counted for heap allocations, which must be none.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/DeltaStatePacker.h"
#include "Runtime/Network/NetworkScriptRPC.h"
#include "Runtime/Network/NetworkView.h"

#include "Kits/Network/BitStream.h"

#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kViews = 100;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

struct Scene
{
    std::vector<MonoBehaviour*> scripts;
    std::vector<Vector3f> positions;
    std::vector<Quaternionf> rotations;
    BitStream stream;
};

Scene& GetScene()
{
    static Scene s;
    static const bool built = [] {
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
            Fail("the script runtime did not start");
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        GameObject::BuildMessageHandlerTable();
        // The script manager reads its assemblies from Managed/ below the current folder.
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / "tolvu-network-bench";
        fs::create_directories(folder / "Managed");
        fs::copy_file(TOLVU_MANAGED_DIR "/TolvuEngine.dll", folder / "Managed/TolvuEngine.dll",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(TOLVU_NETWORK_BENCH_ASSEMBLY, folder / "Managed/NetworkBench.dll",
                      fs::copy_options::overwrite_existing);
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        // The second slot is the engine's own second assembly, absent here.
        manager->SetAssemblyNames({"TolvuEngine.dll", "EngineSecond.dll", "NetworkBench.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded ||
            manager->GetScriptImages().size() < 3 || manager->GetScriptImages()[2] == nullptr)
            Fail("the scripting API or the bench scripts did not load");
        fs::current_path(previous);
        MonoClass* klass = mono_class_from_name(manager->GetScriptImages()[2], "TolvuNetworkBench", "PoseState");
        MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript)));
        script->SetName("PoseState");
        script->SetClassIdentity("PoseState", "TolvuNetworkBench", "NetworkBench.dll");
        script->BuildMethodCache(klass, mono_domain_get(), *manager);
        manager->RegisterScript(script);
        for (int i = 0; i < kViews; ++i)
        {
            GameObject* go = CreateGameObject("Networked", "Transform", nullptr);
            std::string error;
            auto* view = static_cast<NetworkView*>(AddComponent(*go, ClassID(NetworkView), nullptr, &error));
            auto* pose = static_cast<MonoBehaviour*>(AddComponent(*go, ClassID(MonoBehaviour), script, &error));
            if (view == nullptr || pose == nullptr)
                Fail("no view or script");
            view->SetObserved(pose);
            s.scripts.push_back(pose);
            s.positions.push_back(Vector3f(1.5f + float(i), -2.25f, 3.0f));
            s.rotations.push_back(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
        }
        return true;
    }();
    (void)built;
    return s;
}

// The scripts' send: each view's script packs into the one message.
void ScriptSend(Scene& scene)
{
    scene.stream.Reset();
    DeltaStatePacker packer(scene.stream, nullptr, 0, nullptr, false);
    NetworkMessageInfo info;
    for (MonoBehaviour* script : scene.scripts)
        if (!SerializeScriptState(*script, packer, info))
            Fail("a script did not pack");
    benchmark::DoNotOptimize(scene.stream.GetData());
}

// The native packer writing the same values.
void NativeSend(Scene& scene)
{
    scene.stream.Reset();
    DeltaStatePacker packer(scene.stream, nullptr, 0, nullptr, false);
    for (int i = 0; i < kViews; ++i)
    {
        Vector3f position = scene.positions[size_t(i)];
        Quaternionf rotation = scene.rotations[size_t(i)];
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.00001f);
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(rotation);
    }
    benchmark::DoNotOptimize(scene.stream.GetData());
}

void BM_ScriptStateOf100Views(benchmark::State& state)
{
    Scene& scene = GetScene();
    ScriptSend(scene);
    if (scene.stream.GetNumberOfBitsUsed() != size_t(kViews) * 7 * 32)
        Fail("the scripts packed other than 7 floats a view");
    long allocations = 0;
    // Each timed run is several sends: a reading of the thread's clock costs about a
    // microsecond here, more than the native send of 100 views.
    constexpr int kSendsPerRun = 20;
    RunSideBySide(
        state, double(kViews) * kSendsPerRun,
        [&] {
            const long before = AllocationCount();
            for (int i = 0; i < kSendsPerRun; ++i)
                ScriptSend(scene);
            allocations += AllocationCount() - before;
        },
        {{"native", [&] {
              for (int i = 0; i < kSendsPerRun; ++i)
                  NativeSend(scene);
          }}});
    state.counters["allocations_per_view"] =
        double(allocations) / (double(state.iterations()) * kViews * kSendsPerRun);
}
BENCHMARK(BM_ScriptStateOf100Views)->Name("Script/OnSerializeNetworkView x100");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const char* name = "Script/OnSerializeNetworkView x100";
        if (!HasCounter(name, "x_native"))
            return;
        const double ratio = Counter(name, "x_native");
        std::printf("\nScripts' state of 100 views divided by the native packer's in the same run\n");
        std::printf("  %-36s %5.2fx  (goal at most 3x: %s)\n", name, ratio, ratio <= 3.0 ? "met" : "missed");
    }
};
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

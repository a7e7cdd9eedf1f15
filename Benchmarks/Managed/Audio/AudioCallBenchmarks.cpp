// AudioSource.volume get and set from C# on a playing source, each batch of 1000 calls timed
// beside 1000 calls of the fastest internal call of the same shape (an object in and a float
// out, or both in, registered raw, its body only returning or storing a float) in the same C#
// loop, interleaved in one run (Common/PairedTiming). "x_raw" is the volume call's time over
// the raw call's: the goal is at most 1.25.
#include "Kits/Audio/AudioKitOutput.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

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
const int kCalls = 1000;

volatile float g_Value = 0.5f;
float RawGet(MonoObject*)
{
    return g_Value;
}

void RawSet(MonoObject*, float value)
{
    g_Value = value;
}

typedef float (*Loop)(MonoException**);

struct Loops
{
    Loop get = nullptr;
    Loop set = nullptr;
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

// The scripting API loaded by a script manager, as the player has it.
void LoadScriptingAPI()
{
    if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        Fail("the script runtime did not start");
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    CreateBehaviourManagers();
    GameObject::InitializeMessageIdentifiers();
    GameObject::BuildMessageHandlerTable();
    // The script manager reads the scripting API from Managed/ below the current folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolvu-audio-bench";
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
}

// A source playing a looping second of sound over the kit's memory output.
AudioSource* MakePlayingSource()
{
    FMOD_KitOutputSettings settings;
    settings.kind = FMOD_KitOutputKind::kMemory;
    FMOD_Kit_SetOutputSettings(settings);
    AudioManager* audio = static_cast<AudioManager*>(Object::CreateByClassID(ClassID(AudioManager)));
    audio->Reset();
    GetGlobalManagerTable().m_Managers[kAudioManagerIndex] = audio;
    audio->Awake(kDefaultAwakeFromLoad);
    AudioClip* clip = static_cast<AudioClip*>(Object::CreateByClassID(ClassID(AudioClip)));
    clip->Reset();
    clip->SetType(FMOD_SOUND_TYPE_RAW);
    clip->SetFormat(FMOD_SOUND_FORMAT_PCMFLOAT);
    clip->SetRawLayout(1, 44100);
    const std::vector<float> samples(44100, 0.5f);
    clip->SetAudioData(samples.data(), samples.size() * sizeof(float));
    if (!clip->LoadSound())
        Fail("the clip did not load");
    GameObject* speaker = CreateGameObject("Speaker", "Transform", nullptr);
    std::string error;
    AudioSource* source = static_cast<AudioSource*>(AddComponent(*speaker, ClassID(AudioSource), nullptr, &error));
    if (!source)
        Fail("no AudioSource");
    source->SetPlayOnAwake(false);
    source->SetAudioClip(clip);
    source->SetLoop(true);
    source->Play(0);
    audio->Update();
    if (source->GetChannel() == nullptr)
        Fail("the source does not play");
    return source;
}

const Loops& GetLoops()
{
    static Loops loops = [] {
        LoadScriptingAPI();
        mono_dangerous_add_raw_internal_call("TolvuAudioBench.Loops::RawGet", reinterpret_cast<const void*>(&RawGet));
        mono_dangerous_add_raw_internal_call("TolvuAudioBench.Loops::RawSet", reinterpret_cast<const void*>(&RawSet));
        AudioSource* source = MakePlayingSource();
        MonoAssembly* bench = mono_domain_assembly_open(mono_domain_get(), TOLVU_AUDIO_BENCH_ASSEMBLY);
        MonoClass* klass =
            bench ? mono_class_from_name(mono_assembly_get_image(bench), "TolvuAudioBench", "Loops") : nullptr;
        if (!klass)
            Fail("cannot load " TOLVU_AUDIO_BENCH_ASSEMBLY);
        void* args[] = {NativeObjectToManaged(source)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(klass, "Setup", 1), nullptr, args, &exception);
        if (exception)
            Fail("the set-up threw");
        auto thunk = [klass](const char* name) {
            return reinterpret_cast<Loop>(mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(klass, name, 0)));
        };
        Loops l;
        l.get = thunk("GetVolume");
        l.set = thunk("SetVolume");
        l.rawGet = thunk("RawGetCalls");
        l.rawSet = thunk("RawSetCalls");
        // Once each before any timing: the first call compiles the loop.
        for (Loop loop : {l.get, l.set, l.rawGet, l.rawSet})
            RunLoop(loop);
        return l;
    }();
    return loops;
}

void Timed(benchmark::State& state, Loop loop, Loop raw)
{
    RunSideBySide(state, double(kCalls), [&] { RunLoop(loop); }, {{"raw", [&] { RunLoop(raw); }}});
}

void VolumeGet(benchmark::State& state)
{
    Timed(state, GetLoops().get, GetLoops().rawGet);
}
void VolumeSet(benchmark::State& state)
{
    Timed(state, GetLoops().set, GetLoops().rawSet);
}
BENCHMARK(VolumeGet)->Name("Script/AudioSource.volume get");
BENCHMARK(VolumeSet)->Name("Script/AudioSource.volume set");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nCalls from C# divided by the raw internal call of the same run\n");
        for (const char* name : {"Script/AudioSource.volume get", "Script/AudioSource.volume set"})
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

// AudioSource.volume get and set from C# on a playing source (and set on a stopped one), each batch of 1000 calls timed
// beside 1000 calls of the fastest internal call of the same shape (an object in and a float
// out, or both in, registered raw, its body only returning or storing a float) in the same C#
// loop, interleaved in one run (Common/PairedTiming). "x_raw" is the volume call's time over
// the raw call's: the goal is at most 1.25. On a playing source the set also gives the volume
// to the kit's channel (its live word, without the mixer's lock).
#include "Kits/Audio/AudioKitOutput.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "Common/ScriptCallBench.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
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

struct Loops
{
    CallLoop get = nullptr;
    CallLoop set = nullptr;
    CallLoop setStopped = nullptr;
    CallLoop rawGet = nullptr;
    CallLoop rawSet = nullptr;
};

AudioSource* MakeSource(AudioClip* clip)
{
    GameObject* speaker = CreateGameObject("Speaker", "Transform", nullptr);
    std::string error;
    AudioSource* source = static_cast<AudioSource*>(AddComponent(*speaker, ClassID(AudioSource), nullptr, &error));
    if (!source)
        FailBenchmark("no AudioSource");
    source->SetPlayOnAwake(false);
    source->SetAudioClip(clip);
    source->SetLoop(true);
    return source;
}

// A source playing a looping second of sound over the kit's memory output, and one stopped.
std::pair<AudioSource*, AudioSource*> MakeSources()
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
        FailBenchmark("the clip did not load");
    AudioSource* source = MakeSource(clip);
    source->Play(0);
    audio->Update();
    if (source->GetChannel() == nullptr)
        FailBenchmark("the source does not play");
    return {source, MakeSource(clip)};
}

const Loops& GetLoops()
{
    static Loops loops = [] {
        LoadScriptingAPIForBenchmark(TOLVU_MANAGED_DIR, "tolvu-audio-bench");
        mono_dangerous_add_raw_internal_call("TolvuAudioBench.Loops::RawGet", reinterpret_cast<const void*>(&RawGet));
        mono_dangerous_add_raw_internal_call("TolvuAudioBench.Loops::RawSet", reinterpret_cast<const void*>(&RawSet));
        const auto [source, stopped] = MakeSources();
        MonoClass* klass = BenchmarkClass(TOLVU_AUDIO_BENCH_ASSEMBLY, "TolvuAudioBench", "Loops");
        void* args[] = {NativeObjectToManaged(source), NativeObjectToManaged(stopped)};
        CallBenchmarkSetup(klass, "Setup", 2, args);
        Loops l = {CallLoopOf(klass, "GetVolume"), CallLoopOf(klass, "SetVolume"), CallLoopOf(klass, "SetStoppedVolume"),
                   CallLoopOf(klass, "RawGetCalls"), CallLoopOf(klass, "RawSetCalls")};
        // Once each before any timing: the first call compiles the loop.
        for (CallLoop loop : {l.get, l.set, l.setStopped, l.rawGet, l.rawSet})
            RunCallLoop(loop);
        return l;
    }();
    return loops;
}

void Timed(benchmark::State& state, CallLoop loop, CallLoop raw)
{
    RunSideBySide(state, double(kCalls), [&] { RunCallLoop(loop); }, {{"raw", [&] { RunCallLoop(raw); }}});
}

void VolumeGet(benchmark::State& state)
{
    Timed(state, GetLoops().get, GetLoops().rawGet);
}
void VolumeSet(benchmark::State& state)
{
    Timed(state, GetLoops().set, GetLoops().rawSet);
}
void StoppedVolumeSet(benchmark::State& state)
{
    Timed(state, GetLoops().setStopped, GetLoops().rawSet);
}
BENCHMARK(VolumeGet)->Name("Script/AudioSource.volume get");
BENCHMARK(VolumeSet)->Name("Script/AudioSource.volume set");
BENCHMARK(StoppedVolumeSet)->Name("Script/AudioSource.volume set, stopped");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nCalls from C# divided by the raw internal call of the same run\n");
        for (const char* name :
             {"Script/AudioSource.volume get", "Script/AudioSource.volume set", "Script/AudioSource.volume set, stopped"})
        {
            if (!HasCounter(name, "x_raw"))
                continue;
            const double ratio = Counter(name, "x_raw");
            std::printf("  %-40s %5.2fx  (goal at most 1.25x: %s)\n", name, ratio, ratio <= 1.25 ? "met" : "missed");
        }
    }
};
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

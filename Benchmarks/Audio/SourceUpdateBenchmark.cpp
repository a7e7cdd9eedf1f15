// One audio update of 100 playing 3D sources with a listener: each source's channel update
// (world position, velocity from the displacement, the listener distance, the pan-level and
// spread curves, the kit's 3D attributes) and the kit's 3D pass with the manager's rolloff
// callback, the output mixing no frames. Beside it the plain loop: the same transform
// reads (the listener's axes too), displacement velocity, listener distance and logarithmic
// gain per source, and the pan-level and spread curves read as the update must read them,
// written to arrays. "x_plain" is update time / plain time: the goal is at most 2; heap
// allocations per update are counted. The sources stand still, so the kit keeps their 3D
// work; a second case moves the listener before each update (as a listener on a moving
// camera does), so that every channel's 3D work is done again.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include "Kits/Audio/AudioKitOutput.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const int kSources = 100;
const int kUpdates = 16;

// A distance curve's value as the source's update takes it: its one key's value, else the
// curve at the distance within its keys.
float CurveAt(const AnimationCurve& curve, float d)
{
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    if (curve.GetKeyCount() == 0)
        return 0;
    const AnimationCurve::Range range = curve.GetRange();
    return curve.EvaluateDirect(std::clamp(d, range.first, std::max(range.first, range.second)));
}

struct Scene
{
    AudioManager* manager = nullptr;
    std::vector<AudioSource*> sources;
    std::vector<Transform*> transforms;
    Transform* listener = nullptr;
    std::vector<Vector3f> last;
    std::vector<float> gains, panLevels, spreads;
    Vector3f axes[2];

    Scene()
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        FMOD_KitOutputSettings settings;
        settings.kind = FMOD_KitOutputKind::kMemory;
        settings.framesPerUpdate = 0;  // the 3D pass without mixing
        FMOD_Kit_SetOutputSettings(settings);
        manager = static_cast<AudioManager*>(Object::CreateByClassID(ClassID(AudioManager)));
        manager->Reset();
        GetGlobalManagerTable().m_Managers[kAudioManagerIndex] = manager;
        manager->Awake(kDefaultAwakeFromLoad);

        std::vector<float> samples(44100, 0.25f);
        AudioClip* clip = static_cast<AudioClip*>(Object::CreateByClassID(ClassID(AudioClip)));
        clip->Reset();
        clip->SetType(FMOD_SOUND_TYPE_RAW);
        clip->SetFormat(FMOD_SOUND_FORMAT_PCMFLOAT);
        clip->Set3D(true);
        clip->SetRawLayout(1, 44100);
        clip->SetAudioData(samples.data(), samples.size() * sizeof(float));
        clip->LoadSound();

        GameObject* ear = CreateGameObject("Listener", "Transform", "AudioListener", nullptr);
        listener = ear->QueryComponent<Transform>();
        for (int i = 0; i < kSources; ++i)
        {
            GameObject* object = CreateGameObject("Source", "Transform", "AudioSource", nullptr);
            Transform* transform = object->QueryComponent<Transform>();
            transform->SetPosition(Vector3f(float(i % 10) * 3.0f - 15.0f, 1.0f, float(i / 10) * 3.0f + 2.0f));
            AudioSource* source = object->QueryComponent<AudioSource>();
            source->SetLoop(true);
            source->SetAudioClip(clip);
            source->Play(0);
            sources.push_back(source);
            transforms.push_back(transform);
            last.push_back(transform->GetPosition());
        }
        gains.assign(size_t(kSources), 0.0f);
        panLevels.assign(size_t(kSources), 0.0f);
        spreads.assign(size_t(kSources), 0.0f);
        manager->Update();  // the scheduled starts
    }

    void Plain(float inverseStep)
    {
        // The listener's place and axes, as its update reads them for the 3D pan.
        const Vector3f ear = listener->GetPosition();
        axes[0] = listener->TransformDirection(Vector3f(0, 0, 1));
        axes[1] = listener->TransformDirection(Vector3f(0, 1, 0));
        benchmark::DoNotOptimize(axes);
        for (int i = 0; i < kSources; ++i)
        {
            const Vector3f position = transforms[size_t(i)]->GetPosition();
            const Vector3f velocity = (position - last[size_t(i)]) * inverseStep;
            last[size_t(i)] = position;
            const float d = Magnitude(position - ear);
            AudioSource& source = *sources[size_t(i)];
            const float minDistance = source.GetMinDistance();
            gains[size_t(i)] = (d > minDistance ? minDistance / d : 1.0f) + 0.0f * velocity.x;
            panLevels[size_t(i)] = CurveAt(source.GetPanLevelCurve(), d);
            spreads[size_t(i)] = CurveAt(source.GetSpreadCurve(), d) * 360.0f;
        }
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(panLevels.data());
        benchmark::DoNotOptimize(spreads.data());
        benchmark::ClobberMemory();
    }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

void SourcesUpdate(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (AudioSource* source : scene.sources)
        if (!source->IsPlaying())
        {
            state.SkipWithError("a source does not play");
            return;
        }
    long allocations = 0;
    RunSideBySide(
        state, double(kUpdates),
        [&] {
            const long before = AllocationCount();
            for (int i = 0; i < kUpdates; ++i)
                scene.manager->Update();
            allocations += AllocationCount() - before;
        },
        {{"plain", [&] {
              for (int i = 0; i < kUpdates; ++i)
                  scene.Plain(30.0f);
          }}});
    state.counters["allocations_per_update"] = double(allocations) / (double(state.iterations()) * kUpdates);
    if (allocations != 0)
        state.SkipWithError("the update allocated");
}
BENCHMARK(SourcesUpdate)->Name("AudioManager/Update100Sources3D");

// The same with the listener moved a little before each update, in both.
void SourcesUpdateListenerMoving(benchmark::State& state)
{
    Scene& scene = GetScene();
    const Vector3f home = scene.listener->GetLocalPosition();
    auto step = [&](int i) { scene.listener->SetPosition(home + Vector3f((i & 1) != 0 ? 0.01f : 0.0f, 0, 0)); };
    long allocations = 0;
    RunSideBySide(
        state, double(kUpdates),
        [&] {
            const long before = AllocationCount();
            for (int i = 0; i < kUpdates; ++i)
            {
                step(i);
                scene.manager->Update();
            }
            allocations += AllocationCount() - before;
            scene.listener->SetPosition(home);
        },
        {{"plain", [&] {
              for (int i = 0; i < kUpdates; ++i)
              {
                  step(i);
                  scene.Plain(30.0f);
              }
              scene.listener->SetPosition(home);
          }}});
    state.counters["allocations_per_update"] = double(allocations) / (double(state.iterations()) * kUpdates);
    if (allocations != 0)
        state.SkipWithError("the update allocated");
}
BENCHMARK(SourcesUpdateListenerMoving)->Name("AudioManager/Update100Sources3DListenerMoving");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        const char* name = "AudioManager/Update100Sources3D";
        if (!HasCounter(name, "x_plain"))
            return;
        const double ratio = Counter(name, "x_plain");
        std::printf("\nOne audio update of 100 playing 3D sources divided by the plain transform and gain loop\n"
                    "  %-34s %5.2fx%s\n",
                    name, ratio, ratio <= 2.0 ? "  (goal at most 2x: met)" : "  (goal at most 2x: missed)");
        const char* moving = "AudioManager/Update100Sources3DListenerMoving";
        if (HasCounter(moving, "x_plain"))
            std::printf("  %-34s %5.2fx  (the listener moving: every channel worked out again)\n", moving,
                        Counter(moving, "x_plain"));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

// The kit's mixer against its floor: N playing 2D voices of one decoded mono sound (same
// rate, volume and pan) mixed for 1 s of 44.1 kHz stereo, beside a plain loop summing the
// same samples with the same gains into a stereo block of the same size. Both run side by
// side in each iteration on the thread's CPU clock; "x_plain" is kit time / plain time (goal
// at most 1.5). The resampled cases play at pitch 1.1 and are recorded only. "allocs" counts
// heap allocations per mixed second (goal 0).
#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitOutput.h"

#include "Common/AllocationCounter.h"
#include "Common/PairedTiming.h"
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kBlock = 1024;

struct Mix
{
    FMOD::System* system = nullptr;
    FMOD::Sound* sound = nullptr;
    std::vector<float> samples;
    std::vector<float> out = std::vector<float>(2 * kBlock);

    Mix(int voices, float pitch)
    {
        samples.resize(kRate * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(std::sin(double(i) * 0.0627));
        FMOD_KitOutputSettings settings;
        settings.kind = FMOD_KitOutputKind::kNoSound;
        settings.framesPerUpdate = kRate;
        FMOD_Kit_SetOutputSettings(settings);
        FMOD_System_Create(&system);
        system->init(100, 0, nullptr);
        FMOD_CREATESOUNDEXINFO exinfo;
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = 124;
        exinfo.length = unsigned(samples.size() * sizeof(float));
        exinfo.numchannels = 1;
        exinfo.defaultfrequency = kRate;
        exinfo.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        system->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_2D | FMOD_OPENMEMORY | FMOD_OPENRAW,
                            &exinfo, &sound);
        for (int v = 0; v < voices; ++v)
        {
            FMOD::Channel* channel = nullptr;
            system->playSound(-1, sound, true, &channel);
            channel->setMode(FMOD_LOOP_NORMAL);
            channel->setVolume(0.3f);
            channel->setFrequency(kRate * pitch);
            channel->setPaused(false);
        }
    }
    ~Mix()
    {
        system->release();
        FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
    }
};

// The floor: each voice's samples times its two gains, added into the block, block by block.
void PlainMix(const std::vector<float>& samples, int voices, std::vector<float>& out)
{
    const float gain = 0.3f;
    size_t position = 0;
    for (int done = 0; done < kRate; done += kBlock)
    {
        const int n = std::min(kBlock, kRate - done);
        std::fill(out.begin(), out.begin() + 2 * n, 0.0f);
        for (int v = 0; v < voices; ++v)
        {
            const float* s = samples.data() + position;
            float* o = out.data();
            for (int i = 0; i < n; ++i)
            {
                o[2 * i] += s[i] * gain;
                o[2 * i + 1] += s[i] * gain;
            }
        }
        position += size_t(n);
        benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
}

void BM_MixVoices(benchmark::State& state)
{
    const int voices = int(state.range(0));
    const float pitch = state.range(1) != 0 ? 1.1f : 1.0f;
    Mix mix(voices, pitch);
    mix.system->update();  // first block: start every voice
    const long allocationsBefore = AllocationCount();
    long runs = 0;
    RunSideBySide(state, 1.0, [&] {
        mix.system->update();
        ++runs;
    }, {{"plain", [&] { PlainMix(mix.samples, voices, mix.out); }}});
    state.counters["allocs"] = double(AllocationCount() - allocationsBefore) / double(runs > 0 ? runs : 1);
}
}

BENCHMARK(BM_MixVoices)->Args({32, 0})->Args({100, 0})->Args({32, 1})->Args({100, 1})->Unit(benchmark::kMillisecond);

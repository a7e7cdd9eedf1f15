// The kit's effect units over 1 s of 44.1 kHz stereo noise in blocks of 1024 frames, as the
// mixer runs them, beside their floors: a plain second-order loop with the same coefficients
// (the low-pass) and a plain delay-line loop of the same length, decay and mixes (the echo).
// "x_plain" is unit time / floor time: the goal is at most 1.2 for each. The chorus and the
// reverb are recorded per second of sound.
#include "Kits/Audio/KitDSP.h"

#include "Common/PairedTiming.h"
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kBlock = 1024;

std::vector<float> Noise()
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> any(-0.5f, 0.5f);
    std::vector<float> samples(2 * size_t(kRate));
    for (float& s : samples)
        s = any(random);
    return samples;
}

// One second through the processor, block by block, in place on a copy of the input.
void RunSecond(audiokit::Processor& processor, const std::vector<float>& in, std::vector<float>& work)
{
    work = in;
    for (int at = 0; at < kRate; at += kBlock)
        processor.Process(work.data() + 2 * at, std::min(kBlock, kRate - at));
    benchmark::DoNotOptimize(work.data());
}

struct PlainBiquad
{
    float b0, b1, b2, a1, a2;
    float z[4] = {0, 0, 0, 0};
    // The low-pass of the given cutoff and Q at 44.1 kHz.
    PlainBiquad(double cutoff, double q)
    {
        const double w = 2 * 3.14159265358979 * cutoff / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0 = float((1 - c) / 2 / a0);
        b1 = float((1 - c) / a0);
        b2 = b0;
        a1 = float(-2 * c / a0);
        a2 = float((1 - alpha) / a0);
    }
    void Run(std::vector<float>& s)
    {
        float l1 = z[0], l2 = z[1], r1 = z[2], r2 = z[3];
        for (size_t i = 0; i < s.size(); i += 2)
        {
            const float xl = s[i], xr = s[i + 1];
            const float yl = b0 * xl + l1, yr = b0 * xr + r1;
            l1 = b1 * xl - a1 * yl + l2;
            l2 = b2 * xl - a2 * yl;
            r1 = b1 * xr - a1 * yr + r2;
            r2 = b2 * xr - a2 * yr;
            s[i] = yl;
            s[i + 1] = yr;
        }
        z[0] = l1;
        z[1] = l2;
        z[2] = r1;
        z[3] = r2;
    }
};

struct PlainDelay
{
    std::vector<float> line;
    size_t at = 0;
    float decay, dry, wet;
    PlainDelay(size_t frames, float decay, float dry, float wet)
        : line(2 * frames, 0.0f), decay(decay), dry(dry), wet(wet)
    {
    }
    void Run(std::vector<float>& s)
    {
        const size_t length = line.size() / 2;
        float* d = line.data();
        for (size_t i = 0; i < s.size(); i += 2)
        {
            const float dl = d[2 * at], dr = d[2 * at + 1], xl = s[i], xr = s[i + 1];
            s[i] = dry * xl + wet * dl;
            s[i + 1] = dry * xr + wet * dr;
            d[2 * at] = xl + decay * dl;
            d[2 * at + 1] = xr + decay * dr;
            if (++at == length)
                at = 0;
        }
    }
};

void LowPass(benchmark::State& state)
{
    const std::vector<float> in = Noise();
    std::vector<float> work, plainWork;
    auto unit = audiokit::MakeProcessor(FMOD_DSP_TYPE_LOWPASS);
    const float parameters[] = {5000, 1};
    unit->Configure(parameters, kRate);
    PlainBiquad plain(5000, 1);
    RunSideBySide(state, 1.0, [&] { RunSecond(*unit, in, work); },
                  {{"plain", [&] {
                        plainWork = in;
                        plain.Run(plainWork);
                        benchmark::DoNotOptimize(plainWork.data());
                    }}});
}
BENCHMARK(LowPass)->Name("KitEffects/LowPass1s");

void Echo(benchmark::State& state)
{
    const std::vector<float> in = Noise();
    std::vector<float> work, plainWork;
    auto unit = audiokit::MakeProcessor(FMOD_DSP_TYPE_ECHO);
    const float parameters[] = {500, 0.5f, 0, 1, 1};
    unit->Configure(parameters, kRate);
    PlainDelay plain(22050, 0.5f, 1, 1);
    RunSideBySide(state, 1.0, [&] { RunSecond(*unit, in, work); },
                  {{"plain", [&] {
                        plainWork = in;
                        plain.Run(plainWork);
                        benchmark::DoNotOptimize(plainWork.data());
                    }}});
}
BENCHMARK(Echo)->Name("KitEffects/Echo1s");

void Recorded(benchmark::State& state, FMOD_DSP_TYPE type)
{
    const std::vector<float> in = Noise();
    std::vector<float> work;
    auto unit = audiokit::MakeProcessor(type);
    std::vector<float> parameters;
    for (const audiokit::DSPParameter& p : audiokit::ParametersOf(type))
        parameters.push_back(p.initial);
    if (type == FMOD_DSP_TYPE_REVERB)
        parameters[1] = -1000;  // a room that is heard
    unit->Configure(parameters.data(), kRate);
    for (auto _ : state)
        RunSecond(*unit, in, work);
}
BENCHMARK_CAPTURE(Recorded, chorus, FMOD_DSP_TYPE_CHORUS)->Name("KitEffects/Chorus1s");
BENCHMARK_CAPTURE(Recorded, reverb, FMOD_DSP_TYPE_REVERB)->Name("KitEffects/Reverb1s");
}



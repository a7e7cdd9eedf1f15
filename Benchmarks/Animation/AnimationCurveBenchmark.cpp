// AnimationCurve::Evaluate of a 100-key curve against the plain loop that is its floor: the
// segment found by std::upper_bound and HermiteInterpolate on the same keys, with no cache.
// Both sides evaluate the same precomputed times inside the key range, side by side in each
// iteration, once advancing by 1/30 s (as playback does; the curve's cache serves most of
// them) and once at random times (every evaluation misses the cache). "x_plain" is curve
// time / plain-loop time: the goals are at most 1.0 for advancing times and 1.2 for random
// ones.
#include "Runtime/Animation/AnimationCurve.h"

#include "Common/PairedTiming.h"
#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
const int kKeys = 100;
const int kTimes = 4096;

struct Data
{
    std::vector<Keyframe> keys;
    std::vector<float> advancing, random;

    Data()
    {
        std::mt19937 rng(4242);
        std::uniform_real_distribution<float> gap(0.05f, 0.15f), value(-2.0f, 2.0f);
        float time = 0.0f;
        for (int i = 0; i < kKeys; ++i)
        {
            Keyframe key(time, value(rng));
            key.inSlope = value(rng);
            key.outSlope = value(rng);
            keys.push_back(key);
            time += gap(rng);
        }
        float first = keys.front().time, last = keys.back().time;
        float t = first;
        for (int i = 0; i < kTimes; ++i)
        {
            advancing.push_back(t);
            t += 1.0f / 30.0f;
            if (t >= last)
                t = first;
        }
        std::uniform_real_distribution<float> anywhere(first, last);
        for (int i = 0; i < kTimes; ++i)
            random.push_back(anywhere(rng));
    }
};

const Data& GetData()
{
    static Data data;
    return data;
}

// The floor: a binary search and the Hermite segment, nothing kept between calls.
float PlainEvaluate(const std::vector<Keyframe>& keys, float t)
{
    auto upper = std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Keyframe& k) { return time < k.time; });
    size_t r = size_t(upper - keys.begin());
    r = std::clamp<size_t>(r, 1, keys.size() - 1);
    const Keyframe& left = keys[r - 1];
    const Keyframe& right = keys[r];
    float dx = right.time - left.time;
    float s = (t - left.time) / dx;
    return HermiteInterpolate(s, left.value, left.outSlope * dx, right.inSlope * dx, right.value);
}

void EvaluateSideBySide(benchmark::State& state, const std::vector<float>& times)
{
    const std::vector<Keyframe>& keys = GetData().keys;
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    float sink = 0.0f;
    RunSideBySide(
        state, double(times.size()),
        [&] {
            float sum = 0.0f;
            for (float t : times)
                sum += curve.Evaluate(t);
            benchmark::DoNotOptimize(sum);
            sink += sum;
        },
        {{"plain", [&] {
              float sum = 0.0f;
              for (float t : times)
                  sum += PlainEvaluate(keys, t);
              benchmark::DoNotOptimize(sum);
              sink -= sum;
          }}});
    // Both sides computed the same values.
    if (std::fabs(sink) > 1e-2f * float(times.size()) * float(state.iterations()))
        state.SkipWithError("the curve and the plain loop disagree");
}

void Advancing(benchmark::State& state)
{
    EvaluateSideBySide(state, GetData().advancing);
}
void Random(benchmark::State& state)
{
    EvaluateSideBySide(state, GetData().random);
}
BENCHMARK(Advancing)->Name("CurveEvaluate/Advancing");
BENCHMARK(Random)->Name("CurveEvaluate/Random");

class RatioReporter : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        std::printf("\nAnimationCurve::Evaluate time divided by the plain upper_bound + Hermite loop\n");
        const char* names[2] = {"CurveEvaluate/Advancing", "CurveEvaluate/Random"};
        const double goals[2] = {1.0, 1.2};
        for (int i = 0; i < 2; ++i)
        {
            if (!HasCounter(names[i], "x_plain"))
                continue;
            double ratio = Counter(names[i], "x_plain");
            std::printf("  %-24s %5.2fx  (goal at most %.1fx: %s)\n", names[i], ratio, goals[i],
                        ratio <= goals[i] ? "met" : "missed");
        }
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}

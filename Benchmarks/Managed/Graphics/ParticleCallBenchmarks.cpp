// 10,000 particles set and read from C# (emitter.particles both ways) beside a plain loop doing
// the same conversions on the same records: degrees to radians and float colours to bytes on
// the way in, and back on the way out. Goal: at most 1.5 times the floor ("x_loop").
#include "GraphicsBenchSetup.h"

#include "Runtime/Filters/Particles/ParticleStruct.h"

#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
const int kParticles = 10000;

void ParticleRecords(benchmark::State& state)
{
    const auto run = GraphicsBenchRunner("ParticleRecords");
    run(); // the emitter made and its records filled before the timing
    std::vector<ScriptParticle> source(kParticles), back(kParticles);
    std::vector<Particle> stored(kParticles);
    for (int i = 0; i < kParticles; ++i)
    {
        ScriptParticle& record = source[size_t(i)];
        record = ScriptParticle();
        record.position = Vector3f(float(i), 0, 0);
        record.size = 1;
        record.rotation = float(i % 360);
        record.energy = 5;
        record.startEnergy = 5;
        record.color = ColorRGBA(1, 0.5f, 0.25f, 1);
    }
    auto loop = [&] {
        for (int i = 0; i < kParticles; ++i)
        {
            const ScriptParticle& record = source[size_t(i)];
            Particle& p = stored[size_t(i)];
            p.position = record.position;
            p.velocity = record.velocity;
            p.size = record.size;
            p.rotation = ParticleDeg2Rad(record.rotation);
            p.angularVelocity = ParticleDeg2Rad(record.angularVelocity);
            p.energy = record.energy;
            p.startEnergy = std::max(record.startEnergy, record.energy);
            p.color = record.color.ToColorRGBA32();
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < kParticles; ++i)
        {
            const Particle& p = stored[size_t(i)];
            ScriptParticle& record = back[size_t(i)];
            record.position = p.position;
            record.velocity = p.velocity;
            record.size = p.size;
            record.rotation = ParticleRad2Deg(p.rotation);
            record.angularVelocity = ParticleRad2Deg(p.angularVelocity);
            record.energy = p.energy;
            record.startEnergy = p.startEnergy;
            record.color.SetFromColorRGBA32(p.color);
        }
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    };
    RunSideBySide(state, kParticles, run, {{"loop", loop}});
}
} // namespace

BENCHMARK(ParticleRecords);

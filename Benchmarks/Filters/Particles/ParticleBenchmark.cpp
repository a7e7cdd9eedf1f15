// A particle system of about 10000 live particles (5000 a second living 2 seconds, stepped
// at 50 steps a second), measured two ways against plain loops that do the same work:
// - the step: the emitter's emission of 100 new particles (the same draws from the same
//   generator functions) and the animator's pass over every particle (ageing, colour
//   blend, damping, force, three random draws, rotation axis, move, growth, spin), beside
//   a plain loop over its own copy of the same array doing the same arithmetic and draws.
//   Goal: at most 1.3 times it.
// - the quad build: four camera-space vertices a particle (billboards, size limit, colour,
//   texture coordinates), beside a plain loop writing the same vertices. Goal: at most 1.5.
// Counters: ns per particle ("ns"), the ratio ("x_plain") and particles per millisecond
// ("per_ms"). A third case times one frame of a full 16250-particle system, step and build.
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const float kStep = 0.02f;

void StartEngineClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterLinkedClasses();
    Object::InitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    Object::CallClassInitCallbacks();
    GameObject::BuildMessageHandlerTable();
}

// An ellipsoid system at rest with an animator of the usual settings.
EllipsoidParticleEmitter& MakeSystem(float emission, float energy)
{
    StartEngineClasses();
    GameObject* gameObject =
        CreateGameObject("Particles", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr);
    EllipsoidParticleEmitter& emitter = *gameObject->QueryComponent<EllipsoidParticleEmitter>();
    emitter.SetMinEmission(emission);
    emitter.SetMaxEmission(emission);
    emitter.SetMinEnergy(energy);
    emitter.SetMaxEnergy(energy);
    emitter.SetRndVelocity(Vector3f(1, 1, 1));
    ParticleAnimator& animator = *gameObject->QueryComponent<ParticleAnimator>();
    animator.SetDamping(0.9f);
    animator.SetForce(Vector3f(0, -1, 0));
    animator.SetRndForce(Vector3f(0.5f, 0.5f, 0.5f));
    animator.SetSizeGrow(0.1f);
    for (int i = 0; i < 200; ++i)
        emitter.Step(kStep);
    return emitter;
}

// The same emission and animation written out plainly over a copy of the array.
struct PlainSystem
{
    std::vector<Particle> particles;
    XorshiftRandom emitRandom, animateRandom;
    Vector3f p0 = Vector3f(0, 0, 0), p1 = Vector3f(0, 0, 0), v = Vector3f(0, 0, 0);
    Matrix3x3f R = Matrix3x3f::identity;
    float remainder = 0;
    ColorRGBA32 colors[5];

    void Emit(float rate, float energy, MinMaxAABB& bounds)
    {
        const float a = remainder + rate * kStep;
        const int count = int(a);
        remainder = a - float(count);
        for (int i = 0; i < count && particles.size() < 10001; ++i)
        {
            Particle p;
            const float e = RandomRangeFloat(emitRandom, energy, energy);
            p.startEnergy = e;
            p.energy = e + kStep + 0.001f;
            const float along = RandomRangeFloat(emitRandom, 0.0f, kStep);
            const float share = RandomUnitFloat(emitRandom);
            p.position = p0 + v * along + (p1 - p0) * share;
            Vector3f s = RandomPointOnUnitSphere(emitRandom);
            s *= powf(RandomRangeFloat(emitRandom, 0.0f, 1.0f), 0.33333334f);
            p.position += R.MultiplyVector3(s);
            p.velocity = v + R.MultiplyVector3(Scale(RandomPointInUnitSphere(emitRandom), Vector3f(1, 1, 1)));
            p.rotation = 0;
            p.angularVelocity = (RandomRangeFloat(emitRandom, -0.0f, 0.0f) + 0.0f) / 360.0f * 2.0f * 3.1415927f;
            p.color = ColorRGBA32(255, 255, 255, 255);
            p.size = RandomRangeFloat(emitRandom, 0.1f, 0.1f);
            // The tangent push of a zero tangent velocity: three unit vectors, nothing added.
            p.velocity += R.MultiplyVector3(NormalizeSafe(Vector3f(s.z, 0, -s.x)) * 0.0f);
            p.velocity += R.MultiplyVector3(NormalizeSafe(Vector3f(s.x, 0, -s.y)) * 0.0f);
            p.velocity += R.MultiplyVector3(NormalizeSafe(s) * 0.0f);
            bounds.Encapsulate(p.position);
            particles.push_back(p);
        }
    }

    void Animate(MinMaxAABB& bounds)
    {
        const float d = powf(0.9f, kStep), g = powf(1.1f, kStep);
        const Vector3f h(0.5f * kStep, 0.5f * kStep, 0.5f * kStep);
        const Vector3f force(0, -kStep, 0), r(0, 0, 0);
        size_t i = 0;
        while (i < particles.size())
        {
            Particle& p = particles[i];
            p.energy -= kStep;
            if (p.energy <= 0.0f)
            {
                p = particles.back();
                particles.pop_back();
                continue;
            }
            float x = p.energy * 4.0f / p.startEnergy;
            if (!(x < 3.99999f))
                x = 3.99999f;
            const int k = int(x);
            const int w = int(0.5f + (x - float(k)) * 255.0f);
            const ColorRGBA32 c0 = colors[k], c1 = colors[k + 1];
            p.color = ColorRGBA32(uint8_t(c0.r + ((w * (c1.r - c0.r)) >> 8)), uint8_t(c0.g + ((w * (c1.g - c0.g)) >> 8)),
                                  uint8_t(c0.b + ((w * (c1.b - c0.b)) >> 8)), uint8_t(c0.a + ((w * (c1.a - c0.a)) >> 8)));
            p.velocity = force + p.velocity * d;
            const float fx = RandomRangeFloat(animateRandom, -h.x, h.x);
            const float fy = RandomRangeFloat(animateRandom, -h.y, h.y);
            const float fz = RandomRangeFloat(animateRandom, -h.z, h.z);
            p.velocity += Vector3f(fx, fy, fz);
            p.velocity += Cross(r, p.velocity);
            p.position += p.velocity * kStep;
            p.size *= g;
            bounds.Encapsulate(p.position);
            p.rotation += p.angularVelocity * kStep;
            ++i;
        }
    }
};

void BM_ParticleStep(benchmark::State& state)
{
    EllipsoidParticleEmitter& emitter = MakeSystem(5000, 2);
    PlainSystem plain;
    plain.particles = emitter.GetParticles();
    plain.particles.reserve(10001);
    XorshiftRandom::SetSeed(plain.emitRandom, 5);
    XorshiftRandom::SetSeed(plain.animateRandom, 2);
    const uint8_t alpha[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        plain.colors[i] = ColorRGBA32(255, 255, 255, alpha[4 - i]);
    MinMaxAABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    RunSideBySide(
        state, double(emitter.GetParticleCount()),
        [&] {
            emitter.Step(kStep);
            benchmark::DoNotOptimize(emitter.GetParticles().data());
            benchmark::ClobberMemory();
        },
        {{"plain", [&] {
              RandomRangeFloat(plain.emitRandom, 5000, 5000);
              plain.Emit(5000, 2, bounds);
              plain.Animate(bounds);
              benchmark::DoNotOptimize(plain.particles.data());
              benchmark::ClobberMemory();
          }}});
    state.counters["particles"] = double(emitter.GetParticleCount());
    state.counters["per_ms"] = state.counters["ns"] > 0 ? 1e6 / state.counters["ns"] : 0.0;
}
BENCHMARK(BM_ParticleStep)->Repetitions(5)->ReportAggregatesOnly(true);

ParticleQuadParameters CameraParameters()
{
    ParticleQuadParameters p;
    p.toCamera.SetIdentity();
    p.toCamera.Get(2, 2) = -1;
    p.toCamera.Get(2, 3) = -30;
    p.axisA = Vector3f(0, 1, 0);
    p.axisB = Vector3f(1, 0, 0);
    p.cameraVelocity = Vector3f(0, 0, 0);
    p.sizeLimitScale = 0.25f * 1154.7f / 1000.0f;
    return p;
}

void PlainQuads(const Matrix4x4f& m, float limitScale, const Particle* particles, int count, ParticleVertex* out)
{
    for (int i = 0; i < count; ++i, out += 4)
    {
        const Particle& p = particles[i];
        const Vector3f c = m.MultiplyPoint3(p.position);
        const float limit = -c.z * limitScale;
        const float h = 0.5f * (p.size < limit ? p.size : limit);
        const Vector3f corners[4] = {Vector3f(c.x - h, c.y + h, c.z), Vector3f(c.x + h, c.y + h, c.z),
                                     Vector3f(c.x + h, c.y - h, c.z), Vector3f(c.x - h, c.y - h, c.z)};
        const Vector2f uv[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
        for (int k = 0; k < 4; ++k)
        {
            out[k].position = corners[k];
            out[k].normal = Vector3f(0, 0, 1);
            out[k].color = p.color;
            out[k].uv = uv[k];
        }
    }
}

void BM_ParticleQuads(benchmark::State& state)
{
    EllipsoidParticleEmitter& emitter = MakeSystem(5000, 2);
    const std::vector<Particle> particles = emitter.GetParticles();
    const int count = int(particles.size());
    std::vector<ParticleVertex> vertices(size_t(count) * 4);
    const ParticleQuadParameters parameters = CameraParameters();
    RunSideBySide(
        state, double(count),
        [&] {
            BuildParticleQuads(parameters, particles.data(), count, vertices.data());
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        },
        {{"plain", [&] {
              PlainQuads(parameters.toCamera, parameters.sizeLimitScale, particles.data(), count, vertices.data());
              benchmark::DoNotOptimize(vertices.data());
              benchmark::ClobberMemory();
          }}});
    state.counters["per_ms"] = state.counters["ns"] > 0 ? 1e6 / state.counters["ns"] : 0.0;
}
BENCHMARK(BM_ParticleQuads)->Repetitions(5)->ReportAggregatesOnly(true);

// One frame of the largest system: the step and the quads of 16250 particles.
void BM_FullSystemFrame(benchmark::State& state)
{
    EllipsoidParticleEmitter& emitter = MakeSystem(16250, 1000);
    std::vector<ParticleVertex> vertices(size_t(kMaxParticleCount) * 4);
    const ParticleQuadParameters parameters = CameraParameters();
    for (auto _ : state)
    {
        emitter.Step(kStep);
        BuildParticleQuads(parameters, emitter.GetParticles().data(), emitter.GetParticleCount(), vertices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(emitter.GetParticleCount());
}
BENCHMARK(BM_FullSystemFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

/*
 * Ages, colours and moves one system's particles each time the emitter steps them. Step first
 * settles autodestruction and the stop flag, then empties the bounds and hands the array to
 * AnimateParticles, which removes the dead in place and grows the shared state's bounds by each
 * survivor. The emitter must fill in the state's space flag, emission flags and largest size and
 * energy beforehand, because the destruction test and the final padding read them.
 */
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cmath>

namespace
{
// Scheduled with a delay in the past so the destruction runs at the next pass.
const float kAutodestructDelay = -100.0f;

// Per channel c0 + floor(w (c1 - c0) / 256), w from 0 to 255.
ColorRGBA32 LerpColorRGBA32(ColorRGBA32 c0, ColorRGBA32 c1, int w)
{
    // The shift rounds down: with w 255, a rise from 0 to 255 gives 65025 >> 8 = 254, while a fall
    // from 255 to 0 gives 255 - 255 = 0.
    auto channel = [w](int a, int b) { return uint8_t(a + ((w * (b - a)) >> 8)); };
    return ColorRGBA32(channel(c0.r, c1.r), channel(c0.g, c1.g), channel(c0.b, c1.b), channel(c0.a, c1.a));
}
} // namespace

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_WorldRotationAxis(0, 0, 0), m_LocalRotationAxis(0, 0, 0), m_RndForce(0, 0, 0),
      m_Force(0, 0, 0), m_Damping(1), m_SizeGrow(0), m_Autodestruct(kAutodestructOff), m_DoesAnimateColor(true),
      m_StopSimulation(false)
{
    const uint8_t alpha[kColorCount] = {10, 180, 255, 180, 10};
    for (int i = 0; i < kColorCount; ++i)
        m_ColorAnimation[i] = ColorRGBA32(255, 255, 255, alpha[i]);
}

ParticleAnimator::~ParticleAnimator() {}

void ParticleAnimator::GetColorAnimation(ColorRGBA out[kColorCount]) const
{
    for (int i = 0; i < kColorCount; ++i)
        out[i].SetFromColorRGBA32(m_ColorAnimation[i]);
}

void ParticleAnimator::SetColorAnimation(const ColorRGBA colors[kColorCount])
{
    for (int i = 0; i < kColorCount; ++i)
        m_ColorAnimation[i] = colors[i].ToColorRGBA32();
}

bool ParticleAnimator::ShouldAutodestruct(const ParticleSystemState& state) const
{
    switch (m_Autodestruct)
    {
    case kAutodestructArmedAndSeen:
        return true;
    case kAutodestructArmed:
        return state.hasEmitted && !state.isEmitting;
    default:
        return false;
    }
}

void ParticleAnimator::Step(std::vector<Particle>& particles, ParticleSystemState& state, float dt)
{
    if (particles.empty())
    {
        if (ShouldAutodestruct(state))
            DestroyObjectDelayed(GetGameObjectPtr(), kAutodestructDelay);
        return;
    }
    // Once particles have been seen, the next step with an empty array destroys the object even if
    // the emitter is still on. This comes before the stop test, so a stopped system counts as seen
    // too.
    if (m_Autodestruct == kAutodestructArmed)
        m_Autodestruct = kAutodestructArmedAndSeen;
    if (m_StopSimulation)
        return;
    // Must come before the particles are animated, which can only widen the bounds.
    state.SetEmptyBounds();
    AnimateParticles(particles, state, dt);
    // Added, not multiplied: with no growth the padding is maxSize + 1.
    state.maxParticleSize = state.maxEmitterParticleSize + powf(1.0f + m_SizeGrow, state.maxEnergy);
}

void ParticleAnimator::AnimateParticles(std::vector<Particle>& particles, ParticleSystemState& state, float dt)
{
    // The turn has to be in the space the positions are in, so one of the two axes is converted;
    // without a transform they are simply added.
    Vector3f axis = m_WorldRotationAxis + m_LocalRotationAxis;
    if (Transform* transform = QueryComponent<Transform>())
        axis = state.worldSpace ? m_WorldRotationAxis + transform->TransformDirection(m_LocalRotationAxis)
                                : transform->InverseTransformDirection(m_WorldRotationAxis) + m_LocalRotationAxis;
    const Vector3f r = axis * dt;
    // Damping is a factor per second: 0.25 over half a second leaves 0.5 of the velocity, however
    // many steps that takes.
    const float damping = powf(m_Damping, dt);
    const float grow = powf(1.0f + m_SizeGrow, dt);
    const Vector3f h = m_RndForce * dt;
    const Vector3f force = m_Force * dt;
    // Reversed because energy runs down: the index falls as a particle ages, so animation colour 0
    // is the one at birth.
    const ColorRGBA32 table[kColorCount] = {m_ColorAnimation[4], m_ColorAnimation[3], m_ColorAnimation[2],
                                            m_ColorAnimation[1], m_ColorAnimation[0]};
    // Keeps k at 3 or less, so table[k + 1] stays inside the five entries.
    const float limit = 4.0f - 1e-5f;
    XorshiftRandom& random = GetParticleAnimatorRandom();

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        p.energy -= dt;
        if (p.energy <= 0.0f)
        {
            // The last one moves into this slot and is processed next, in this same step.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        if (m_DoesAnimateColor)
        {
            float x = p.energy * 4.0f / p.startEnergy;
            // A zero start energy (or NaN from a script's values) gives the newest colour.
            if (!(x < limit))
                x = limit;
            // A negative start energy would otherwise index before the table.
            if (x < 0.0f)
                x = 0.0f;
            const int k = int(x);
            // With 1.875 of 3 energy left, x is 2.5, k is 2 and w is 128: halfway between
            // animation colours 2 and 1. The default alphas 255 and 180 then give 217.
            const int w = int(0.5f + (x - float(k)) * 255.0f);
            p.color = LerpColorRGBA32(table[k], table[k + 1], w);
        }
        p.velocity = force + p.velocity * damping;
        // Separate statements fix the order of the draws, which function arguments would not, so a
        // seed repeats the same motion.
        const float fx = RandomRangeFloat(random, -h.x, h.x);
        const float fy = RandomRangeFloat(random, -h.y, h.y);
        const float fz = RandomRangeFloat(random, -h.z, h.z);
        p.velocity += Vector3f(fx, fy, fz);
        // Adds the sideways part of a small turn about the axis, an approximation to a true
        // rotation.
        p.velocity += Cross(r, p.velocity);
        p.position += p.velocity * dt;
        p.size *= grow;
        state.bounds.Encapsulate(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

IMPLEMENT_CLASS(ParticleAnimator)
IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector3.h"

#include <limits>

// One particle as the emitter keeps it: position and velocity in world space, or in the
// emitter's local space when it does not simulate in world space; rotation in radians.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;       // remaining life in seconds; dead when not above 0
    float startEnergy;  // the life given at emission
    ColorRGBA32 color;
};

// The scripts' Particle value type: angles in degrees, the colour as four floats.
struct ScriptParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBA color;
};
static_assert(sizeof(ScriptParticle) == 60, "the managed Particle is 60 bytes");

enum
{
    // The most particles one system holds: four vertices each stay within 16-bit indices.
    kMaxParticleCount = 16250
};

// What the emitter shares with its animator, collider and renderer each step.
struct ParticleSystemState
{
    MinMaxAABB bounds;                 // of every position produced this step
    float maxEmitterParticleSize = 0;  // maxSize
    float maxParticleSize = 0;         // maxSize, raised by the animator's growth
    float maxEnergy = 0;               // maxEnergy clamped to [0, 1e20]
    bool worldSpace = true;
    bool hasEmitted = false;           // emitted while active since the last deactivation
    bool isEmitting = false;           // the emitter's m_Emit this step

    ParticleSystemState() { SetEmptyBounds(); }
    void SetEmptyBounds()
    {
        const float inf = std::numeric_limits<float>::infinity();
        bounds = MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
    }
};

// Radians to degrees and back, with the engine's own constants.
inline float ParticleRad2Deg(float radians) { return radians * 0.5f / 3.1415927f * 360.0f; }
inline float ParticleDeg2Rad(float degrees) { return degrees / 360.0f * 2.0f * 3.1415927f; }

// The generators of the four particle modules; each restarts from its seed (animator 2,
// ellipsoid emitter 3, mesh emitter 4, emitter base 5) at start-up and at every level
// switch, so a level's effects repeat from load to load.
XorshiftRandom& GetParticleAnimatorRandom();
XorshiftRandom& GetEllipsoidEmitterRandom();
XorshiftRandom& GetMeshEmitterRandom();
XorshiftRandom& GetParticleEmitterRandom();
// Seeds in that order: animator, ellipsoid, mesh, base.
void ReseedParticleRandom(const unsigned seeds[4]);

// The unit draw t of RandomRangeFloat, one word.
inline float Random01(XorshiftRandom& r) { return RandomUnitFloat(r); }
// A point of the unit ball scaled component-wise.
inline Vector3f RandomPointInScaledSphere(XorshiftRandom& r, const Vector3f& scale)
{
    return Scale(RandomPointInUnitSphere(r), scale);
}

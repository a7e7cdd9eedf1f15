/*
 * Places new particles at random in an ellipsoid shell and gives them their starting velocity. For
 * each one, the base class sets energy and path position, then the shell offset and the velocity
 * terms are added, and finally the system's bounds take in the result.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cmath>

EllipsoidParticleEmitter::EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Ellipsoid(1, 1, 1), m_MinEmitterRange(0)
{
}

EllipsoidParticleEmitter::~EllipsoidParticleEmitter() {}

void EllipsoidParticleEmitter::InitNewParticles(ParticleArray& particles, const Vector3f& v, const Matrix3x3f& R,
                                                int firstIndex)
{
    XorshiftRandom& random = GetEllipsoidEmitterRandom();
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const Vector3f& tangentVelocity = GetTangentVelocity();
    ParticleSystemState& state = GetState();
    // Particles before firstIndex are already alive and stay untouched.
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        Particle& particle = particles[i];
        InitEnergyAndPathPosition(random, particle, v, dt);

        // The cube root of the shell draw fills the shell's volume evenly.
        Vector3f p = Scale(RandomPointOnUnitSphere(random), m_Ellipsoid);
        // With a range of 0, a draw of 0.125 lands at half the radius. A minimum range of 0.125
        // likewise keeps the inner half of each axis empty.
        p *= powf(RandomRangeFloat(random, m_MinEmitterRange, 1.0f), 0.33333334f);
        // Added rather than assigned, to keep the path position set above.
        particle.position += R.MultiplyVector3(p);
        // This assignment starts the velocity afresh, so it must precede the pushes added below.
        particle.velocity = v + R.MultiplyVector3(RandomPointInScaledSphere(random, GetRndVelocity()));

        InitRotationColorAndSize(random, particle);

        const Vector3f t1 = NormalizeSafe(Vector3f(p.z, 0, -p.x));
        const Vector3f t2 = NormalizeSafe(Vector3f(p.x, 0, -p.y));
        // Points straight away from the ellipsoid's centre.
        const Vector3f n = NormalizeSafe(p);
        particle.velocity += R.MultiplyVector3(t1 * tangentVelocity.x);
        particle.velocity += R.MultiplyVector3(t2 * tangentVelocity.y);
        particle.velocity += R.MultiplyVector3(n * tangentVelocity.z);

        state.bounds.Encapsulate(particle.position);
    }
}

IMPLEMENT_CLASS(EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

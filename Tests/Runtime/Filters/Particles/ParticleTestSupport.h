#pragma once
#include "Runtime/Filters/Misc/StripRendererTestSupport.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"

// The strip renderers' fixture with the particle generators at their seeds and a frame
// clock a test moves by a given delta.
class ParticleTest : public StripRendererTest
{
protected:
    void SetUp() override
    {
        StripRendererTest::SetUp();
        static const unsigned kSeeds[4] = {2, 3, 4, 5};
        ReseedParticleRandom(kSeeds);
        m_Now = 1.0;
        m_Time->SetTime(m_Now);
    }

    // Advances the frame clock so that its delta time reads dt.
    void SetDeltaTime(float dt)
    {
        m_Now += double(dt);
        m_Time->SetTime(m_Now);
    }

    // A system at the position: an ellipsoid emitter, and optionally an animator.
    EllipsoidParticleEmitter& MakeEllipsoid(const Vector3f& position = Vector3f(0, 0, 0), bool animator = false)
    {
        GameObject& gameObject = MakeObject("Particles");
        TransformOf(*gameObject.QueryComponent<Transform>()).SetLocalPosition(position);
        EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(gameObject);
        if (animator)
            Add<ParticleAnimator>(gameObject);
        return emitter;
    }

    static ParticleAnimator& AnimatorOf(Component& component)
    {
        return *component.QueryComponent<ParticleAnimator>();
    }

    static Particle MakeParticle(const Vector3f& position, float energy, float startEnergy,
                                 const Vector3f& velocity = Vector3f(0, 0, 0), float size = 1.0f)
    {
        Particle p;
        p.position = position;
        p.velocity = velocity;
        p.size = size;
        p.rotation = 0;
        p.angularVelocity = 0;
        p.energy = energy;
        p.startEnergy = startEnergy;
        p.color = ColorRGBA32(255, 255, 255, 255);
        return p;
    }

    double m_Now = 1.0;
};

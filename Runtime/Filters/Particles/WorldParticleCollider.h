#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

#include <vector>

class WorldParticleCollider : public Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Component)
public:
    WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    // Called by the emitter after the animator.
    void Step(std::vector<Particle>& particles, ParticleSystemState& state, float deltaTime);
};

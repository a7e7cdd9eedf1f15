#pragma once
#include "Runtime/Filters/Particles/ParticleEmitter.h"

class MeshParticleEmitter : public ParticleEmitter
{
    REGISTER_DERIVED_CLASS(MeshParticleEmitter, ParticleEmitter)
public:
    MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);
};

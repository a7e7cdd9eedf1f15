#include "Runtime/Filters/Particles/ParticleEmitter.h"

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(ParticleEmitter)

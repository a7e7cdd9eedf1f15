#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

MeshParticleEmitter::MeshParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MeshParticleEmitter)

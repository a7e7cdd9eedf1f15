#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

EllipsoidParticleEmitter::EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(EllipsoidParticleEmitter)

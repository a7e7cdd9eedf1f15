#include "Runtime/Filters/Particles/ParticleAnimator.h"

ParticleAnimator::ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(ParticleAnimator)

#include "Runtime/Filters/Particles/WorldParticleCollider.h"

WorldParticleCollider::WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(WorldParticleCollider)

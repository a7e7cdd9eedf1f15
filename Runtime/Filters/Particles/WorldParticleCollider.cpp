#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/Utilities/LogAssert.h"

WorldParticleCollider::WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void WorldParticleCollider::Step(std::vector<Particle>&, ParticleSystemState&, float)
{
    // Collisions come with the collider's casts; until then the particles pass through.
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    ErrorString("A world particle collider does not collide particles yet: its particles pass through the world");
}

IMPLEMENT_CLASS(WorldParticleCollider)

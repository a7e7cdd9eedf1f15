#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class WorldParticleCollider : public Component
{
    REGISTER_DERIVED_CLASS(WorldParticleCollider, Component)
public:
    WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode);
};

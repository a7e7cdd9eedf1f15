#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class ParticleEmitter : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(ParticleEmitter, Component)
public:
    ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);
};

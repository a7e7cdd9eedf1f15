#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class ParticleAnimator : public Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Component)
public:
    ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode);
};

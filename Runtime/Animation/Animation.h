#pragma once
#include "Runtime/GameCode/Behaviour.h"

class Animation : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
public:
    Animation(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/GameCode/Behaviour.h"

class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
public:
    Light(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/GameCode/Behaviour.h"

class Halo : public Behaviour
{
    REGISTER_DERIVED_CLASS(Halo, Behaviour)
public:
    Halo(BaseAllocator* allocator, ObjectCreationMode mode);
};

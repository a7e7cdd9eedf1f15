#pragma once
#include "Runtime/GameCode/Behaviour.h"

class Projector : public Behaviour
{
    REGISTER_DERIVED_CLASS(Projector, Behaviour)
public:
    Projector(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/GameCode/Behaviour.h"

class LensFlare : public Behaviour
{
    REGISTER_DERIVED_CLASS(LensFlare, Behaviour)
public:
    LensFlare(BaseAllocator* allocator, ObjectCreationMode mode);
};

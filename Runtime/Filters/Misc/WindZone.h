#pragma once
#include "Runtime/GameCode/Behaviour.h"

class WindZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(WindZone, Behaviour)
public:
    WindZone(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/GameCode/Behaviour.h"

class ConstantForce : public Behaviour
{
    REGISTER_DERIVED_CLASS(ConstantForce, Behaviour)
public:
    ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode);
};

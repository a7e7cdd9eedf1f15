#pragma once
#include "Runtime/Dynamics/Collider.h"

class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);
};

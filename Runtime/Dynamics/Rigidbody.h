#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Rigidbody : public Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Component)
public:
    Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode);
};

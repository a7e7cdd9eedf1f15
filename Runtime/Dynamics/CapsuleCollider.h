#pragma once
#include "Runtime/Dynamics/Collider.h"

class CapsuleCollider : public Collider
{
    REGISTER_DERIVED_CLASS(CapsuleCollider, Collider)
public:
    CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode);
};

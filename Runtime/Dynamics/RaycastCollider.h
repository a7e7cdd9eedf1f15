#pragma once
#include "Runtime/Dynamics/Collider.h"

class RaycastCollider : public Collider
{
    REGISTER_DERIVED_CLASS(RaycastCollider, Collider)
public:
    RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode);
};

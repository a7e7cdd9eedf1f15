#pragma once
#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    REGISTER_DERIVED_CLASS(SphereCollider, Collider)
public:
    SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode);
};

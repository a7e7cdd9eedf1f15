#pragma once
#include "Runtime/Dynamics/Collider.h"

class MeshCollider : public Collider
{
    REGISTER_DERIVED_CLASS(MeshCollider, Collider)
public:
    MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode);
};

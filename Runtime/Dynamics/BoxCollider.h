#pragma once
#include "Runtime/Dynamics/Collider.h"

class BoxCollider : public Collider
{
    REGISTER_DERIVED_CLASS(BoxCollider, Collider)
public:
    BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Dynamics/Collider.h"

class WheelCollider : public Collider
{
    REGISTER_DERIVED_CLASS(WheelCollider, Collider)
public:
    WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode);
};

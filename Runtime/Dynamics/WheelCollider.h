#pragma once
#include "Runtime/Dynamics/Collider.h"

class WheelCollider : public Collider
{
    REGISTER_DERIVED_CLASS(WheelCollider, Collider)
public:
    WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    // The shape of this collider is not built yet: a logged no-op.
    void Create(const Rigidbody*) override { LogShapeNotBuilt(); }
    void ScaleChanged() override {}
};

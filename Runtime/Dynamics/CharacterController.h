#pragma once
#include "Runtime/Dynamics/Collider.h"

class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);

    // The shape of this collider is not built yet: a logged no-op.
    void Create(const Rigidbody*) override { LogShapeNotBuilt(); }
    void ScaleChanged() override {}
};

#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Transform : public Component
{
    REGISTER_DERIVED_CLASS(Transform, Component)
public:
    Transform(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Collider : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Collider, Component)
public:
    Collider(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Joint : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Joint, Component)
public:
    Joint(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Behaviour : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Behaviour, Component)
public:
    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode);
};

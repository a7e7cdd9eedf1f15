#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Pipeline : public Component
{
    REGISTER_DERIVED_CLASS(Pipeline, Component)
public:
    Pipeline(BaseAllocator* allocator, ObjectCreationMode mode);
};

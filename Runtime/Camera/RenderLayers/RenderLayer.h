#pragma once
#include "Runtime/GameCode/Behaviour.h"

class RenderLayer : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(RenderLayer, Behaviour)
public:
    RenderLayer(BaseAllocator* allocator, ObjectCreationMode mode);
};

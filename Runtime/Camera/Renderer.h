#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Renderer : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Renderer, Component)
public:
    Renderer(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Camera/Renderer.h"

class TrailRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TrailRenderer, Renderer)
public:
    TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
};

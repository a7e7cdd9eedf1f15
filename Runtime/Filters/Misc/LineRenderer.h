#pragma once
#include "Runtime/Camera/Renderer.h"

class LineRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(LineRenderer, Renderer)
public:
    LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
};

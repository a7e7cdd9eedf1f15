#pragma once
#include "Runtime/Camera/Renderer.h"

class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
public:
    MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
};

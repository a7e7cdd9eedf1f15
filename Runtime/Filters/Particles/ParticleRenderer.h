#pragma once
#include "Runtime/Camera/Renderer.h"

class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
public:
    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

class FlareLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(FlareLayer, RenderLayer)
public:
    FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode);

    // What the layer draws comes with its subsystem.
    void RenderBehind() override {}
    void RenderInFront() override {}
};

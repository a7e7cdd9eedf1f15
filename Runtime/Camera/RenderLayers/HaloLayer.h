#pragma once
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

class HaloLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(HaloLayer, RenderLayer)
public:
    HaloLayer(BaseAllocator* allocator, ObjectCreationMode mode);

    // What the layer draws comes with its subsystem.
    void RenderBehind() override {}
    void RenderInFront() override {}
};

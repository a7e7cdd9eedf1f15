#pragma once
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

// Lets the camera on its game object show lens flares: the flare manager keeps a brightness
// per flare for that camera while the layer is enabled, and the flares are drawn in front of
// the camera's scene.
class FlareLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(FlareLayer, RenderLayer)
public:
    FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddToManager() override;
    void RemoveFromManager() override;
    void RenderBehind() override {}
    void RenderInFront() override;
};

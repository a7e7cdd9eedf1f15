#pragma once
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

class GUILayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(GUILayer, RenderLayer)
public:
    GUILayer(BaseAllocator* allocator, ObjectCreationMode mode);

    // The camera calls its GUI layer itself, after the image filters: it joins no list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void RenderBehind() override {}
    void RenderInFront() override {}
};

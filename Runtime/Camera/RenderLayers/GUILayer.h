#pragma once
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

class GUILayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(GUILayer, RenderLayer)
public:
    GUILayer(BaseAllocator* allocator, ObjectCreationMode mode);
};

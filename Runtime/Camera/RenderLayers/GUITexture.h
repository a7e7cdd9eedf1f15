#pragma once
#include "Runtime/Camera/RenderLayers/GUIElement.h"

class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
public:
    GUITexture(BaseAllocator* allocator, ObjectCreationMode mode);
};

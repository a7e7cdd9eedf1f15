#pragma once
#include "Runtime/Camera/RenderLayers/GUIElement.h"

class GUIText : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUIText, GUIElement)
public:
    GUIText(BaseAllocator* allocator, ObjectCreationMode mode);
};

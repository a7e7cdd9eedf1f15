#include "Runtime/Camera/RenderLayers/GUIElement.h"

GUIElement::GUIElement(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(GUIElement)

#include "Runtime/Camera/RenderLayers/GUIText.h"

GUIText::GUIText(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(GUIText)

#include "Runtime/Camera/RenderLayers/GUITexture.h"

GUITexture::GUITexture(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(GUITexture)

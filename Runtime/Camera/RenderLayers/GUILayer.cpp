#include "Runtime/Camera/RenderLayers/GUILayer.h"

GUILayer::GUILayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(GUILayer)

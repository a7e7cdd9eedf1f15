#include "Runtime/Camera/RenderLayers/RenderLayer.h"

RenderLayer::RenderLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(RenderLayer)

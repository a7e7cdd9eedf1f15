#include "Runtime/Camera/RenderLayers/FlareLayer.h"

FlareLayer::FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(FlareLayer)

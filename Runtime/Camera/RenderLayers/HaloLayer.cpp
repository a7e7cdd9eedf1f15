/*
 * Constructs the halo layer through its base and registers its class.
 */
#include "Runtime/Camera/RenderLayers/HaloLayer.h"

HaloLayer::HaloLayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(HaloLayer)

#include "Runtime/Filters/Misc/TrailRenderer.h"

TrailRenderer::TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(TrailRenderer)

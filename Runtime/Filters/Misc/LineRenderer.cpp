#include "Runtime/Filters/Misc/LineRenderer.h"

LineRenderer::LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(LineRenderer)

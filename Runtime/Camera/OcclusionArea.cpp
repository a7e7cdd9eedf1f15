#include "Runtime/Camera/OcclusionArea.h"

OcclusionArea::OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(OcclusionArea)

#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"

SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(SkinnedMeshRenderer)

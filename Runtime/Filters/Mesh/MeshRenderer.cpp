#include "Runtime/Filters/Mesh/MeshRenderer.h"

MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MeshRenderer)

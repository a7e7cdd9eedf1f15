#include "Runtime/Filters/Mesh/LodMesh.h"

Mesh::Mesh(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Mesh)

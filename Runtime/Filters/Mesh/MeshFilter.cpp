#include "Runtime/Filters/Mesh/MeshFilter.h"

MeshFilter::MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MeshFilter)

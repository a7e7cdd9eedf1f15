#include "Runtime/Filters/Misc/TextMesh.h"

TextMesh::TextMesh(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(TextMesh)

#include "Runtime/Graphics/Cubemap.h"

Cubemap::Cubemap(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Cubemap)

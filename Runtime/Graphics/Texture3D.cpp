#include "Runtime/Graphics/Texture3D.h"

Texture3D::Texture3D(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Texture3D)

#include "Runtime/Graphics/Texture2D.h"

Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Texture2D)

#include "Runtime/Graphics/Texture.h"

Texture::Texture(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Texture)

#include "Runtime/Graphics/RenderTexture.h"

RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(RenderTexture)

#include "Runtime/Graphics/RenderTexture.h"

namespace
{
RenderTexture* g_Active = nullptr;
}

RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

RenderTexture* RenderTexture::GetActive()
{
    return g_Active;
}

void RenderTexture::SetActivePointer(RenderTexture* texture)
{
    g_Active = texture;
}

IMPLEMENT_CLASS(RenderTexture)

#pragma once
#include "Runtime/Graphics/Texture.h"

class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
public:
    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);

    // The render texture drawn into; null for the screen, as at program start.
    static RenderTexture* GetActive();
    // Only the pointer: binding its surfaces is the render targets' work.
    static void SetActivePointer(RenderTexture* texture);
};

#pragma once
#include "Runtime/Graphics/Texture.h"

class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
public:
    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Graphics/Texture.h"

class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
public:
    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);
};

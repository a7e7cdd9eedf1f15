#pragma once
#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
public:
    Cubemap(BaseAllocator* allocator, ObjectCreationMode mode);
};

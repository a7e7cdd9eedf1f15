#pragma once
#include "Runtime/Graphics/Texture2D.h"

class Texture3D : public Texture2D
{
    REGISTER_DERIVED_CLASS(Texture3D, Texture2D)
public:
    Texture3D(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A volume texture: one image per depth slice, every side a power of two. The OpenGL ES
// device refuses its upload with a message; the slices stay in memory.
class Texture3D : public Texture2D
{
    REGISTER_DERIVED_CLASS(Texture3D, Texture2D)
public:
    Texture3D(BaseAllocator* allocator, ObjectCreationMode mode);

    int GetDimension() const override { return 3; }
    // The image count is the depth.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int depth = 1) override;
    void UploadTexture(bool forceRecreate) override;
};

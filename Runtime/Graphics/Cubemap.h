#pragma once
#include "Runtime/Graphics/Texture2D.h"

// A texture of six square, power-of-two faces, one image each. A device without cube
// maps (this one) never uploads it: the faces stay in memory, readable or not.
class Cubemap : public Texture2D
{
    REGISTER_DERIVED_CLASS(Cubemap, Texture2D)
public:
    Cubemap(BaseAllocator* allocator, ObjectCreationMode mode);

    int GetDimension() const override { return 4; }
    // The image count asked for is ignored: a cube map has six.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount = 1) override;
    void UploadTexture(bool forceRecreate) override;
};

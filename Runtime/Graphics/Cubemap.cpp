/*
 * Adds the rules of a cube texture to the base class's image storage. InitTexture rejects sizes
 * that are not square powers of two before the base class sees them, then asks it for six images.
 * UploadTexture returns early without a device or cube map support; otherwise it uploads first and
 * sets the clamp wrap mode afterwards.
 */
#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool IsPowerOfTwoSide(int value)
{
    // The bit test alone would let 0 through; 8 & 7 is 0, while 6 & 5 is 4.
    return value > 0 && (value & (value - 1)) == 0;
}
}

Cubemap::Cubemap(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount)
{
    (void)imageCount;
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height))
    {
        TOLVU_LOG("Texture has non-power of two size", kError, GetInstanceID());
        return false;
    }
    if (width != height)
    {
        TOLVU_LOG("Cubemap faces must be square", kError, GetInstanceID());
        return false;
    }
    return Super::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadTexture(bool forceRecreate)
{
    (void)forceRecreate;
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || !GetGraphicsCaps().hasCubeMaps)
        return;
    if (GetGLWidth() != GetGLHeight() || GetImageCount() != 6)
        TOLVU_LOG("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", kError, GetInstanceID());
    device->UploadTextureCube();
    m_TextureSettings.m_WrapMode = GLTextureSettings::kWrapClamp;
    ApplySettings();
}

IMPLEMENT_CLASS(Cubemap)

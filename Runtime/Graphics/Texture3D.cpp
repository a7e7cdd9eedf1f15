/*
 * Restricts a Texture2D to power-of-two volumes, stores the depth as the image count, and hands
 * uploads to the device when there is one.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool IsPowerOfTwoSide(int value)
{
    // Clearing the lowest set bit leaves zero just for powers of two: 64 & 63 is 0, 48 & 47 is 32.
    // Zero would pass too, hence the first test.
    return value > 0 && (value & (value - 1)) == 0;
}
}

Texture3D::Texture3D(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

bool Texture3D::InitTexture(int width, int height, TextureFormat format, int flags, int depth)
{
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height) || !IsPowerOfTwoSide(depth))
    {
        TOLVU_LOG("Texture has non-power of two size", kError, GetInstanceID());
        return false;
    }
    return Super::InitTexture(width, height, format, flags, depth);
}

void Texture3D::UploadTexture(bool forceRecreate)
{
    (void)forceRecreate;
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    device->UploadTexture3D();
    ApplySettings();
}

IMPLEMENT_CLASS(Texture3D)

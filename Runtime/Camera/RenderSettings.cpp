#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/BuiltinTextures.h"

RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void RenderSettings::InitializeClass()
{
    // Class start-up runs again without graphics (tools, tests): the textures need a device.
    if (GetGfxDevicePtr() != nullptr)
        CreateBuiltinTextures();
}

IMPLEMENT_CLASS_HAS_INIT(RenderSettings)

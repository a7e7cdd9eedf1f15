#include "Runtime/Graphics/LightmapSettings.h"

LightmapSettings::LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(LightmapSettings)

#include "Runtime/Camera/RenderSettings.h"

RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(RenderSettings)

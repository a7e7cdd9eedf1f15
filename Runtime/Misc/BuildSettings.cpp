#include "Runtime/Misc/BuildSettings.h"

BuildSettings::BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(BuildSettings)

#include "Runtime/Misc/PlayerSettings.h"

PlayerSettings::PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(PlayerSettings)

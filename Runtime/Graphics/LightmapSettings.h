#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
public:
    LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode);
};

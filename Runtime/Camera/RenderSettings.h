#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);
};

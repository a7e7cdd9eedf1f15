#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    // The class start-up of the graphics side: the device's built-in textures.
    static void InitializeClass();
};

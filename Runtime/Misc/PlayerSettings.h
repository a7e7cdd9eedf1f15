#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class PlayerSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PlayerSettings, GlobalGameManager)
public:
    PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class BuildSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
public:
    BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class HaloManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
public:
    HaloManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

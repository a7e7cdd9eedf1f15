#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class Scene : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(Scene, LevelGameManager)
public:
    Scene(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
public:
    AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

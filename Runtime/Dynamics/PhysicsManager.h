#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
public:
    PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)
public:
    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
public:
    TimeManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class MonoManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
public:
    MonoManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

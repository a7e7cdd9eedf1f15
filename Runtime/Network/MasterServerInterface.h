#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
public:
    MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode);
};

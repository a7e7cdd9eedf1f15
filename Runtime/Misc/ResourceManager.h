#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
public:
    ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

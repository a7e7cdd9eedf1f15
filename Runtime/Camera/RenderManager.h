#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class RenderManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RenderManager, GlobalGameManager)
public:
    RenderManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

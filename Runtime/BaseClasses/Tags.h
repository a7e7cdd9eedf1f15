#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
public:
    TagManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

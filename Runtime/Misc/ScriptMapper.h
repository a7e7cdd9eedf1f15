#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class ScriptMapper : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
public:
    ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode);
};

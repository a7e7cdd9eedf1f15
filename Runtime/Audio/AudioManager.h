#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class AudioManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AudioManager, GlobalGameManager)
public:
    AudioManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

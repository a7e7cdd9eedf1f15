#pragma once
#include "Runtime/BaseClasses/GameManager.h"

class NotificationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NotificationManager, GlobalGameManager)
public:
    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

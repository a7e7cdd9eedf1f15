#include "Runtime/BaseClasses/NotificationManager.h"

NotificationManager::NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(NotificationManager)

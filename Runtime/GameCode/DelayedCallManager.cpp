#include "Runtime/GameCode/DelayedCallManager.h"

DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(DelayedCallManager)

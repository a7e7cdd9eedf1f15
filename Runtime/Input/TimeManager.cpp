#include "Runtime/Input/TimeManager.h"

TimeManager::TimeManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(TimeManager)

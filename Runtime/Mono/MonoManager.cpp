#include "Runtime/Mono/MonoManager.h"

MonoManager::MonoManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MonoManager)

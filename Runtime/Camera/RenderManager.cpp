#include "Runtime/Camera/RenderManager.h"

RenderManager::RenderManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(RenderManager)

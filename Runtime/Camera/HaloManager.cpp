#include "Runtime/Camera/HaloManager.h"

HaloManager::HaloManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(HaloManager)

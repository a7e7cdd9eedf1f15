#include "Runtime/Misc/ResourceManager.h"

ResourceManager::ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(ResourceManager)

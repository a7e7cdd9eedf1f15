#include "Runtime/BaseClasses/Tags.h"

TagManager::TagManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(TagManager)

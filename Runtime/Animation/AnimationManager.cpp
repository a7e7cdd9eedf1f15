#include "Runtime/Animation/AnimationManager.h"

AnimationManager::AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AnimationManager)

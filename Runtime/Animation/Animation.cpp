#include "Runtime/Animation/Animation.h"

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Animation)

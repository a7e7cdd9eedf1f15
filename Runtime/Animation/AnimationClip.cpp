#include "Runtime/Animation/AnimationClip.h"

AnimationClip::AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AnimationClip)

#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class AnimationClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AnimationClip, NamedObject)
public:
    AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode);
};

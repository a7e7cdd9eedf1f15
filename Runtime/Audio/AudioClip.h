#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

class AudioClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AudioClip, NamedObject)
public:
    AudioClip(BaseAllocator* allocator, ObjectCreationMode mode);
};

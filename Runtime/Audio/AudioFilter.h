#pragma once
#include "Runtime/GameCode/Behaviour.h"

class AudioFilter : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioFilter, Behaviour)
public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};

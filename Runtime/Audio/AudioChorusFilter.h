#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioChorusFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioChorusFilter, AudioFilter)
public:
    AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioHighPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioHighPassFilter, AudioFilter)
public:
    AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioLowPassFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioLowPassFilter, AudioFilter)
public:
    AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioReverbFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioReverbFilter, AudioFilter)
public:
    AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};

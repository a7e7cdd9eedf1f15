#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioDistortionFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioDistortionFilter, AudioFilter)
public:
    AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};

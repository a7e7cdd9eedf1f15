#pragma once
#include "Runtime/Audio/AudioFilter.h"

class AudioEchoFilter : public AudioFilter
{
    REGISTER_DERIVED_CLASS(AudioEchoFilter, AudioFilter)
public:
    AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode);
};

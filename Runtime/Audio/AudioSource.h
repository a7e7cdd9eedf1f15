#pragma once
#include "Runtime/Audio/AudioBehaviour.h"

class AudioSource : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioSource, AudioBehaviour)
public:
    AudioSource(BaseAllocator* allocator, ObjectCreationMode mode);
};

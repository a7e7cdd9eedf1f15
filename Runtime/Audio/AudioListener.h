#pragma once
#include "Runtime/Audio/AudioBehaviour.h"

class AudioListener : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, AudioBehaviour)
public:
    AudioListener(BaseAllocator* allocator, ObjectCreationMode mode);
};

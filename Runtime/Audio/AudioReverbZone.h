#pragma once
#include "Runtime/GameCode/Behaviour.h"

class AudioReverbZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioReverbZone, Behaviour)
public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);
};

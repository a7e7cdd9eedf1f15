#pragma once
#include "Kits/Audio/AudioKit.h"
#include "Runtime/GameCode/Behaviour.h"

// Base of the six filter components. Each owns one DSP of the kit, placed on the wet group
// of the source on its game object or, under a listener, in the effects group.
class AudioFilter : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioFilter, Behaviour)
public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode);

    // Puts the filter's DSP at the end of the group's chain (out of any other chain first).
    virtual void AttachTo(FMOD::ChannelGroup* group) {}
    // Releases the DSP (the sound system is closing).
    virtual void ReleaseDSP() {}
};

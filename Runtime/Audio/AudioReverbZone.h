#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

// Places a reverb of the kit in space.
class AudioReverbZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioReverbZone, Behaviour)
public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void CreateReverb() {}
    void ReleaseReverb() {}
    ListNode<AudioReverbZone>& GetNode() { return m_Node; }

private:
    ListNode<AudioReverbZone> m_Node;
};

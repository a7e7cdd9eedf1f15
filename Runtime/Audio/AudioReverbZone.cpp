#include "Runtime/Audio/AudioReverbZone.h"

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode), m_Node(this)
{
}

AudioReverbZone::~AudioReverbZone()
{
    m_Node.RemoveFromList();
}

IMPLEMENT_CLASS(AudioReverbZone)

#include "Runtime/Audio/AudioReverbZone.h"

AudioReverbZone::AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioReverbZone)

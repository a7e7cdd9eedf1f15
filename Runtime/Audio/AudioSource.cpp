#include "Runtime/Audio/AudioSource.h"

AudioSource::AudioSource(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioSource)

#include "Runtime/Audio/AudioClip.h"

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioClip)

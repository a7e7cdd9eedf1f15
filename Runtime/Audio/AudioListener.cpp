#include "Runtime/Audio/AudioListener.h"

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioListener)

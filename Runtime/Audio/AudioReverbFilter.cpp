#include "Runtime/Audio/AudioReverbFilter.h"

AudioReverbFilter::AudioReverbFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioReverbFilter)

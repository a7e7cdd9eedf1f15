#include "Runtime/Audio/AudioFilter.h"

AudioFilter::AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioFilter)

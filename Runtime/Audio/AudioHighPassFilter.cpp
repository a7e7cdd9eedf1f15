#include "Runtime/Audio/AudioHighPassFilter.h"

AudioHighPassFilter::AudioHighPassFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioHighPassFilter)

#include "Runtime/Audio/AudioLowPassFilter.h"

AudioLowPassFilter::AudioLowPassFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioLowPassFilter)

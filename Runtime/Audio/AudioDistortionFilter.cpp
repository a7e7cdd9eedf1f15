#include "Runtime/Audio/AudioDistortionFilter.h"

AudioDistortionFilter::AudioDistortionFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioDistortionFilter)

#include "Runtime/Audio/AudioChorusFilter.h"

AudioChorusFilter::AudioChorusFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioChorusFilter)

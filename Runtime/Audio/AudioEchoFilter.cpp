#include "Runtime/Audio/AudioEchoFilter.h"

AudioEchoFilter::AudioEchoFilter(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioEchoFilter)

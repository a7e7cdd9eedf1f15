#include "Runtime/Audio/AudioManager.h"

AudioManager::AudioManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioManager)

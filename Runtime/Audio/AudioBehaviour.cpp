/*
 * Forwards construction to the base class and supplies the class macro's definitions.
 */
#include "Runtime/Audio/AudioBehaviour.h"

AudioBehaviour::AudioBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(AudioBehaviour)

#include "Runtime/GameCode/Behaviour.h"

Behaviour::Behaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Behaviour)

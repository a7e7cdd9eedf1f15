#include "Runtime/Camera/Flare.h"

Flare::Flare(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Flare)

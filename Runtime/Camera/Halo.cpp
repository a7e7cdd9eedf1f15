#include "Runtime/Camera/Halo.h"

Halo::Halo(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Halo)

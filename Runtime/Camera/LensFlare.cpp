#include "Runtime/Camera/LensFlare.h"

LensFlare::LensFlare(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(LensFlare)

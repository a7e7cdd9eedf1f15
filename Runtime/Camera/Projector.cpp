#include "Runtime/Camera/Projector.h"

Projector::Projector(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Projector)

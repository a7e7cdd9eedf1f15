#include "Runtime/Dynamics/Collider.h"

Collider::Collider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Collider)

#include "Runtime/Dynamics/RaycastCollider.h"

RaycastCollider::RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(RaycastCollider)

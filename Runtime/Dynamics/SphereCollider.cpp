#include "Runtime/Dynamics/SphereCollider.h"

SphereCollider::SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(SphereCollider)

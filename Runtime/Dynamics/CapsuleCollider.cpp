#include "Runtime/Dynamics/CapsuleCollider.h"

CapsuleCollider::CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(CapsuleCollider)

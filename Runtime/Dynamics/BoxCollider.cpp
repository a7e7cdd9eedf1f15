#include "Runtime/Dynamics/BoxCollider.h"

BoxCollider::BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(BoxCollider)

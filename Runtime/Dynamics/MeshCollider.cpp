#include "Runtime/Dynamics/MeshCollider.h"

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(MeshCollider)

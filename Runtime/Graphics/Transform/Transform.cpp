#include "Runtime/Graphics/Transform/Transform.h"

Transform::Transform(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Transform)

#include "Runtime/Dynamics/Rigidbody.h"

Rigidbody::Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Rigidbody)

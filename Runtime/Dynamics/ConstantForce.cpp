#include "Runtime/Dynamics/ConstantForce.h"

ConstantForce::ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(ConstantForce)

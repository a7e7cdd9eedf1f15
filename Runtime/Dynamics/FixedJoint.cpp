#include "Runtime/Dynamics/FixedJoint.h"

FixedJoint::FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(FixedJoint)

#include "Runtime/Dynamics/SpringJoint.h"

SpringJoint::SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(SpringJoint)

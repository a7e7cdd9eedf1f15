#include "Runtime/Dynamics/HingeJoint.h"

HingeJoint::HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(HingeJoint)

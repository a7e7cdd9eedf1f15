#include "Runtime/Dynamics/ConfigurableJoint.h"

ConfigurableJoint::ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(ConfigurableJoint)

#include "Runtime/Dynamics/Joint.h"

Joint::Joint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Joint)

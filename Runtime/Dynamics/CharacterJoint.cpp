#include "Runtime/Dynamics/CharacterJoint.h"

CharacterJoint::CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(CharacterJoint)

#include "Runtime/Dynamics/CharacterJoint.h"

#include "Runtime/Utilities/LogAssert.h"

CharacterJoint::CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void CharacterJoint::Create()
{
    static bool told = false;
    if (!told)
        TOLVU_LOG("CharacterJoint makes no physics joint in this build", kLog, GetInstanceID());
    told = true;
}

IMPLEMENT_CLASS(CharacterJoint)

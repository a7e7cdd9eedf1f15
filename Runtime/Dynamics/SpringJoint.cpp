#include "Runtime/Dynamics/SpringJoint.h"

#include "Runtime/Utilities/LogAssert.h"

SpringJoint::SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void SpringJoint::Create()
{
    static bool told = false;
    if (!told)
        TOLVU_LOG("SpringJoint makes no physics joint in this build", kLog, GetInstanceID());
    told = true;
}

IMPLEMENT_CLASS(SpringJoint)

#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Runtime/Utilities/LogAssert.h"

ConfigurableJoint::ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void ConfigurableJoint::Create()
{
    static bool told = false;
    if (!told)
        TOLVU_LOG("ConfigurableJoint makes no physics joint in this build", kLog, GetInstanceID());
    told = true;
}

IMPLEMENT_CLASS(ConfigurableJoint)

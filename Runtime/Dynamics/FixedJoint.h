#pragma once
#include "Runtime/Dynamics/Joint.h"

class FixedJoint : public Joint
{
    REGISTER_DERIVED_CLASS(FixedJoint, Joint)
public:
    FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Dynamics/Joint.h"

class HingeJoint : public Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Joint)
public:
    HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode);
};

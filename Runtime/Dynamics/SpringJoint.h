#pragma once
#include "Runtime/Dynamics/Joint.h"

class SpringJoint : public Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Joint)
public:
    SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode);
};

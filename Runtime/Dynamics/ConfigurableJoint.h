#pragma once
#include "Runtime/Dynamics/Joint.h"

class ConfigurableJoint : public Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Joint)
public:
    ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode);
};

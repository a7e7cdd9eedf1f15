#pragma once
#include "Runtime/Dynamics/Joint.h"

class CharacterJoint : public Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Joint)
public:
    CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode);
};

#pragma once
#include "Runtime/Dynamics/Joint.h"

// Not simulated yet: it keeps its frame values, and Create says once that no kit joint is made.
class CharacterJoint : public Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Joint)
public:
    CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    void SetAxis(const Vector3f& axis) override { m_Axis = axis; }
    void SetAnchor(const Vector3f& anchor) override { m_Anchor = anchor; }
    void Create() override;
};

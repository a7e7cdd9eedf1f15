#pragma once
#include "Runtime/Dynamics/Joint.h"

// Not simulated yet: it keeps its frame values, and Create says once that no kit joint is made.
class SpringJoint : public Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Joint)
public:
    SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    void SetAxis(const Vector3f& axis) override { m_Axis = axis; }
    void SetAnchor(const Vector3f& anchor) override { m_Anchor = anchor; }
    void Create() override;
};

#pragma once
#include "Runtime/Dynamics/Joint.h"

// Locks the body to the connected body, or to the world, in all six degrees of freedom
// until it breaks.
class FixedJoint : public Joint
{
    REGISTER_DERIVED_CLASS(FixedJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(FixedJoint)
public:
    FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferHead(transfer, false, false);
        TransferTail(transfer);
    }

    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;
};

/*
 * Declares a joint described by two distances, a spring and a damper, on top of what Joint itself
 * holds. The getters return the stored values and never ask the kit joint.
 */
#pragma once
#include "Runtime/Dynamics/Joint.h"

// Keeps the distance between its anchor and the matching point of the connected body (or
// the world) within [min, max], pulling back with a spring and damper outside it.
class SpringJoint : public Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(SpringJoint)
public:
    SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    void Create() override;

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetSpring(float spring);
    void SetDamper(float damper);

private:
    // Defined in the source file, so only code there can instantiate it.
    template<class Change>
    void ChangeKitJoint(Change change);

    // These four defaults equal the values Reset writes; change both together, or a new joint and
    // a reset one will differ.
    float m_MinDistance = 0;
    float m_MaxDistance = 0.5f;
    float m_Spring = 2;
    float m_Damper = 0.2f;
};

template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    // The head and tail calls bracket this class's own fields, so a new field belongs between
    // them.
    TransferHead(transfer, true, false);
    transfer.Transfer(m_Spring, "m_Spring", kDebugPropertyMask);
    transfer.Transfer(m_Damper, "m_Damper", kDebugPropertyMask);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kDebugPropertyMask);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kDebugPropertyMask);
    TransferTail(transfer);
}

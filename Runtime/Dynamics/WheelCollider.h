#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/JointValues.h"

class NxWheelShape;

// A tire force as a function of slip (the kit's tire function, member for member).
struct WheelFrictionCurve
{
    DECLARE_SERIALIZE_NO_PPTR(WheelFrictionCurve)
    float extremumSlip = 1, extremumValue = 20000, asymptoteSlip = 2, asymptoteValue = 10000, stiffnessFactor = 1;
};

template<class TransferFunction>
void WheelFrictionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(extremumSlip, "extremumSlip", kDebugPropertyMask);
    transfer.Transfer(extremumValue, "extremumValue", kDebugPropertyMask);
    transfer.Transfer(asymptoteSlip, "asymptoteSlip", kDebugPropertyMask);
    transfer.Transfer(asymptoteValue, "asymptoteValue", kDebugPropertyMask);
    transfer.Transfer(stiffnessFactor, "stiffnessFactor", kDebugPropertyMask);
}

// The ground a wheel touches; the same layout as the scripts' record.
struct WheelHit
{
    Vector3f point, normal, forwardDir, sidewaysDir;
    float force = 0, forwardSlip = 0, sidewaysSlip = 0;
    Collider* collider = nullptr;
};

// A wheel with a raycast suspension on the nearest body up the hierarchy. Motor torque,
// brake torque and steer angle live in the kit shape only: a new shape starts them at 0.
class WheelCollider : public Collider
{
    REGISTER_DERIVED_CLASS(WheelCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(WheelCollider)
public:
    WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void ResetFromGameObject() override;
    void Awake(int awakeMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, Matrix4x4f& matrix) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;

    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetSuspensionDistance(float distance);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionSpring(const JointSpring& spring);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }

    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    // Degrees.
    void SetSteerAngle(float angle);
    float GetSteerAngle() const;
    float GetRpm() const;
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;

    // The kit's sizes: radius and travel scaled by the lossy y scale, at least 1e-5.
    float GetKitRadius() const;
    float GetKitSuspensionTravel() const;

protected:
    ~WheelCollider() override;

private:
    NxWheelShape* Wheel() const;
    void WakeBody() const;

    Vector3f m_Center;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;
    float m_SuspensionDistance;
    float m_Mass;
};

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // A wheel stores neither a material (it always uses the frictionless one) nor a trigger flag.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kDebugPropertyMask);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kDebugPropertyMask);
    transfer.Transfer(m_Mass, "m_Mass", kDebugPropertyMask);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
}

#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

class NxJoint;
struct NxJointDesc;
class Rigidbody;

// A constraint between the rigidbody of its game object and a connected body, or the
// world when there is none, held in the kit's main scene as one joint whose user data is
// this component. The anchor is a point in the own Transform's space, the axis a direction
// in it. Each concrete joint fills its kit descriptor in Create.
class Joint : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Joint, Component)
public:
    Joint(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(int awakeMode) override;
    void Reset() override;
    void CheckConsistency() override;
    void Deactivate(int mode) override;

    virtual void SetAxis(const Vector3f& axis) = 0;
    virtual void SetAnchor(const Vector3f& anchor) = 0;
    // The joint's anchor, axis and normal in world space.
    virtual void CalculateGlobalJointFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Makes the kit joint, or updates the one there is.
    virtual void Create() = 0;

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    Rigidbody* GetConnectedBody() const;
    // The body's instance ID, 0 for the world.
    void SetConnectedBody(int instanceID);

    NxJoint* GetKitJoint() const { return m_KitJoint; }
    void SetKitJoint(NxJoint* joint) { m_KitJoint = joint; }
    // The kit broke the joint and releases it itself: nothing is left to release here.
    void ForgetBrokenKitJoint() { m_KitJoint = nullptr; }
    void ReleaseKitJoint();

protected:
    ~Joint() override;

    enum { kAxes = 1 << 0, kAnchors = 1 << 1 };
    void SetupLocalFrames(NxJointDesc& desc, int which);
    // The members all joints share; false without an own rigidbody.
    // framesComputed, when given, tells whether the local frames were computed now (own body
    // at index 0) rather than kept as read back from the kit joint.
    bool FillJointDesc(NxJointDesc& desc, bool exchange, bool* framesComputed = nullptr);
    // Hands the descriptor to the kit joint there is, else creates one.
    template<class Desc>
    void LoadOrCreate(const Desc& desc);
    // The frame update of SetAxis and SetAnchor.
    template<class Desc>
    void UpdateFrames(int which);

    template<class TransferFunction>
    void TransferHead(TransferFunction& transfer, bool anchor, bool axis);
    template<class TransferFunction>
    void TransferTail(TransferFunction& transfer);

    NxJoint* m_KitJoint = nullptr;
    Vector3f m_Anchor = Vector3f(0, 0, 0);
    Vector3f m_Axis = Vector3f(1, 0, 0);
    bool m_FramesSet = false;
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

template<class TransferFunction>
void Joint::TransferHead(TransferFunction& transfer, bool anchor, bool axis)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kDebugPropertyMask);
    if (anchor)
        transfer.Transfer(m_Anchor, "m_Anchor", kDebugPropertyMask);
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis", kDebugPropertyMask);
}

template<class TransferFunction>
void Joint::TransferTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

/*
 * Declares a joint whose settings live in arrays indexed by the Motion, Limit and Drive enums and
 * are translated to the kit by Map. The getters return the stored settings, not the kit's current
 * state. Changes to motions, limits, drives and projection go through Apply, changes to the axes
 * or anchor through UpdateFrame, and the mode switch rebuilds the kit joint. Transfer serializes
 * the settings one by one under fixed names.
 */
#pragma once
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointValues.h"
#include "Runtime/Math/Quaternion.h"

// The general joint: each of the six degrees of freedom (along and about the primary axis,
// the secondary axis and the third) locked, limited or free, with soft limits, drives
// towards targets, a slerp drive and projection; the axes in the body's space or the
// world's. It keeps degrees and writes the whole kit descriptor on each change.
class ConfigurableJoint : public Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(ConfigurableJoint)
public:
    ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    // Returns the frame through its three arguments, with axis and normal orthonormalized; the
    // third axis follows from those two.
    void CalculateGlobalJointFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void SetSecondaryAxis(const Vector3f& axis);

    // Motions: 0 locked, 1 limited, 2 free.
    enum Motion { kX, kY, kZ, kAngularX, kAngularY, kAngularZ, kMotionCount };
    int GetMotion(Motion which) const { return m_Motions[which]; }
    void SetMotion(Motion which, int motion);
    // One linear limit serves x, y and z together. Rotation about the primary axis has separate
    // low and high ends, while Y and Z have a single value each. Angles are in degrees.
    enum Limit { kLinearLimit, kLowAngularXLimit, kHighAngularXLimit, kAngularYLimit, kAngularZLimit, kLimitCount };
    const SoftJointLimit& GetLimit(Limit which) const { return m_Limits[which]; }
    void SetLimit(Limit which, const SoftJointLimit& limit);
    // Rotation is driven either by the YZ and X drives or by the slerp drive, depending on the
    // rotation drive mode. All are stored and mapped whichever is selected.
    enum Drive { kXDrive, kYDrive, kZDrive, kAngularYZDrive, kAngularXDrive, kSlerpDrive, kDriveCount };
    const JointDrive& GetDrive(Drive which) const { return m_Drives[which]; }
    void SetDrive(Drive which, const JointDrive& drive);
    void SetProjectionMode(int mode);
    void SetProjectionDistance(float distance);
    void SetProjectionAngle(float degrees);
    void SetRotationDriveMode(int mode);
    int GetProjectionMode() const { return m_ProjectionMode; }
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetTargetPosition(const Vector3f& position);
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetVelocity(const Vector3f& velocity);
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    // Discards the kit joint even when the value is unchanged, so state held by the kit alone is
    // lost.
    void SetConfiguredInWorldSpace(bool world);

    // The component's values written into the descriptor's own members.
    void Map(struct NxD6JointDesc& desc) const;

private:
    // The two bodies' frames change places (the bodies do in world space).
    static void ExchangeFrames(struct NxJointDesc& desc);
    // Does nothing for a missing or broken kit joint; the stored values wait for Create.
    void Apply();
    void UpdateFrame(int which);

    // These defaults repeat the ones in Reset and must be kept in step with them.
    int m_Motions[kMotionCount] = {2, 2, 2, 2, 2, 2};
    SoftJointLimit m_Limits[kLimitCount];
    // Reset raises each maximum force to NX_MAX_REAL; construction alone leaves the default of
    // JointDrive.
    JointDrive m_Drives[kDriveCount];
    int m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    // In degrees, unlike the kit's value: Map turns 5 into about 0.087 radians.
    float m_ProjectionAngle = 5;
    int m_RotationDriveMode = 0;
    bool m_ConfiguredInWorldSpace = false;
    Vector3f m_TargetPosition = Vector3f(0, 0, 0);
    Quaternionf m_TargetRotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_TargetVelocity = Vector3f(0, 0, 0);
    Vector3f m_TargetAngularVelocity = Vector3f(0, 0, 0);
    Vector3f m_SecondaryAxis = Vector3f(0, 1, 0);
};

// The sequence of calls and the name strings define the serialized layout, so changing either
// affects existing data. Array elements are named singly, which keeps the enum order out of that
// layout: the X drive precedes the YZ drive here, the reverse of the enum.
template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer, true, true);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
    transfer.Transfer(m_Motions[kX], "m_XMotion");
    transfer.Transfer(m_Motions[kY], "m_YMotion");
    transfer.Transfer(m_Motions[kZ], "m_ZMotion");
    transfer.Transfer(m_Motions[kAngularX], "m_AngularXMotion");
    transfer.Transfer(m_Motions[kAngularY], "m_AngularYMotion");
    transfer.Transfer(m_Motions[kAngularZ], "m_AngularZMotion");
    transfer.Transfer(m_Limits[kLinearLimit], "m_LinearLimit");
    transfer.Transfer(m_Limits[kLowAngularXLimit], "m_LowAngularXLimit");
    transfer.Transfer(m_Limits[kHighAngularXLimit], "m_HighAngularXLimit");
    transfer.Transfer(m_Limits[kAngularYLimit], "m_AngularYLimit");
    transfer.Transfer(m_Limits[kAngularZLimit], "m_AngularZLimit");
    transfer.Transfer(m_TargetPosition, "m_TargetPosition");
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
    transfer.Transfer(m_Drives[kXDrive], "m_XDrive");
    transfer.Transfer(m_Drives[kYDrive], "m_YDrive");
    transfer.Transfer(m_Drives[kZDrive], "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation");
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_Drives[kAngularXDrive], "m_AngularXDrive");
    transfer.Transfer(m_Drives[kAngularYZDrive], "m_AngularYZDrive");
    transfer.Transfer(m_Drives[kSlerpDrive], "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    // The bool before this can leave the position unaligned, so padding comes before the tail.
    transfer.Align();
    TransferTail(transfer);
}

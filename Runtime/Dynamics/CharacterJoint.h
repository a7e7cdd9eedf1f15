/*
 * Keeps the settings of a twist-and-swing joint beside the state needed to drive its kit joint.
 * The getters answer from the stored fields and never ask the kit, so the setters have to keep
 * both in step. Transfer places the swing axis and the four limits between TransferHead and
 * TransferTail.
 */
#pragma once
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/JointValues.h"
#include "Runtime/Math/Quaternion.h"

// A ball and socket for limbs: the bodies share the anchor and turn within a twist about
// the axis and two swings (about the swing axis and the third axis), with a rotation drive.
class CharacterJoint : public Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(CharacterJoint)
public:
    CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void SetAxis(const Vector3f& axis) override;
    void SetAnchor(const Vector3f& anchor) override;
    // Has a side effect: besides filling the three outputs it updates m_JointFrameRotation.
    void CalculateGlobalJointFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) override;
    void Create() override;
    void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    void SetRotationDrive(const JointDrive& drive);
    void SetTargetAngularVelocity(const Vector3f& velocity);
    // Only with a kit joint: stored normalised and made the drive's target.
    void SetTargetRotation(const Quaternionf& rotation);

private:
    // Change edits the saved descriptor in place; frames names the local frames to work out again,
    // and 0 leaves them as they are.
    template<class Change>
    void ChangeKitJoint(Change change, int frames = 0);

    uint8_t m_DriveType = 0;
    Quaternionf m_TargetRotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_TargetAngularVelocity = Vector3f(0, 0, 0);
    // Written by CalculateGlobalJointFrame and read by SetTargetRotation; identity until a frame
    // has been calculated.
    Quaternionf m_JointFrameRotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_SwingAxis = Vector3f(0, 1, 0);
    JointDrive m_RotationDrive;
    // Angles in degrees. The twist pair may be stored in either order, as it is sorted only in the
    // kit's descriptor.
    SoftJointLimit m_LowTwistLimit, m_HighTwistLimit, m_Swing1Limit, m_Swing2Limit;
};

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer, true, true);
    // The rotation drive, target rotation and target angular velocity are not among the fields
    // transferred here.
    transfer.Transfer(m_SwingAxis, "m_SwingAxis");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    TransferTail(transfer);
}

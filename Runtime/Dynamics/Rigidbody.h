#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class NxActor;
class Transform;
class Collider;
struct InterpolationRecord;
struct RaycastHit;

// The kit's frozen body flags.
enum RigidbodyConstraints
{
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezeRotation = 0x70,
    kFreezeAll = 0x7E
};

enum RigidbodyInterpolation
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2
};

enum CollisionDetectionMode
{
    kDiscreteCollision = 0,
    kContinuousCollision = 1,
    kContinuousDynamicCollision = 2
};

// The kit's force modes.
enum ForceMode
{
    kForceModeForce = 0,
    kForceModeImpulse = 1,
    kForceModeVelocityChange = 2,
    kForceModeSmoothImpulse = 3,
    kForceModeSmoothVelocityChange = 4,
    kForceModeAcceleration = 5
};

// Makes its game object a dynamic body of the kit: one actor with mass, drag, gravity,
// kinematic switching, constraints and interpolation. The actor lives in the main scene
// while the game object is active and, with its body state, in the holding scene while
// it is not; its shapes belong to the colliders of the game object and of descendants
// without a body of their own. Main thread only.
//
// The operations that touch the actor are logged no-ops while the kit has refused it
// (an invalid descriptor): the body never dereferences a missing actor.
class Rigidbody : public Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Component)
    DECLARE_OBJECT_SERIALIZE(Rigidbody)
public:
    typedef ListNode<Rigidbody> DepthNode;

    Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    void Awake(int awakeMode) override;
    void Reset() override;
    void SupportedMessagesDidChange(int supportedMessages) override;
    void Deactivate(int mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Actor ---------------------------------------------------------------------------
    // Makes sure the actor exists in the main scene (true) or the holding scene (false).
    void Create(bool mainScene);
    void ReleaseActor(bool recreateColliders);
    void FetchPoseFromTransform();
    void UpdateMassDistribution();
    void TransformChanged(int mask);
    NxActor* GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_Actor != nullptr && m_InMainScene; }
    Transform& GetComponentTransform() const;
    bool GetKinematicPoseFromTransform() const { return m_KinematicPoseFromTransform != 0; }
    InterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord; }

    // --- Stored settings -------------------------------------------------------------------
    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const;
    void SetAngularDrag(float drag);
    float GetAngularDrag() const;
    void SetUseGravity(bool useGravity);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const;
    void SetConstraints(int constraints);
    int GetConstraints() const;
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const;
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInterpolation(int interpolation);
    int GetInterpolation() const { return m_Interpolate; }

    // --- Mass distribution (kept in the actor only) ----------------------------------------
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    Vector3f GetWorldCenterOfMass() const;
    void SetDensity(float density);

    // --- Motion ----------------------------------------------------------------------------
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPointVelocity(const Vector3f& point) const;
    Vector3f GetRelativePointVelocity(const Vector3f& point) const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const;
    void SetSleepVelocity(float value);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const;
    void SetUseConeFriction(bool use);
    bool GetUseConeFriction() const;
    // The closest point of the shapes' world bounds and its squared distance.
    Vector3f ClosestPointOnBounds(const Vector3f& position, float& squaredDistance) const;
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit);
    // Valid until the next call.
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance);

protected:
    ~Rigidbody() override;

private:
    // Logs once per call that the kit refused the actor; true when it exists.
    bool HasActor(const char* operation) const;
    void UpdateInterpolationRecord();
    void AddToDepthBucket();
    void CollectColliders(std::vector<Collider*>& colliders) const;

    DepthNode m_DepthNode;
    NxActor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InMainScene;
    bool m_MassFromShapes;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection;
    int m_AppliedCollisionDetection;
    UInt8 m_Interpolate;
    int m_KinematicPoseFromTransform;
    InterpolationRecord* m_InterpolationRecord;
};

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", kDebugPropertyMask);
    transfer.Transfer(m_Drag, "m_Drag", kDebugPropertyMask);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kDebugPropertyMask);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kDebugPropertyMask);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kHideInEditorMask);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class NxController;

// What "OnControllerColliderHit" carries: the controller, the collider it ran into, where,
// the surface normal and the move that met it.
struct ControllerColliderHit
{
    class CharacterController* controller;
    Collider* collider;
    Vector3f point, normal, moveDirection;
    float moveLength;
    bool push;
};

// An upright capsule moved by Move and SimpleMove: it slides along obstacles, climbs steps
// and slopes up to its limits and takes no part in the simulation. The kit's controller
// owns the shape this collider shows.
class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE(CharacterController)
public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The kit's controller manager, with the kit.
    static void CreateControllerManager();
    static void DestroyControllerManager();
    // The transforms follow their controllers' filtered positions, once a frame.
    static void UpdateControllers();

    void Awake(int awakeMode) override;
    void Reset() override;
    // Radius and height from the object's bounds (0.5 and 2 without).
    void ResetFromGameObject() override;
    void Create(const Rigidbody* ignore) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;

    // Answers the collision flags: 1 sides, 2 above, 4 below.
    unsigned Move(const Vector3f& displacement);
    // A horizontal speed with gravity of its own; answers whether it stands on the ground.
    bool SimpleMove(const Vector3f& speed);

    const Vector3f& GetVelocity() const { return m_Velocity; }
    unsigned GetCollisionFlags() const { return m_CollisionFlags; }
    bool IsGrounded() const { return (m_CollisionFlags & 4) != 0; }
    Vector3f GetGlobalCenter() const;
    NxController* GetKitController() const { return m_Controller; }

    float GetHeight() const { return m_Height; }
    float GetRadius() const { return m_Radius; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    const Vector3f& GetCenter() const { return m_Center; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetHeight(float height);
    void SetRadius(float radius);
    void SetSlopeLimit(float degrees);
    void SetStepOffset(float offset);
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    void SetCenter(const Vector3f& center);
    void SetDetectCollisions(bool detect);

protected:
    ~CharacterController() override;

private:
    void ApplySize();

    NxController* m_Controller = nullptr;
    float m_MinMoveDistance = 0;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45;
    float m_StepOffset = 0.3f;
    float m_Height = 2;
    float m_Radius = 0.3f;
    Vector3f m_Center = Vector3f(0, 0, 0);
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastGroundedSpeed = Vector3f(0, 0, 0);
    unsigned m_CollisionFlags = 0;
    ListNode<CharacterController> m_ListNode;
};

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // The collider's material and trigger flag are not this class's.
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", kDebugPropertyMask);
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kDebugPropertyMask);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kDebugPropertyMask);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kDebugPropertyMask);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

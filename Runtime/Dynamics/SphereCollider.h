/*
 * Declares a collider whose own state is a stored radius and centre. The plain getters return
 * those unscaled values, and GetKitRadius returns the size the physics shape gets.
 */
#pragma once
#include "Runtime/Dynamics/Collider.h"

// A sphere of a radius and centre in the game object's space; the largest scale axis
// scales the radius.
class SphereCollider : public Collider
{
    REGISTER_DERIVED_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(SphereCollider)
public:
    SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void ResetFromGameObject() override;
    void Awake(int awakeMode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    AABB GetBounds() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, Matrix4x4f& matrix) override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    NxCCDSkeleton* CreateCCDSkeleton(float scale) override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    float GetKitRadius() const;

protected:
    ~SphereCollider() override;

private:
    // Unscaled, as stored; Transfer writes it without the setter, so an existing shape needs Awake
    // afterwards.
    float m_Radius;
    Vector3f m_Center;
};

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version and the alignment come after the base's data and before the radius; keep this
    // order, since one body serves every transfer type.
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", kDebugPropertyMask);
    transfer.Transfer(m_Center, "m_Center");
}

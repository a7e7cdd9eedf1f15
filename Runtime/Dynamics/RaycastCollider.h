#pragma once
#include "Runtime/Dynamics/Collider.h"

// A thin probe of a length hanging from the game object along its local down direction:
// a swept kit capsule that adds nothing to a body's mass and keeps its shape when the
// game object is re-parented.
class RaycastCollider : public Collider
{
    REGISTER_DERIVED_CLASS(RaycastCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(RaycastCollider)
public:
    RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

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
    void SetLength(float length);
    float GetLength() const { return m_Length; }
    float GetKitLength() const;

protected:
    ~RaycastCollider() override;

private:
    void GetPose(Vector3f& position, Quaternionf& rotation) const;

    Vector3f m_Center;
    float m_Length;
};

template<class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", kDebugPropertyMask);
    transfer.Transfer(m_Length, "m_Length", kDebugPropertyMask);
}

#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

class NxShape;
class NxCCDSkeleton;
struct NxShapeDesc;
class PhysicMaterial;
class Rigidbody;
class Transform;
struct RaycastHit;

// Gives its game object a shape in the kit's main scene: on the actor of the nearest
// active Rigidbody on the game object or up its parents, or else on a static actor of its
// own. The shape exists while the game object is active; it follows the transform, the
// layer, the trigger setting and the material. Subclasses fill in the kit's descriptor of
// their shape and map their sizes, scaled by the hierarchy, onto it.
class Collider : public Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Collider, Component)
    DECLARE_OBJECT_SERIALIZE(Collider)
public:
    // Sent with a collider's own centre and direction changes; never by a Transform.
    enum { kColliderChangedBit = int(0x80000000u) };

    Collider(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();

    void Awake(int awakeMode) override;
    void SupportedMessagesDidChange(int supportedMessages) override;
    void Deactivate(int mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- What subclasses provide and extend ---------------------------------------------
    // World bounds: the shape's, or the transform's position with zero extents.
    virtual AABB GetBounds();
    // Fills the descriptor and hands it to FinalizeCreate.
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, Matrix4x4f& matrix);
    virtual void TransformChanged(int mask);
    virtual void FetchPoseFromTransform();
    virtual NxCCDSkeleton* CreateCCDSkeleton(float scale) { return nullptr; }

    // --- Operations ------------------------------------------------------------------------
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    void FinalizeCreate(NxShapeDesc& desc, bool setMaterial, const Rigidbody* ignore);
    // Made first when missing and the game object is active.
    NxShape* GetShape();
    NxShape* GetKitShape() const { return m_Shape; }
    void CreateIfActive(const Rigidbody* ignore);
    Rigidbody* GetAttachedRigidbody() const;
    void SetMaterial(PhysicMaterial* material);
    PhysicMaterial* GetMaterial() const;
    UInt16 GetMaterialIndex() const;
    void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void RigidbodyMassDistributionChanged();
    void FetchPoseFromTransformAndCenter(const Vector3f& center);
    bool GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, const Vector3f& center,
                                                Matrix4x4f& matrix);
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit) const;
    Vector3f ClosestPointOnBounds(const Vector3f& position, float& squaredDistance) const;
    Transform& GetComponentTransform() const;
    static bool IsFiniteMatrix(const Matrix4x4f& matrix);

protected:
    ~Collider() override;
    // The transform-change steps shared by the primitive colliders: a new parent re-makes
    // the shape, a static actor follows the transform, a body's shape gets its new local
    // pose (and the body a new mass distribution), a scale change resizes the shape.
    void TransformChangedCommon(int mask, bool recreateOnNewParent, bool updateMass);
    // For the colliders whose shapes come later: logs once per class that there is none.
    void LogShapeNotBuilt() const;
    // A closed triangle mesh for the kit's continuous collision.
    static NxCCDSkeleton* CreateSkeleton(const Vector3f* points, int pointCount, const UInt32* triangles,
                                         int triangleCount);
    // Message handlers.
    void LayersChanged();
    void ForceRecreate();

public:
    // The "OnTransformChanged" handler: ignored while physics writes the poses.
    void TransformChangedMessage(int mask);

protected:

    PPtr<PhysicMaterial> m_Material;
    NxShape* m_Shape;
    bool m_IsTrigger;
};

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kDebugPropertyMask);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kDebugPropertyMask);
}

// The kit sizes of the primitive colliders from their stored sizes and the lossy scale.
namespace ColliderSizes
{
const float kMinimumSize = 0.00001f;
Vector3f BoxHalfSize(const Vector3f& size, const Vector3f& scale);
float SphereRadius(float radius, const Vector3f& scale);
// The kit radius and height (between the sphere centres) of a capsule.
void Capsule(float radius, float height, const Vector3f& scale, float& kitRadius, float& kitHeight);
}

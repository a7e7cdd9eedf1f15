/*
 * Keeps a box's centre and size in the object's space and carries them into a physics kit shape
 * when one exists. The setters store the value first and then update the shape, so they also work
 * before Create has run. The size reaches the kit as half sizes with the hierarchy's scale
 * applied, while the centre goes into the pose.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions.h"

// The stored sizes start at their reset values, so a fresh collider is never undefined.
BoxCollider::BoxCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Center(0, 0, 0), m_Size(1, 1, 1)
{
}

BoxCollider::~BoxCollider() = default;

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

void BoxCollider::ResetFromGameObject()
{
    Super::ResetFromGameObject();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetGameObjectLocalAABB(GetGameObject(), bounds))
    {
        // Bounds hold half sizes: an extent of (0.5, 1, 0.5) gives a size of (1, 2, 1).
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetSize(Vector3f(1, 1, 1));
        SetCenter(Vector3f(0, 0, 0));
    }
}

void BoxCollider::Awake(int awakeMode)
{
    // Transfer and Reset write the fields directly, so a shape that already exists is brought up
    // to date through the setters.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::Awake(awakeMode);
}

Vector3f BoxCollider::GetKitHalfSize() const
{
    return ColliderSizes::BoxHalfSize(m_Size, GetComponentTransform().GetLossyScale());
}

void BoxCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxBoxShapeDesc desc;
    desc.dimensions = ToNx(GetKitHalfSize());
    FinalizeCreate(desc, true, ignore);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->isBox()->setDimensions(ToNx(GetKitHalfSize()));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    m_Shape->isBox()->setDimensions(ToNx(GetKitHalfSize()));
    RigidbodyMassDistributionChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre is part of the shape's pose, so a new one is passed on as a position and rotation
    // change.
    if (m_Shape != nullptr)
        TransformChanged(int(kColliderChangedBit) | kPositionChanged | kRotationChanged);
}

bool BoxCollider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, Matrix4x4f& matrix)
{
    return Collider::GetRelativeToParentPositionAndRotation(transform, parent, m_Center, matrix);
}

void BoxCollider::TransformChanged(int mask) { TransformChangedCommon(mask, true, true); }

void BoxCollider::FetchPoseFromTransform() { FetchPoseFromTransformAndCenter(m_Center); }

NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    // The scale acts about the box's centre, because m_Center is added to the corners unscaled.
    const float x = m_Size.x * 0.5f * scale, y = m_Size.y * 0.5f * scale, z = m_Size.z * 0.5f * scale;
    // In a corner's index bit 0 means +z, bit 1 means +y and bit 2 means -x, so corner 5 is (-x,
    // -y, z). The triangles below, two to a face, rely on this order.
    const Vector3f corners[8] = {{x, -y, -z}, {x, -y, z}, {x, y, -z}, {x, y, z},
                                 {-x, -y, -z}, {-x, -y, z}, {-x, y, -z}, {-x, y, z}};
    Vector3f points[8];
    for (int i = 0; i < 8; ++i)
        points[i] = corners[i] + m_Center;
    const UInt32 triangles[36] = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                  4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return CreateSkeleton(points, 8, triangles, 12);
}

IMPLEMENT_CLASS(BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

/*
 * Keeps a sphere's unscaled radius and centre and mirrors them into a physics shape while one
 * exists. The setters store first and push second, so they also work before Create, which later
 * builds the shape from the stored radius. The shape's radius goes through GetKitRadius, which
 * applies the transform's lossy scale, while the centre reaches the kit through the pose methods.
 * Because the fields can change without a setter, Awake replays both setters when a shape is
 * already there.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>

// The stored sizes start at their reset values, so a fresh collider is never undefined.
SphereCollider::SphereCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Radius(0.5f), m_Center(0, 0, 0)
{
}

SphereCollider::~SphereCollider() = default;

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::ResetFromGameObject()
{
    Super::ResetFromGameObject();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetGameObjectLocalAABB(GetGameObject(), bounds))
    {
        const Vector3f& e = bounds.m_Extent;
        // The extents are half sizes, so a box of 2 x 4 x 6 has extents (1, 2, 3) and gives radius
        // 3: the sphere reaches the farthest faces but not the corners.
        SetRadius(std::max(e.x, std::max(e.y, e.z)));
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetCenter(Vector3f(0, 0, 0));
    }
}

void SphereCollider::Awake(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::Awake(awakeMode);
}

float SphereCollider::GetKitRadius() const
{
    return ColliderSizes::SphereRadius(m_Radius, GetComponentTransform().GetLossyScale());
}

AABB SphereCollider::GetBounds()
{
    const float r = GetKitRadius();
    return AABB(GetComponentTransform().TransformPoint(m_Center), Vector3f(r, r, r));
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxSphereShapeDesc desc;
    desc.radius = GetKitRadius();
    FinalizeCreate(desc, true, ignore);
}

void SphereCollider::ScaleChanged()
{
    // The shape was built from a sphere descriptor, so isSphere() yields the sphere view.
    if (m_Shape != nullptr)
        m_Shape->isSphere()->setRadius(GetKitRadius());
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->isSphere()->setRadius(GetKitRadius());
    RigidbodyMassDistributionChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(int(kColliderChangedBit) | kPositionChanged | kRotationChanged);
}

bool SphereCollider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, Matrix4x4f& matrix)
{
    return Collider::GetRelativeToParentPositionAndRotation(transform, parent, m_Center, matrix);
}

void SphereCollider::TransformChanged(int mask) { TransformChangedCommon(mask, true, true); }

void SphereCollider::FetchPoseFromTransform() { FetchPoseFromTransformAndCenter(m_Center); }

NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    // The scale shrinks or grows only the tips about the centre; m_Center is added unscaled.
    const float r = m_Radius * scale;
    const Vector3f tips[6] = {{0, -r, 0}, {-r, 0, 0}, {0, 0, -r}, {r, 0, 0}, {0, 0, r}, {0, r, 0}};
    Vector3f points[6];
    for (int i = 0; i < 6; ++i)
        points[i] = tips[i] + m_Center;
    // An octahedron of 8 triangles with 3 indices each: point 0 is the bottom, 1 to 4 the ring, 5
    // the top. Reordering the tips breaks these indices.
    const UInt32 triangles[24] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return CreateSkeleton(points, 6, triangles, 8);
}

IMPLEMENT_CLASS(SphereCollider)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

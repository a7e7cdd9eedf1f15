/*
 * Keeps a capsule's radius, height, axis and centre and carries them into a physics kit shape when
 * one exists. Two paths lead there: radius and height pass through GetKitSize, which applies the
 * hierarchy's scale, while axis and centre go into the pose. The kit capsule lies along its own Y
 * axis, so AxisRotation turns it to the chosen one wherever a pose or skeleton is built. The
 * setters store their value before they touch the shape.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// The stored sizes start at their reset values, so a fresh collider is never undefined.
CapsuleCollider::CapsuleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Radius(0.5f), m_Height(1), m_Direction(1), m_Center(0, 0, 0)
{
}

CapsuleCollider::~CapsuleCollider() = default;

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

void CapsuleCollider::ResetFromGameObject()
{
    Super::ResetFromGameObject();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetGameObjectLocalAABB(GetGameObject(), bounds))
    {
        const Vector3f& e = bounds.m_Extent;
        // The fit takes Y as the long axis: extents of (0.5, 1, 0.3) give a radius of 0.5 and a
        // height of 2.
        SetRadius(std::max(e.x, e.z));
        SetHeight(2 * e.y);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1);
        SetCenter(Vector3f(0, 0, 0));
    }
}

void CapsuleCollider::Awake(int awakeMode)
{
    // Transfer and Reset write the fields directly, so an existing shape gets the stored values
    // again here.
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Super::Awake(awakeMode);
}

void CapsuleCollider::GetKitSize(float& radius, float& height) const
{
    ColliderSizes::Capsule(m_Radius, m_Height, GetComponentTransform().GetLossyScale(), radius, height);
}

Quaternionf CapsuleCollider::AxisRotation() const
{
    // The kit's capsule lies along its Y axis.
    const float quarter = 3.14159274f * 0.5f;
    // A quarter turn about X takes Y to Z, and one about Z takes Y to -X, which is the same line
    // for a symmetric capsule. A direction other than 0 or 2 falls through to the half turn, which
    // leaves the capsule on Y.
    if (m_Direction == 2)
        return AxisAngleToQuaternion(Vector3f(1, 0, 0), quarter);
    if (m_Direction == 0)
        return AxisAngleToQuaternion(Vector3f(0, 0, 1), quarter);
    return AxisAngleToQuaternion(Vector3f(1, 0, 0), 2 * quarter);
}

Matrix4x4f CapsuleCollider::GetWorldPose() const
{
    Transform& transform = GetComponentTransform();
    Matrix4x4f pose;
    // The pose holds rotation and translation but no scale, since GetKitSize has already put the
    // scale into the radius and height.
    pose.SetTR(transform.TransformPoint(m_Center), transform.GetRotation() * AxisRotation());
    return pose;
}

AABB CapsuleCollider::GetBounds()
{
    float radius, height;
    GetKitSize(radius, height);
    const Matrix4x4f pose = GetWorldPose();
    // The kit height is the distance between the centres of the two end spheres. The box spans
    // those centres and grows by the radius: upright with radius 0.5 and kit height 1, its half
    // size is (0.5, 1, 0.5).
    const Vector3f a = pose.MultiplyPoint3(Vector3f(0, height * 0.5f, 0));
    const Vector3f b = pose.MultiplyPoint3(Vector3f(0, -height * 0.5f, 0));
    const Vector3f centre = (a + b) * 0.5f;
    const Vector3f half = Vector3f(std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)) * 0.5f;
    return AABB(centre, half + Vector3f(radius, radius, radius));
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxCapsuleShapeDesc desc;
    GetKitSize(desc.radius, desc.height);
    desc.flags = 0;
    FinalizeCreate(desc, true, ignore);
}

void CapsuleCollider::ApplyKitSize()
{
    // Needs a live shape, which the callers check. Both sizes are worked out together and set
    // together, so the shape does not keep one from an earlier state.
    float radius, height;
    GetKitSize(radius, height);
    NxCapsuleShape* capsule = m_Shape->isCapsule();
    capsule->setRadius(radius);
    capsule->setHeight(height);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        ApplyKitSize();
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ApplyKitSize();
    RigidbodyMassDistributionChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    ApplyKitSize();
    RigidbodyMassDistributionChanged();
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    // The axis changes the pose and not the kit size, so no size is set here.
    TransformChanged(kColliderChangedBit);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(int(kColliderChangedBit) | kPositionChanged | kRotationChanged);
}

bool CapsuleCollider::GetRelativeToParentPositionAndRotation(Transform&, Transform& parent, Matrix4x4f& matrix)
{
    const Matrix4x4f parentInverse = parent.GetWorldToLocalMatrixNoScale();
    const Matrix4x4f pose = GetWorldPose();
    // World pose taken into the parent's unscaled space. The result is written to matrix before
    // the check, so after a false return it holds values not to be used.
    MultiplyMatrices4x4(&parentInverse, &pose, &matrix);
    if (!IsFiniteMatrix(matrix))
    {
        ErrorString("Invalid parameter because it was infinity or nan.");
        return false;
    }
    return true;
}

void CapsuleCollider::TransformChanged(int mask) { TransformChangedCommon(mask, true, true); }

void CapsuleCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Transform& transform = GetComponentTransform();
    NxActor& actor = m_Shape->getActor();
    // The same pose as GetWorldPose, given to the actor as position and rotation; a change to one
    // belongs in the other.
    actor.setGlobalPosition(ToNx(transform.TransformPoint(m_Center)));
    actor.setGlobalOrientationQuat(ToNx(transform.GetRotation() * AxisRotation()));
}

NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    const float r = m_Radius * scale, k = m_Height * 0.5f * scale;
    // Points 0 and 9 are the end tips, 1 to 4 the lower ring and 5 to 8 the upper ring, built
    // along Y before the frame turns and moves them.
    const Vector3f local[10] = {{0, -r - k, 0}, {-r, -k, 0}, {0, -k, -r}, {r, -k, 0}, {0, -k, r},
                                {-r, k, 0},     {0, k, -r},  {r, k, 0},   {0, k, r},  {0, r + k, 0}};
    Matrix4x4f frame;
    frame.SetTR(m_Center, AxisRotation());
    Vector3f points[10];
    for (int i = 0; i < 10; ++i)
        points[i] = frame.MultiplyPoint3(local[i]);
    // Four triangles close the lower end, eight form the side and four close the upper end, 16 in
    // all; they depend on the point order above.
    const UInt32 triangles[48] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                  3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return CreateSkeleton(points, 10, triangles, 16);
}

IMPLEMENT_CLASS(CapsuleCollider)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

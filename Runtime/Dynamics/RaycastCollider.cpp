/*
 * Turns a stored local centre and length into a thin capsule in the physics kit and keeps that
 * capsule in step with the game object's transform. The stored values stay in local units:
 * GetKitLength and GetPose derive the world height and pose from them whenever they are needed.
 * The setters always store the value but touch the kit only once a shape exists, so values set
 * earlier wait for Create.
 */
#include "Runtime/Dynamics/RaycastCollider.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

// The stored sizes start at their reset values, so a fresh collider is never undefined.
RaycastCollider::RaycastCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Center(0, 0, 0), m_Length(1)
{
}

RaycastCollider::~RaycastCollider() = default;

void RaycastCollider::InitializeClass()
{
    RegisterMessageHandler(ClassID(RaycastCollider), kTransformChanged,
                           &MessageMethodWithData<Collider, int, &Collider::TransformChangedMessage>, kMessageDataInt);
}

void RaycastCollider::Reset()
{
    Super::Reset();
    m_Length = 1;
    m_Center = Vector3f(0, 0, 0);
}

void RaycastCollider::ResetFromGameObject()
{
    Super::ResetFromGameObject();
    AABB bounds;
    // The pointer is tested first, so GetGameObject is reached only with a game object attached.
    // The probe then starts at the bounds' centre: centre y 1 and extent y 1 make it run from 1
    // down to 0.
    if (GetGameObjectPtr() != nullptr && GetGameObjectLocalAABB(GetGameObject(), bounds))
    {
        SetLength(bounds.m_Extent.y);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetLength(1);
        SetCenter(Vector3f(0, 0, 0));
    }
}

void RaycastCollider::Awake(int awakeMode)
{
    // Reading stored data writes the members directly, past the setters, so an existing shape is
    // brought up to date here.
    if (m_Shape != nullptr)
    {
        SetLength(m_Length);
        SetCenter(m_Center);
    }
    Super::Awake(awakeMode);
}

// The absolute value copes with mirrored scales: length 2 at scale -3 gives 6. The lower limit
// keeps a zero length or scale from producing a capsule of no height.
float RaycastCollider::GetKitLength() const
{
    return std::max(std::fabs(m_Length * GetComponentTransform().GetLossyScale().y), ColliderSizes::kMinimumSize);
}

// The position is the capsule's middle, half a length below the centre: with centre 0 and length 2
// it lies at local y -1, spanning 0 to -2. The half turn about X points the capsule's own Y axis
// down.
void RaycastCollider::GetPose(Vector3f& position, Quaternionf& rotation) const
{
    Transform& transform = GetComponentTransform();
    position = transform.TransformPoint(Vector3f(m_Center.x, m_Center.y - m_Length * 0.5f, m_Center.z));
    rotation = transform.GetRotation() * AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159274f);
}

void RaycastCollider::Create(const Rigidbody* ignore)
{
    // An earlier shape is released first, so calling this again replaces it.
    if (m_Shape != nullptr)
        Cleanup();
    NxCapsuleShapeDesc desc;
    desc.radius = m_IsTrigger ? 0.05f : ColliderSizes::kMinimumSize;
    desc.height = GetKitLength();
    desc.flags = NX_SWEPT_SHAPE;
    FinalizeCreate(desc, true, ignore);
}

// The radius does not depend on the scale, so only the height is refreshed.
void RaycastCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->isCapsule()->setHeight(GetKitLength());
}

void RaycastCollider::SetLength(float length)
{
    m_Length = length;
    if (m_Shape == nullptr)
        return;
    m_Shape->isCapsule()->setHeight(GetKitLength());
    // The probe hangs from the game object: a new length moves its middle too.
    TransformChanged(kPositionChanged | kRotationChanged);
}

void RaycastCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPositionChanged | kRotationChanged);
}

// Both the pose and the parent's inverse leave out scale, as GetKitLength already puts it into the
// height. The matrix is written even when the answer is false, so callers must check the result
// before using it.
bool RaycastCollider::GetRelativeToParentPositionAndRotation(Transform&, Transform& parent, Matrix4x4f& matrix)
{
    Vector3f position;
    Quaternionf rotation;
    GetPose(position, rotation);
    Matrix4x4f pose;
    pose.SetTR(position, rotation);
    const Matrix4x4f parentInverse = parent.GetWorldToLocalMatrixNoScale();
    MultiplyMatrices4x4(&parentInverse, &pose, &matrix);
    if (!IsFiniteMatrix(matrix))
    {
        ErrorString("Invalid parameter because it was infinity or nan.");
        return false;
    }
    return true;
}

// A new parent keeps the probe's shape, and the probe never changes a body's mass.
void RaycastCollider::TransformChanged(int mask) { TransformChangedCommon(mask, false, false); }

void RaycastCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetPose(position, rotation);
    // The pose goes to the actor that holds the shape, so the whole actor moves.
    NxActor& actor = m_Shape->getActor();
    actor.setGlobalPosition(ToNx(position));
    actor.setGlobalOrientationQuat(ToNx(rotation));
}

IMPLEMENT_CLASS_HAS_INIT(RaycastCollider)
IMPLEMENT_OBJECT_SERIALIZE(RaycastCollider)

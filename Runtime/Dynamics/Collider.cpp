/*
 * Builds, updates and releases the kit shape behind a collider, and answers bounds and ray queries
 * from it. FinalizeCreate is the central step: it puts the shape on a rigidbody's actor or on a
 * static actor of its own, and sets m_Shape, which most other methods test first. The actor's
 * userData tells the two cases apart: it is read as the owning Rigidbody, and null means the
 * collider's own static actor. Messages about the transform, layer or activation either update the
 * live shape or lead to its release or rebuilding.
 */
#include "Runtime/Dynamics/Collider.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char kIllegalParameters[] =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char kCouldNotCreateActor[] = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char kInfinityOrNan[] = "Invalid parameter because it was infinity or nan.";

// Supported-message values of the collision handlers, as script behaviours give them.
const int kSupportsCollisionStay = 1;
const int kSupportsCollisionEnterExit = 2;

bool RaycastsHitTriggers()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager, triggers count as hit by rays, so raycasting is not disabled on their
    // shapes.
    return manager == nullptr || manager->GetRaycastsHitTriggers();
}
}

namespace ColliderSizes
{
Vector3f BoxHalfSize(const Vector3f& size, const Vector3f& s)
{
    // The kit takes half sizes, and fabs keeps them positive under a mirrored scale: size 2 with
    // scale -3 gives 3.
    return Vector3f(std::fabs(s.x * size.x * 0.5f), std::fabs(s.y * size.y * 0.5f), std::fabs(s.z * size.z * 0.5f));
}

float SphereRadius(float radius, const Vector3f& s)
{
    // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 with scale (1, -3,
    // 2) gives 1.5.
    const float largest = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    return std::max(std::fabs(radius * largest), kMinimumSize);
}

void Capsule(float radius, float height, const Vector3f& s, float& kitRadius, float& kitHeight)
{
    // The stored height includes both caps, the kit's does not. Radius 0.5 and height 2 with scale
    // (1, 2, 3) give h = 4 and r = 1.5, so the kit height is 1. When the caps use up the whole
    // height, the minimum is left and the capsule is nearly a sphere.
    const float h = std::max(std::fabs(height * s.y), kMinimumSize);
    const float r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    kitHeight = std::max(h - 2 * r, kMinimumSize);
    kitRadius = std::max(r, kMinimumSize);
}
}

Collider::Collider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Shape(nullptr), m_IsTrigger(false)
{
}

// Inside this destructor the call reaches Collider's own Cleanup, never an override, so a subclass
// with more to release must do it in its own destructor.
Collider::~Collider() { Cleanup(); }

void Collider::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Collider, kLayersChanged, LayersChanged);
    REGISTER_MESSAGE_VOID(Collider, kForceRecreateCollider, ForceRecreate);
    REGISTER_MESSAGE(Collider, kTransformChanged, TransformChangedMessage, int);
}

Transform& Collider::GetComponentTransform() const { return *QueryComponent<Transform>(); }

void Collider::LayersChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setGroup(NxCollisionGroup(GetGameObject().GetLayer()));
}

void Collider::ForceRecreate() { Create(nullptr); }

void Collider::TransformChangedMessage(int mask)
{
    // Physics writes the poses itself; they must not come back into the kit.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && !manager->GetColliderTransformMessagesEnabled())
        return;
    TransformChanged(mask);
}

// --- Life cycle of the shape ---------------------------------------------------------------

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    for (Transform* transform = QueryComponent<Transform>(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        // An inactive object is passed over without ending the search, and so is the ignored body:
        // a body higher up can still be found.
        if (gameObject == nullptr || !gameObject->IsActive())
            continue;
        Rigidbody* body = gameObject->QueryComponent<Rigidbody>();
        if (body != nullptr && body != ignore)
            return body;
    }
    return nullptr;
}

// Overwrites m_Shape without releasing an earlier shape, so callers must have cleaned up first. On
// the error paths m_Shape is left as it was, and GetShape may then answer null.
void Collider::FinalizeCreate(NxShapeDesc& desc, bool setMaterial, const Rigidbody* ignore)
{
    if (m_IsTrigger)
    {
        // SetIsTrigger sets the same two flags on a live shape; keep both places in step.
        desc.shapeFlags |= NX_TRIGGER_ENABLE;
        if (!RaycastsHitTriggers())
            desc.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    // Raycast uses this pointer to get from a kit shape back to its collider.
    desc.userData = this;
    if (setMaterial)
        desc.materialIndex = GetMaterialIndex();
    desc.group = NxCollisionGroup(GetGameObject().GetLayer());
    if (!desc.isValid())
    {
        TOLVU_LOG(kIllegalParameters, kError, GetInstanceID());
        return;
    }
    if (body != nullptr)
    {
        // Only bodies with continuous detection need a skeleton. The base CreateCCDSkeleton
        // answers null, so a subclass without an override adds none.
        if (body->GetCollisionDetectionMode() != kDiscreteCollision)
        {
            if (body->GetCollisionDetectionMode() == kContinuousDynamicCollision)
                desc.shapeFlags |= NX_SF_DYNAMIC_DYNAMIC_CCD;
            desc.ccdSkeleton = CreateCCDSkeleton(0.5f);
        }
        // The body creates its actor first, because the shape can only be added to an existing
        // one.
        body->Create(true);
        NxActor* actor = body->GetActor();
        if (actor == nullptr)
        {
            TOLVU_LOG(kCouldNotCreateActor, kError, GetInstanceID());
            return;
        }
        Matrix4x4f matrix;
        // The shape's pose is relative to the body. If it is not finite, no shape is created.
        if (GetRelativeToParentPositionAndRotation(GetComponentTransform(), body->GetComponentTransform(), matrix))
        {
            desc.localPose = ToNxPose(matrix);
            m_Shape = actor->createShape(desc);
        }
        // Density 0 with the present mass keeps the total mass and only works out its distribution
        // again. Triggers and raycast colliders do not prompt this.
        if (!m_IsTrigger && GetClassID() != ClassID(RaycastCollider))
            actor->updateMassFromShapes(0, actor->getMass());
        return;
    }
    NxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // An actor descriptor without a body description makes a static actor.
    NxActorDesc actorDesc;
    actorDesc.shapes.push_back(&desc);
    NxActor* actor = scene->createActor(actorDesc);
    if (actor == nullptr)
    {
        TOLVU_LOG(kCouldNotCreateActor, kError, GetInstanceID());
        return;
    }
    m_Shape = actor->getShapes()[0];
    // The pose is set after creation through a virtual call, so a subclass can place its shape
    // differently.
    FetchPoseFromTransform();
    int mask = GetGameObject().GetSupportedMessages();
    // A mask of -1 is taken as not worked out yet. The new actor needs its group now, since
    // SupportedMessagesDidChange returns early while there is no shape.
    if (mask == -1)
        mask = GetGameObject().UpdateSupportedMessages();
    SupportedMessagesDidChange(mask);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Skeleton and actor are fetched first, because the shape cannot be asked once it is released.
    NxCCDSkeleton* skeleton = m_Shape->getCCDSkeleton();
    NxActor& actor = m_Shape->getActor();
    // A body's actor may carry other colliders' shapes, so only this one is removed; a static
    // actor belongs to this collider and goes as a whole, shape included.
    if (actor.userData != nullptr)
        actor.releaseShape(*m_Shape);
    else
        actor.getScene().releaseActor(actor);
    // The kit does not free a skeleton with its shape, so it is released here, after the shape
    // that used it.
    if (skeleton != nullptr)
        if (NxPhysicsSDK* sdk = GetPhysicsSDK())
            sdk->releaseCCDSkeleton(*skeleton);
    m_Shape = nullptr;
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    // Passing null searches for the body afresh, so the shape can move to another actor.
    Create(nullptr);
}

NxShape* Collider::GetShape()
{
    if (m_Shape == nullptr && IsActive())
        Create(nullptr);
    return m_Shape;
}

void Collider::CreateIfActive(const Rigidbody* ignore)
{
    if (IsActive())
        Create(ignore);
}

void Collider::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (IsActive())
    {
        // A shape that already exists may be out of step with the stored fields, so material and
        // trigger flag are pushed again through their setters.
        if (m_Shape != nullptr)
        {
            SetMaterial(m_Material);
            SetIsTrigger(m_IsTrigger);
        }
        GetShape();
    }
    else
    {
        Cleanup();
    }
}

void Collider::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Cleanup();
}

void Collider::SupportedMessagesDidChange(int supportedMessages)
{
    // The group of a body's actor is not set from here, as several colliders may share that actor.
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return;
    // Stay takes precedence: a mask of 3 gives group 2, a mask of 2 gives group 1 and a mask of 0
    // gives group 0.
    const NxActorGroup group = (supportedMessages & kSupportsCollisionStay)       ? 2
                               : (supportedMessages & kSupportsCollisionEnterExit) ? 1
                                                                                   : 0;
    m_Shape->getActor().setGroup(group);
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor().userData) : nullptr;
}

// --- Settings ----------------------------------------------------------------------------

void Collider::SetMaterial(PhysicMaterial* material)
{
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->setMaterial(GetMaterialIndex());
}

PhysicMaterial* Collider::GetMaterial() const { return m_Material; }

UInt16 Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = m_Material;
    // Index 0 is the kit's default material.
    return material != nullptr ? material->GetMaterialIndex() : 0;
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlag(NX_TRIGGER_ENABLE, trigger);
    m_Shape->setFlag(NX_SF_DISABLE_RAYCASTING, trigger && !RaycastsHitTriggers());
    RigidbodyMassDistributionChanged();
}

void Collider::RigidbodyMassDistributionChanged()
{
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = static_cast<Rigidbody*>(m_Shape->getActor().userData))
        body->UpdateMassDistribution();
}

// --- Poses ---------------------------------------------------------------------------------

bool Collider::IsFiniteMatrix(const Matrix4x4f& m)
{
    // Rotation and position lie in the first three rows; of the last row only the corner is
    // tested.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.Get(r, c)))
                return false;
    return std::isfinite(m.Get(3, 3));
}

bool Collider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, Matrix4x4f& matrix)
{
    // A collider on the body's own object sits exactly at the body's origin, so no rounding can
    // creep in through the inverse.
    if (&transform == &parent)
    {
        matrix.SetIdentity();
        return true;
    }
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    Matrix4x4f pose;
    pose.SetTR(position, rotation);
    // The kit's poses carry no scale, so the parent's must not shrink the offset: with an
    // unrotated body at x = 1, scaled by 2, a collider at x = 5 gets local x = 4, not 2.
    const Matrix4x4f parentInverse = parent.GetWorldToLocalMatrixNoScale();
    MultiplyMatrices4x4(&parentInverse, &pose, &matrix);
    // On failure the matrix still holds the bad values, so callers must test the answer before
    // using it.
    if (!IsFiniteMatrix(matrix))
    {
        ErrorString(kInfinityOrNan);
        return false;
    }
    return true;
}

bool Collider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, const Vector3f& center,
                                                      Matrix4x4f& matrix)
{
    Matrix4x4f pose;
    // The centre passes through the whole transform, scale included. There is no identity shortcut
    // here, as a centre can be off the origin even on the body's own object.
    pose.SetTR(transform.TransformPoint(center), transform.GetRotation());
    const Matrix4x4f parentInverse = parent.GetWorldToLocalMatrixNoScale();
    MultiplyMatrices4x4(&parentInverse, &pose, &matrix);
    if (!IsFiniteMatrix(matrix))
    {
        ErrorString(kInfinityOrNan);
        return false;
    }
    return true;
}

void Collider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetComponentTransform().GetPositionAndRotation(position, rotation);
    m_Shape->setGlobalPose(ToNxPose(position, rotation));
}

void Collider::FetchPoseFromTransformAndCenter(const Vector3f& center)
{
    if (m_Shape == nullptr)
        return;
    Transform& transform = GetComponentTransform();
    m_Shape->setGlobalPose(ToNxPose(transform.TransformPoint(center), transform.GetRotation()));
}

void Collider::TransformChanged(int mask)
{
    // A new parent can mean a different nearest rigidbody, which a change of pose cannot express.
    if (m_Shape != nullptr && (mask & kParentChanged))
        ReCreate();
}

void Collider::TransformChangedCommon(int mask, bool recreateOnNewParent, bool updateMass)
{
    // The qualified call bypasses virtual dispatch; an override of TransformChanged that calls
    // this method would otherwise recurse without end.
    if (recreateOnNewParent)
        Collider::TransformChanged(mask);
    // Tested after the step above, which may have replaced the shape or failed to make a new one.
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = static_cast<Rigidbody*>(m_Shape->getActor().userData);
    if (body == nullptr)
    {
        FetchPoseFromTransform();
    }
    else
    {
        Matrix4x4f matrix;
        if (GetRelativeToParentPositionAndRotation(GetComponentTransform(), body->GetComponentTransform(), matrix))
            m_Shape->setLocalPose(ToNxPose(matrix));
        // A plain move of the body's own object leaves the shape where it was within the body. The
        // mass is spread anew only for a collider on another object, a new scale or a change of
        // the collider's own.
        if (updateMass && (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & kScaleChanged) ||
                           (mask & kColliderChangedBit)))
            RigidbodyMassDistributionChanged();
    }
    if (mask & kScaleChanged)
        ScaleChanged();
}

void Collider::LogShapeNotBuilt() const
{
    // Shared by all colliders and keyed by class, so a scene with many of one kind logs a single
    // error.
    static std::vector<int> logged;
    if (std::find(logged.begin(), logged.end(), GetClassID()) != logged.end())
        return;
    logged.push_back(GetClassID());
    ErrorString(Format("%s has no physics shape in this build yet", GetClassName().c_str()));
}

NxCCDSkeleton* Collider::CreateSkeleton(const Vector3f* points, int pointCount, const UInt32* triangles,
                                        int triangleCount)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = NxU32(pointCount);
    mesh.numTriangles = NxU32(triangleCount);
    mesh.pointStrideBytes = sizeof(Vector3f);
    // Each triangle is three consecutive 32-bit indices into points.
    mesh.triangleStrideBytes = 3 * sizeof(UInt32);
    mesh.points = points;
    mesh.triangles = triangles;
    return sdk->createCCDSkeleton(mesh);
}

// --- Queries -------------------------------------------------------------------------------

AABB Collider::GetBounds()
{
    if (m_Shape != nullptr)
    {
        NxBounds3 bounds;
        // The box starts out empty so that no uninitialised values can take part in the result.
        bounds.setEmpty();
        m_Shape->getWorldBounds(bounds);
        NxVec3 centre, extents;
        bounds.getCenter(centre);
        bounds.getExtents(extents);
        return AABB(ToVector3(centre), ToVector3(extents));
    }
    return AABB(GetComponentTransform().GetPosition(), Vector3f(0, 0, 0));
}

Vector3f Collider::ClosestPointOnBounds(const Vector3f& position, float& squaredDistance) const
{
    squaredDistance = std::numeric_limits<float>::infinity();
    if (m_Shape != nullptr)
    {
        NxBounds3 bounds;
        bounds.setEmpty();
        m_Shape->getWorldBounds(bounds);
        NxVec3 centre, extents;
        bounds.getCenter(centre);
        bounds.getExtents(extents);
        Vector3f closest;
        AABB(ToVector3(centre), ToVector3(extents)).ClosestPoint(position, &closest, &squaredDistance);
        return closest;
    }
    const Vector3f origin = GetComponentTransform().GetPosition();
    // Without a shape the collider counts as a single point: an origin of (3, 0, 0) and a position
    // of (0, 4, 0) give 25.
    squaredDistance = SqrMagnitude(origin - position);
    return origin;
}

bool Collider::Raycast(const Ray& ray, float distance, RaycastHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    NxRay kitRay;
    kitRay.orig = ToNx(ray.origin);
    kitRay.dir = ToNx(ray.direction);
    // The kit marks an unlimited ray with its largest real number, so infinity is translated.
    const float maxDistance = distance == std::numeric_limits<float>::infinity() ? NX_MAX_REAL : distance;
    NxRaycastHit kitHit;
    // All hint bits are set so that the kit fills in the fields copied below, and the final false
    // asks for the closest hit, not just the first one found. On a miss the caller's hit stays
    // untouched.
    if (!m_Shape->raycast(kitRay, maxDistance, 0xFFFFFFFF, kitHit, false))
        return false;
    hit.point = ToVector3(kitHit.worldImpact);
    hit.normal = ToVector3(kitHit.worldNormal);
    hit.faceID = kitHit.faceID;
    hit.distance = kitHit.distance;
    hit.barycentricU = kitHit.u;
    hit.barycentricV = kitHit.v;
    hit.collider = kitHit.shape != nullptr ? static_cast<Collider*>(kitHit.shape->userData) : nullptr;
    return true;
}

IMPLEMENT_CLASS_HAS_INIT(Collider)
IMPLEMENT_OBJECT_SERIALIZE(Collider)

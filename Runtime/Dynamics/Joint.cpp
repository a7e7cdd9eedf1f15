/*
 * Manages the life of the kit joint behind a component and works out the frames it is attached by.
 * Awake on an active component leads to the derived Create, which has FillJointDesc supply bodies,
 * break limits and frames before the joint is made or reloaded. One world-space frame is computed
 * from anchor and axis and then expressed for each side, so both sides agree at that moment. While
 * m_KitJoint is null, the break setters only store their values.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/GameObjectBounds.h"

#include <limits>

namespace
{
// The kit takes the largest finite float for "never breaks".
NxReal KitLimit(float limit) { return limit == std::numeric_limits<float>::infinity() ? NX_MAX_REAL : limit; }

// The literals 2 and 1 match kAnchors and kAxes, which are protected in Joint. Outputs that are
// not selected stay as they were, which lets a partial update keep the other half read back from
// the kit.
void ToLocal(Transform& transform, const Vector3f& anchor, const Vector3f& axis, const Vector3f& normal, int which,
             NxVec3& localAnchor, NxVec3& localAxis, NxVec3& localNormal)
{
    if (which & 2)
        localAnchor = ToNx(transform.InverseTransformDirection(anchor - transform.GetPosition()));
    if (which & 1)
    {
        localAxis = ToNx(transform.InverseTransformDirection(axis));
        localNormal = ToNx(transform.InverseTransformDirection(normal));
    }
}
}

Joint::Joint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint() { ReleaseKitJoint(); }

void Joint::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (IsActive())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // The middle of the top face of the object's bounds.
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
        m_Anchor = Vector3f(0, bounds.m_Center.y + bounds.m_Extent.y, 0);
    else
        m_Anchor = Vector3f(0, 0, 0);
    m_Axis = Vector3f(1, 0, 0);
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody* connected = m_ConnectedBody;
    // A body cannot be joined to itself; clearing the reference ties the joint to the world
    // instead.
    if (gameObject != nullptr && connected != nullptr && connected == gameObject->QueryComponent<Rigidbody>())
        m_ConnectedBody = nullptr;
}

void Joint::Deactivate(int mode)
{
    Super::Deactivate(mode);
    ReleaseKitJoint();
}

void Joint::ReleaseKitJoint()
{
    if (m_KitJoint == nullptr)
        return;
    m_KitJoint->getScene().releaseJoint(*m_KitJoint);
    // Clearing the pointer makes a repeated release, such as Deactivate followed by the
    // destructor, do nothing.
    m_KitJoint = nullptr;
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (m_KitJoint != nullptr)
        m_KitJoint->setBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_KitJoint != nullptr)
        m_KitJoint->setBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

Rigidbody* Joint::GetConnectedBody() const { return m_ConnectedBody; }

void Joint::SetConnectedBody(int instanceID)
{
    if (m_ConnectedBody.GetInstanceID() != instanceID)
        m_ConnectedBody = PPtr<Rigidbody>::FromInstanceID(instanceID);
    if (IsActive())
        Create();
}

void Joint::CalculateGlobalJointFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Transform& transform = *QueryComponent<Transform>();
    anchor = transform.TransformPoint(m_Anchor);
    // A squared length below 1e-5, so a length under about 0.0032, counts as no direction and
    // falls back to x.
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1, 0, 0) : m_Axis;
    // Anchor (0, 1, 0) with axis (1, 0, 0) gives the normal (0, 0, 1). An anchor at zero or along
    // the axis gives a zero vector, which leaves the choice of normal to OrthoNormalize.
    normal = Cross(-m_Anchor, axis);
    OrthoNormalize(&axis, &normal);
    axis = transform.TransformDirection(axis);
    normal = transform.TransformDirection(normal);
}

void Joint::SetupLocalFrames(NxJointDesc& desc, int which)
{
    Vector3f anchor, axis, normal;
    CalculateGlobalJointFrame(anchor, axis, normal);
    ToLocal(*QueryComponent<Transform>(), anchor, axis, normal, which, desc.localAnchor[0], desc.localAxis[0],
            desc.localNormal[0]);
    if (Rigidbody* connected = m_ConnectedBody)
    {
        ToLocal(connected->GetComponentTransform(), anchor, axis, normal, which, desc.localAnchor[1],
                desc.localAxis[1], desc.localNormal[1]);
    }
    else
    {
        if (which & kAnchors)
            desc.localAnchor[1] = ToNx(anchor);
        if (which & kAxes)
        {
            desc.localAxis[1] = ToNx(axis);
            desc.localNormal[1] = ToNx(normal);
        }
    }
}

bool Joint::FillJointDesc(NxJointDesc& desc, bool exchange, bool* framesComputed)
{
    if (framesComputed != nullptr)
        *framesComputed = false;
    desc.maxForce = KitLimit(m_BreakForce);
    desc.maxTorque = KitLimit(m_BreakTorque);
    desc.userData = this;
    Rigidbody* own = GetGameObject().QueryComponent<Rigidbody>();
    if (own == nullptr)
        return false;
    own->Create(true);
    own->FetchPoseFromTransform();
    NxActor* actors[2] = {own->GetActor(), nullptr};
    Rigidbody* connected = m_ConnectedBody;
    // An inactive connected body leaves the second actor null, the same as no connected body.
    if (connected != nullptr && connected->IsActive())
    {
        connected->Create(true);
        connected->FetchPoseFromTransform();
        actors[1] = connected->GetActor();
    }
    // Only the actors change places; frames computed below still have the own body at index 0, and
    // framesComputed lets the caller know.
    if (exchange)
        std::swap(actors[0], actors[1]);
    // A kit joint cannot move to other bodies: it is made anew.
    if (desc.actor[0] != actors[0] || desc.actor[1] != actors[1])
        ReleaseKitJoint();
    desc.actor[0] = actors[0];
    desc.actor[1] = actors[1];
    // A release for changed actors has just cleared m_KitJoint, so the frames are computed anew;
    // otherwise those read back into desc stay.
    if (!m_FramesSet || m_KitJoint == nullptr)
    {
        SetupLocalFrames(desc, kAxes | kAnchors);
        m_FramesSet = true;
        if (framesComputed != nullptr)
            *framesComputed = true;
    }
    return true;
}

IMPLEMENT_CLASS(Joint)

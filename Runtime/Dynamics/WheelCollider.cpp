/*
 * Turns stored wheel settings into a kit wheel shape on a rigidbody and keeps that shape in step
 * with them. Create builds the shape from the fields, and only when a body is found; each stored
 * setting's setter updates the field and then the live shape, if there is one. Motor torque, brake
 * torque and steering go straight to the shape, and the ground queries read straight from it.
 * Changes to a live shape also wake the actor. Wheel is the common gate: a null result turns kit
 * access into a no-op or a zero answer.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Keeps the inverse mass finite: the largest inverse is 1 / 0.00001 = 100000.
const float kMinimumMass = 0.00001f;
// 0.4 seconds, that is 20 steps of 0.02.
const float kWakeCounter = 20 * 0.02f;
// The physics manager's frictionless material: the tire functions give all the grip.
const NxMaterialIndex kWheelMaterial = 2;
const char* const kNeedsRigidbody = "WheelCollider requires an attached Rigidbody to function.";
const float kFloatPI = 3.14159274f;

// For 90 degrees: 90 / 360 = 0.25, times 2 is 0.5, times pi is about 1.5708.
float DegreesToRadians(float degrees) { return (degrees / 360.0f) * 2.0f * kFloatPI; }
float RadiansToDegrees(float radians) { return ((radians * 0.5f) / kFloatPI) * 360.0f; }

NxTireFunctionDesc ToKit(const WheelFrictionCurve& curve)
{
    NxTireFunctionDesc desc;
    desc.extremumSlip = curve.extremumSlip;
    desc.extremumValue = curve.extremumValue;
    desc.asymptoteSlip = curve.asymptoteSlip;
    desc.asymptoteValue = curve.asymptoteValue;
    desc.stiffnessFactor = curve.stiffnessFactor;
    return desc;
}

NxSpringDesc ToKit(const JointSpring& spring)
{
    NxSpringDesc desc;
    desc.spring = spring.spring;
    desc.damper = spring.damper;
    desc.targetValue = spring.targetPosition;
    return desc;
}

WheelFrictionCurve KitDefaultCurve()
{
    // A default-constructed descriptor carries the kit's own defaults, so they aren't repeated
    // here.
    const NxTireFunctionDesc kit;
    return WheelFrictionCurve{kit.extremumSlip, kit.extremumValue, kit.asymptoteSlip, kit.asymptoteValue,
                              kit.stiffnessFactor};
}

bool SameCurve(const WheelFrictionCurve& a, const WheelFrictionCurve& b)
{
    // Exact comparison, with no tolerance: the smallest change counts as a new curve.
    return a.extremumSlip == b.extremumSlip && a.extremumValue == b.extremumValue && a.asymptoteSlip == b.asymptoteSlip &&
           a.asymptoteValue == b.asymptoteValue && a.stiffnessFactor == b.stiffnessFactor;
}

float ScaledSize(float size, float scale)
{
    // The absolute value keeps mirrored transforms positive: size 0.5 at scale -2 gives 1. A zero
    // scale gives the minimum size instead of 0.
    const float scaled = std::fabs(size * scale);
    return scaled < ColliderSizes::kMinimumSize ? ColliderSizes::kMinimumSize : scaled;
}
}

// The fields other than the friction curves come from Reset or the stored form.
WheelCollider::WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Center(0, 0, 0), m_ForwardFriction(KitDefaultCurve()),
      m_SidewaysFriction(KitDefaultCurve()), m_Radius(1), m_SuspensionDistance(0.1f), m_Mass(1)
{
}

WheelCollider::~WheelCollider() = default;

void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0, 0, 0);
    m_SuspensionSpring = JointSpring{1, 0, 0};
    // Takes the struct's own defaults, not the kit's defaults that the constructor copies.
    m_ForwardFriction = m_SidewaysFriction = WheelFrictionCurve();
    m_Radius = 1;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1;
}

void WheelCollider::ResetFromGameObject()
{
    Super::ResetFromGameObject();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetGameObjectLocalAABB(GetGameObject(), bounds))
    {
        SetCenter(bounds.m_Center);
        // Half the height becomes the radius: a y extent of 0.4 gives radius 0.4 and a suspension
        // distance of 0.04.
        SetRadius(bounds.m_Extent.y);
        SetSuspensionDistance(0.1f * bounds.m_Extent.y);
    }
    else
    {
        SetCenter(Vector3f(0, 0, 0));
        SetRadius(1);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(WheelFrictionCurve());
    SetSidewaysFriction(WheelFrictionCurve());
}

void WheelCollider::Awake(int awakeMode)
{
    // Loading writes the fields without their setters, so an existing shape is brought up to date
    // here.
    if (m_Shape != nullptr)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionDistance(m_SuspensionDistance);
        SetSuspensionSpring(m_SuspensionSpring);
        SetForwardFriction(m_ForwardFriction);
        SetSidewaysFriction(m_SidewaysFriction);
        SetMass(m_Mass);
    }
    Super::Awake(awakeMode);
    // The collider's awake hands an existing shape the stored material, which a wheel does
    // not have: keep the frictionless one, so other colliders' materials stay untouched.
    if (m_Shape != nullptr)
        m_Shape->setMaterial(kWheelMaterial);
}

float WheelCollider::GetKitRadius() const { return ScaledSize(m_Radius, GetComponentTransform().GetLossyScale().y); }

float WheelCollider::GetKitSuspensionTravel() const
{
    return ScaledSize(m_SuspensionDistance, GetComponentTransform().GetLossyScale().y);
}

NxWheelShape* WheelCollider::Wheel() const { return m_Shape != nullptr ? m_Shape->isWheel() : nullptr; }

void WheelCollider::WakeBody() const
{
    // A sleeping actor would not react to the changed wheel until something else woke it.
    if (m_Shape != nullptr)
        m_Shape->getActor().wakeUp(kWakeCounter);
}

void WheelCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxWheelShapeDesc desc;
    desc.radius = GetKitRadius();
    desc.suspensionTravel = GetKitSuspensionTravel();
    desc.suspension = ToKit(m_SuspensionSpring);
    desc.longitudalTireForceFunction = ToKit(m_ForwardFriction);
    desc.lateralTireForceFunction = ToKit(m_SidewaysFriction);
    // A mass of 0 is raised to the minimum, which gives an inverse of 100000.
    desc.inverseWheelMass = 1.0f / std::max(m_Mass, kMinimumMass);
    // With these flags the kit feeds slip velocities to the tire functions, so the curves' slip
    // values are speeds.
    desc.wheelFlags = NX_WF_INPUT_LAT_SLIPVELOCITY | NX_WF_INPUT_LNG_SLIPVELOCITY;
    desc.materialIndex = kWheelMaterial;
    m_IsTrigger = false;
    // The old shape is already gone at this point, so without a body the collider ends up with no
    // shape and its setters only store.
    if (FindNewAttachedRigidbody(ignore) == nullptr)
    {
        TOLVU_LOG(kNeedsRigidbody, kError, GetInstanceID());
        return;
    }
    FinalizeCreate(desc, false, ignore);
}

void WheelCollider::ScaleChanged()
{
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setRadius(GetKitRadius());
        wheel->setSuspensionTravel(GetKitSuspensionTravel());
        WakeBody();
    }
}

bool WheelCollider::GetRelativeToParentPositionAndRotation(Transform& transform, Transform& parent, Matrix4x4f& matrix)
{
    return Collider::GetRelativeToParentPositionAndRotation(transform, parent, m_Center, matrix);
}

void WheelCollider::FetchPoseFromTransform() { FetchPoseFromTransformAndCenter(m_Center); }

// Not the collider's own handling: a new parent keeps the shape and the body's mass
// distribution stays as it is.
void WheelCollider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    NxActor& actor = m_Shape->getActor();
    Rigidbody* body = static_cast<Rigidbody*>(actor.userData);
    // No body behind the actor: the pose comes from the transform alone. Otherwise it must be
    // relative to the body's transform, because the shape's local pose is.
    if (body == nullptr)
    {
        FetchPoseFromTransform();
    }
    else
    {
        Matrix4x4f matrix;
        if (GetRelativeToParentPositionAndRotation(GetComponentTransform(), body->GetComponentTransform(), matrix))
            m_Shape->setLocalPose(ToNxPose(matrix));
    }
    if (mask & kScaleChanged)
        ScaleChanged();
    WakeBody();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kPositionChanged | kRotationChanged);
}

void WheelCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setRadius(GetKitRadius());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSuspensionTravel(GetKitSuspensionTravel());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setSuspension(ToKit(spring));
        WakeBody();
    }
}

void WheelCollider::SetMass(float mass)
{
    // The clamp runs only for a new value: SetMass(0) on a mass of 1 stores 0.00001 and sends an
    // inverse of 100000.
    if (mass != m_Mass)
        m_Mass = std::max(mass, kMinimumMass);
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setInverseWheelMass(1.0f / m_Mass);
        WakeBody();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    // The comparison guards only the store. The kit gets the curve even when it is equal, which
    // Awake relies on when it passes the field itself.
    if (!SameCurve(curve, m_ForwardFriction))
        m_ForwardFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLongitudalTireForceFunction(ToKit(curve));
        WakeBody();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!SameCurve(curve, m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setLateralTireForceFunction(ToKit(curve));
        WakeBody();
    }
}

void WheelCollider::SetMotorTorque(float torque)
{
    // Without a shape the torque is dropped, not kept for a later one.
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setMotorTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetMotorTorque() const { return Wheel() != nullptr ? Wheel()->getMotorTorque() : 0.0f; }

void WheelCollider::SetBrakeTorque(float torque)
{
    if (NxWheelShape* wheel = Wheel())
    {
        wheel->setBrakeTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetBrakeTorque() const { return Wheel() != nullptr ? Wheel()->getBrakeTorque() : 0.0f; }

void WheelCollider::SetSteerAngle(float angle)
{
    if (NxWheelShape* wheel = Wheel())
    {
        // The kit works in radians; GetSteerAngle converts back to degrees.
        wheel->setSteerAngle(DegreesToRadians(angle));
        WakeBody();
    }
}

float WheelCollider::GetSteerAngle() const
{
    return Wheel() != nullptr ? RadiansToDegrees(Wheel()->getSteerAngle()) : 0.0f;
}

float WheelCollider::GetRpm() const
{
    if (Wheel() == nullptr)
        return 0;
    // Radians per second to turns per minute: 10 / 6.2832 * 60 is about 95.5. The arithmetic runs
    // in double and is narrowed at the end.
    return float(double(Wheel()->getAxleSpeed()) / 6.2831854820251465 * 60.0);
}

bool WheelCollider::IsGrounded() const
{
    NxWheelContactData contact;
    // Only the returned shape matters here, null meaning no contact; the contact data is thrown
    // away.
    return Wheel() != nullptr && Wheel()->getContact(contact) != nullptr;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    NxWheelShape* wheel = Wheel();
    if (wheel == nullptr)
        return false;
    NxWheelContactData contact;
    NxShape* ground = wheel->getContact(contact);
    // Both failing paths leave the caller's hit untouched.
    if (ground == nullptr)
        return false;
    hit.point = ToVector3(contact.contactPoint);
    hit.normal = ToVector3(contact.contactNormal);
    hit.forwardDir = ToVector3(contact.longitudalDirection);
    hit.sidewaysDir = ToVector3(contact.lateralDirection);
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // The kit shape's user data holds the Collider it was made for.
    hit.collider = static_cast<Collider*>(ground->userData);
    return true;
}

IMPLEMENT_CLASS(WheelCollider)
IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

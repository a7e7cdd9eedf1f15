/*
 * Runs one physics actor for a game object and keeps it in step with the stored settings and the
 * Transform. Create puts the actor in the main or the holding scene, carrying its body state
 * across, and ReleaseActor undoes it in an order that lets the colliders drop their shapes first.
 * Setters for the stored settings write the field and then the actor; their getters prefer the
 * actor's value and fall back to the field. Pose travels in from the Transform through
 * FetchPoseFromTransform and TransformChanged, or from callers through the Set and Move methods,
 * and m_KinematicPoseFromTransform remembers which side gave a kinematic body its latest target.
 * Awake has to create the actor before it pushes settings, fetches the pose or files the body by
 * depth.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// One step below the float nearest to 0.4: the kit's default sleep interval.
const float kWakeCounter = 0.39999998f;
// Capacity of the stack array in SweepTestAll and the limit handed to the kit with it, so the two
// must stay equal.
const int kMaxSweepHits = 128;

// Supported-message values of the collision handlers, as script behaviours give them.
const int kSupportsCollisionStay = 1;
const int kSupportsCollisionEnterExit = 2;

// Stay outranks enter and exit: a mask of 3 has both bits and gives group 2, a mask of 2 gives
// group 1, and a mask with neither gives 0.
NxActorGroup ActorGroupFor(int supportedMessages)
{
    if (supportedMessages & kSupportsCollisionStay)
        return 2;
    if (supportedMessages & kSupportsCollisionEnterExit)
        return 1;
    return 0;
}

// The distance argument must be the one the sweep was made with, because the kit reports a
// fraction of the motion rather than a length.
void ToRaycastHit(const NxSweepQueryHit& kit, float distance, RaycastHit& hit)
{
    hit.point = ToVector3(kit.point);
    hit.normal = ToVector3(kit.normal);
    hit.faceID = kit.faceID;
    // A hit at t = 0.25 of a sweep of 8 lies at distance 2. This is a true length only if the
    // sweep direction was a unit vector.
    hit.distance = kit.t * distance;
    // A sweep hit gets no barycentric weights here, so they are cleared rather than left over from
    // an earlier use of the struct.
    hit.barycentricU = hit.barycentricV = 0;
    // The userData of a shape holds its Collider; a hit without a shape yields a null collider.
    hit.collider = kit.hitShape != nullptr ? static_cast<Collider*>(kit.hitShape->userData) : nullptr;
}

// One list shared by all rigidbodies, so a sweep on one body overwrites the results handed out by
// another. Its storage is kept between calls, which spares an allocation per sweep.
std::vector<RaycastHit>& SweepHitList()
{
    static std::vector<RaycastHit> hits;
    return hits;
}
}

// No actor exists until Create runs. The setting defaults match those in Reset, so a change to one
// belongs in the other too.
Rigidbody::Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_DepthNode(this),
      m_Actor(nullptr),
      m_Mass(1),
      m_Drag(0),
      m_AngularDrag(0.05f),
      m_InMainScene(false),
      m_MassFromShapes(true),
      m_UseGravity(true),
      m_IsKinematic(false),
      m_Constraints(0),
      m_CollisionDetection(0),
      m_AppliedCollisionDetection(0),
      m_Interpolate(0),
      m_KinematicPoseFromTransform(0),
      m_InterpolationRecord(nullptr)
{
}

// The colliders are cleaned up but not created again, as there is no body left for them to attach
// to.
Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    m_DepthNode.RemoveFromList();
}

void Rigidbody::InitializeClass() { REGISTER_MESSAGE(Rigidbody, kTransformChanged, TransformChanged, int); }

// Requires a Transform, since the result is dereferenced unchecked. Code that may run on a game
// object without one queries the component itself, as FetchPoseFromTransform does.
Transform& Rigidbody::GetComponentTransform() const { return *QueryComponent<Transform>(); }

// Guard for the operations that need the actor. The getters that use it return their fallback
// value after the message is logged.
bool Rigidbody::HasActor(const char* operation) const
{
    if (m_Actor != nullptr)
        return true;
    TOLVU_LOG(Format("%s: the rigidbody has no physics actor (the physics kit refused it)", operation), kError, GetInstanceID());
    return false;
}

// --- Actor ------------------------------------------------------------------------------

void Rigidbody::CollectColliders(std::vector<Collider*>& colliders) const
{
    // The colliders are copied out so that callers can clean up or recreate them without walking
    // the actor's own shape array meanwhile. Shapes without a collider are skipped, and a collider
    // with several shapes would be listed once for each.
    if (m_Actor == nullptr)
        return;
    const NxU32 count = m_Actor->getNbShapes();
    NxShape* const* shapes = m_Actor->getShapes();
    colliders.reserve(count);
    for (NxU32 i = 0; i < count; ++i)
        if (Collider* collider = static_cast<Collider*>(shapes[i]->userData))
            colliders.push_back(collider);
}

void Rigidbody::Create(bool mainScene)
{
    // Already in the wanted scene: nothing is rebuilt, so repeated calls are cheap and keep the
    // body state.
    if (m_Actor != nullptr && m_InMainScene == mainScene)
        return;
    NxScene* scene = mainScene ? GetPhysicsScene() : GetHoldingScene();
    // Without a scene the present actor, if there is one, stays where it is.
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    NxBodyDesc body;
    body.wakeUpCounter = kWakeCounter;
    body.solverIterationCount = NxU32(manager != nullptr ? manager->GetSolverIterationCount() : 6);
    if (m_Actor != nullptr)
    {
        // Moving between the scenes: the body state goes along.
        m_Actor->saveBodyToDesc(body);
        // Must follow saveBodyToDesc, because the actor and its state are gone after this. It also
        // leaves m_Actor null, ready for the new one.
        ReleaseActor(true);
    }
    else
    {
        // The descriptor below has no shapes from which the kit could derive mass properties, so
        // mass and inertia are given outright. UpdateMassDistribution can replace them once there
        // are shapes.
        body.massSpaceInertia.set(1, 1, 1);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        if (!m_UseGravity)
            body.flags |= NX_BF_DISABLE_GRAVITY;
        if (m_IsKinematic)
            body.flags |= NX_BF_KINEMATIC;
        // The constraint values are the kit's own body flags, so they are merged without
        // translation.
        body.flags |= NxU32(m_Constraints);
    }
    NxActorDesc desc;
    desc.body = &body;
    desc.userData = this;
    // A refused descriptor leaves m_Actor null. The stored settings survive, and HasActor reports
    // the refusal at later operations.
    m_Actor = scene->createActor(desc);
    if (m_Actor != nullptr)
    {
        m_InMainScene = mainScene;
        if (mainScene)
        {
            GameObject* gameObject = GetGameObjectPtr();
            int mask = 0;
            if (gameObject != nullptr)
            {
                // A mask of -1 must be recomputed before use: taken as bits it has every one set
                // and would put the body in group 2 whatever its scripts handle.
                mask = gameObject->GetSupportedMessages();
                if (mask == -1)
                    mask = gameObject->UpdateSupportedMessages();
            }
            SupportedMessagesDidChange(mask);
        }
    }
    // ReleaseActor deleted the record on a move between scenes; this makes a new one if the body
    // has just entered the main scene with interpolation on.
    UpdateInterpolationRecord();
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        std::vector<Collider*> colliders;
        CollectColliders(colliders);
        // Colliders let go of their shapes while the actor still exists, since releasing the actor
        // destroys its shapes and would leave the colliders with dangling pointers.
        for (Collider* collider : colliders)
            collider->Cleanup();
        NxScene& scene = m_Actor->getScene();
        scene.releaseActor(*m_Actor);
        // Cleared before the colliders are recreated, so that one asking this body for its actor
        // does not get the released one.
        m_Actor = nullptr;
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->CreateIfActive(this);
    }
    delete m_InterpolationRecord;
    m_InterpolationRecord = nullptr;
    // The shapes built under an earlier mode are gone, so the stored mode counts as applied and
    // setting it again recreates nothing.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_DepthNode.RemoveFromList();
}

void Rigidbody::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // An active game object gets its actor in the main scene, an inactive one in the holding
    // scene.
    Create(IsActive());
    // The actor may have existed before this call, in which case Create did not read the fields;
    // the setters bring it up to date. Testing m_Actor first keeps a refused actor from logging an
    // error for each of them.
    if ((awakeMode & kDidLoadFromDisk) == 0 && m_Actor != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetConstraints(m_Constraints);
    }
    // Create skips its own update when it returns early, so the record is settled here for a
    // changed interpolation setting.
    UpdateInterpolationRecord();
    if (IsActive())
        FetchPoseFromTransform();
    // The marker has meaning only for kinematic bodies and must not linger on a dynamic one.
    if (m_Actor != nullptr && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_KinematicPoseFromTransform = 0;
    // Colliders in the hierarchy are told to rebuild so that their shapes can attach to the actor
    // that now exists.
    if (awakeMode & kActivateAwakeFromLoad)
    {
        MessageData none;
        if (Transform* transform = QueryComponent<Transform>())
            transform->SendMessageToHierarchy(kForceRecreateCollider, none);
    }
    // Comes after Create, because a body without an actor in the main scene is not filed.
    AddToDepthBucket();
}

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the setters change field and actor together; without one they would log
    // errors, so the fields are assigned directly.
    if (m_Actor != nullptr)
    {
        SetMass(1);
        SetAngularDrag(0.05f);
        SetDrag(0);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1;
        m_Drag = 0;
        m_AngularDrag = 0.05f;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_Constraints = 0;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
    }
    m_Interpolate = 0;
}

void Rigidbody::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // The body state is parked in the holding scene for a later activation. When the game object
    // is about to be destroyed that move is pointless, and the destructor releases the actor.
    if (mode != kWillDestroyGameObjectDeactivate)
        Create(false);
    // Needed even after Create(false), which returns early or without a release in some cases and
    // would leave the body in its depth list.
    m_DepthNode.RemoveFromList();
}

// Ignored in the holding scene; Create works out the group again when the body enters the main
// scene.
void Rigidbody::SupportedMessagesDidChange(int supportedMessages)
{
    if (m_Actor != nullptr && m_InMainScene)
        m_Actor->setGroup(ActorGroupFor(supportedMessages));
}

// Keeps one rule: a record exists only while interpolation is on and the actor is in the main
// scene. It can be called after any change to these. Switching between interpolation and
// extrapolation keeps the present record.
void Rigidbody::UpdateInterpolationRecord()
{
    if (m_Interpolate == kNoInterpolation || m_Actor == nullptr || !m_InMainScene)
    {
        delete m_InterpolationRecord;
        m_InterpolationRecord = nullptr;
        return;
    }
    if (m_InterpolationRecord == nullptr)
    {
        m_InterpolationRecord = new InterpolationRecord(this);
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddInterpolation(*m_InterpolationRecord);
    }
}

void Rigidbody::AddToDepthBucket()
{
    // Unlinking first keeps the node in at most one bucket when the depth has changed.
    m_DepthNode.RemoveFromList();
    if (m_Actor == nullptr || !m_InMainScene)
        return;
    // A game object stored without a Transform has no depth and no pose to follow.
    Transform* transform = QueryComponent<Transform>();
    if (PhysicsManager* manager = GetPhysicsManagerPtr(); manager != nullptr && transform != nullptr)
        manager->AddRigidbodyAtDepth(transform->GetParentCount(), m_DepthNode);
}

// Teleports the actor to the Transform. Does nothing when either is missing.
void Rigidbody::FetchPoseFromTransform()
{
    Transform* transform = QueryComponent<Transform>();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    const NxMat34 pose = ToNxPose(position, rotation);
    m_Actor->setGlobalPose(pose);
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        // The kinematic target is set to the same pose, so an older target cannot pull the body
        // away in the next step.
        m_Actor->moveGlobalPose(pose);
        m_KinematicPoseFromTransform = 1;
    }
}

// Carries a Transform change into the actor. Dynamic bodies are teleported and woken; kinematic
// ones get a new target and, unless bit 0x10 is set in the mask, are teleported as well.
void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    const bool kinematic = m_Actor->readBodyFlag(NX_BF_KINEMATIC);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // While these messages are disabled, an awake dynamic body ignores them and stays under the
    // simulation's control. Kinematic and sleeping bodies still follow their Transform.
    if (manager != nullptr && !manager->GetColliderTransformMessagesEnabled() && !kinematic && !m_Actor->isSleeping())
        return;
    Vector3f position;
    Quaternionf rotation;
    GetComponentTransform().GetPositionAndRotation(position, rotation);
    enum { kNone, kPose, kRotation, kPosition } what = kNone;
    // A scale change alone also counts as a full pose. Otherwise only the changed part is written,
    // so a pure rotation leaves the actor's position untouched.
    if (((mask & kPositionChanged) && (mask & kRotationChanged)) || (mask & kScaleChanged))
        what = kPose;
    else if (mask & kRotationChanged)
        what = kRotation;
    else if (mask & kPositionChanged)
        what = kPosition;
    if (what == kNone)
        return;
    const NxMat34 pose = ToNxPose(position, rotation);
    const bool teleport = !kinematic || (mask & 0x10) == 0;
    if (teleport)
    {
        if (what == kPose)
            m_Actor->setGlobalPose(pose);
        else if (what == kRotation)
            m_Actor->setGlobalOrientationQuat(ToNx(rotation));
        else
            m_Actor->setGlobalPosition(ToNx(position));
    }
    if (!kinematic)
    {
        // The body has jumped rather than moved, so the record is told to skip instead of blending
        // across the gap.
        if (m_InterpolationRecord != nullptr)
            m_InterpolationRecord->skip = 1;
        // A sleeping body moved elsewhere must find its new contacts (or none).
        m_Actor->wakeUp(kWakeCounter);
        return;
    }
    if (what == kPose)
        m_Actor->moveGlobalPose(pose);
    else if (what == kRotation)
        m_Actor->moveGlobalOrientationQuat(ToNx(rotation));
    else
        m_Actor->moveGlobalPosition(ToNx(position));
    // The target came from the Transform; SetPosition, MovePosition and their rotation
    // counterparts clear this when they supply one.
    m_KinematicPoseFromTransform = 1;
}

// --- Stored settings ---------------------------------------------------------------------------

void Rigidbody::UpdateMassDistribution()
{
    // Once a centre of mass or inertia has been set by hand, the shapes no longer decide the
    // distribution.
    if (!m_MassFromShapes || m_Actor == nullptr)
        return;
    const NxU32 count = m_Actor->getNbShapes();
    NxShape* const* shapes = m_Actor->getShapes();
    for (NxU32 i = 0; i < count; ++i)
    {
        const Collider* collider = static_cast<const Collider*>(shapes[i]->userData);
        // One shape that is neither a trigger nor a raycast collider is enough to compute from; a
        // shape without a collider counts as well.
        if (shapes[i]->getFlag(NX_TRIGGER_ENABLE) == 0 &&
            (collider == nullptr || collider->GetClassID() != ClassID(RaycastCollider)))
        {
            // Zero density makes the kit scale the result to the total mass given second.
            m_Actor->updateMassFromShapes(0, m_Mass);
            return;
        }
    }
    // With no such shape, for example only triggers, the body gets the stored mass, its centre at
    // the actor's origin and a unit inertia.
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPosition(NxVec3(0, 0, 0));
    m_Actor->setMassSpaceInertiaTensor(NxVec3(1, 1, 1));
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    if (!HasActor("SetMass"))
        return;
    // A new mass changes the inertia too while it comes from the shapes; with values set by hand
    // only the mass itself is replaced.
    if (m_MassFromShapes)
        UpdateMassDistribution();
    else
        m_Actor->setMass(mass);
}

float Rigidbody::GetMass() const { return HasActor("GetMass") ? m_Actor->getMass() : m_Mass; }

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (HasActor("SetDrag"))
        m_Actor->setLinearDamping(drag);
}

float Rigidbody::GetDrag() const { return HasActor("GetDrag") ? m_Actor->getLinearDamping() : m_Drag; }

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (HasActor("SetAngularDrag"))
        m_Actor->setAngularDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return HasActor("GetAngularDrag") ? m_Actor->getAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    m_UseGravity = useGravity;
    if (!HasActor("SetUseGravity"))
        return;
    if (useGravity)
    {
        m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
        // A sleeping body would otherwise hang in place until something else woke it.
        m_Actor->wakeUp(kWakeCounter);
    }
    else
    {
        m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    }
}

bool Rigidbody::GetUseGravity() const
{
    return HasActor("GetUseGravity") ? !m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY) : m_UseGravity;
}

// The pose marker is cleared in both directions, since a target given before the switch no longer
// says anything about the body.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (HasActor("SetIsKinematic"))
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    }
    UpdateInterpolationRecord();
    m_KinematicPoseFromTransform = 0;
}

bool Rigidbody::GetIsKinematic() const
{
    return HasActor("GetIsKinematic") ? m_Actor->readBodyFlag(NX_BF_KINEMATIC) : m_IsKinematic;
}

void Rigidbody::SetConstraints(int constraints)
{
    // Bits outside the six freeze flags are dropped, since raising them would alter unrelated body
    // flags: 0xFF becomes 0x7E.
    m_Constraints = constraints & kFreezeAll;
    if (!HasActor("SetConstraints"))
        return;
    // All six are cleared first, because raising flags alone could never unfreeze an axis.
    m_Actor->clearBodyFlag(kFreezeAll);
    m_Actor->raiseBodyFlag(NxU32(m_Constraints));
}

int Rigidbody::GetConstraints() const
{
    if (!HasActor("GetConstraints"))
        return m_Constraints;
    int constraints = 0;
    // Doubling from 2 to 64 visits the six freeze flags, one bit each.
    for (int flag = kFreezePositionX; flag <= kFreezeRotationZ; flag <<= 1)
        if (m_Actor->readBodyFlag(NxU32(flag)))
            constraints |= flag;
    return constraints;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Frozen position axes are kept either way: with everything frozen, 0x7E & 0x8F leaves 0x0E,
    // the three position flags.
    SetConstraints(freeze ? (GetConstraints() | kFreezeRotation) : (GetConstraints() & 0x8F));
}

// True only if all three rotation axes are frozen.
bool Rigidbody::GetFreezeRotation() const { return (GetConstraints() & kFreezeRotation) == kFreezeRotation; }

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the applied mode, not the stored one: Awake passes m_CollisionDetection
    // itself, which loading may have changed, and a test against that field would never find a
    // difference.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    std::vector<Collider*> colliders;
    CollectColliders(colliders);
    // The colliders rebuild their shapes so that these take up the new mode.
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = UInt8(interpolation);
    UpdateInterpolationRecord();
}

// --- Mass distribution ---------------------------------------------------------------------

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (!HasActor("SetCenterOfMass"))
        return;
    m_Actor->setCMassOffsetLocalPosition(ToNx(center));
    // Keeps a later SetMass or UpdateMassDistribution from replacing this centre with the one
    // computed from the shapes.
    m_MassFromShapes = false;
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return HasActor("GetCenterOfMass") ? ToVector3(m_Actor->getCMassLocalPosition()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (!HasActor("SetInertiaTensor"))
        return;
    m_MassFromShapes = false;
    m_Actor->setMassSpaceInertiaTensor(ToNx(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return HasActor("GetInertiaTensor") ? ToVector3(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (!HasActor("SetInertiaTensorRotation"))
        return;
    m_MassFromShapes = false;
    m_Actor->setCMassOffsetLocalOrientation(ToNxRotation(rotation));
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    if (!HasActor("GetInertiaTensorRotation"))
        return Quaternionf(0, 0, 0, 1);
    NxQuat q;
    m_Actor->getCMassLocalOrientation().toQuat(q);
    return ToQuaternion(q);
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return HasActor("GetWorldCenterOfMass") ? ToVector3(m_Actor->getCMassGlobalPosition()) : Vector3f(0, 0, 0);
}

// The opposite use of the call in UpdateMassDistribution: zero total mass lets the density decide.
// m_Mass is left alone, while GetMass reports the actor's new value.
void Rigidbody::SetDensity(float density)
{
    if (m_Actor != nullptr)
        m_Actor->updateMassFromShapes(density, 0);
}

// --- Motion --------------------------------------------------------------------------------

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // Kinematic bodies do not respond to forces, so the call is skipped for them. The last
    // argument wakes a sleeping body, and the mode is cast directly because ForceMode uses the
    // kit's numbers.
    if (HasActor("AddForce") && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addForce(ToNx(force), NxForceMode(mode), true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (HasActor("AddRelativeForce") && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addLocalForce(ToNx(force), NxForceMode(mode), true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (HasActor("AddTorque") && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addTorque(ToNx(torque), NxForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (HasActor("AddRelativeTorque") && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addLocalTorque(ToNx(torque), NxForceMode(mode), true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (HasActor("AddForceAtPosition") && !m_Actor->readBodyFlag(NX_BF_KINEMATIC))
        m_Actor->addForceAtPos(ToNx(force), ToNx(position), NxForceMode(mode), true);
}

// Pushes the body away from the blast at the nearest point of its bounds. A positive
// upwardsModifier lowers the apparent centre, which tilts the push upwards without changing the
// strength.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (!HasActor("AddExplosionForce"))
        return;
    Vector3f lowered = position;
    lowered.y -= upwardsModifier;
    float squaredDistance = 0;
    Vector3f closest;
    if (upwardsModifier != 0)
    {
        // Strength uses the distance to the real centre, while the point of attack is the one
        // nearest to the lowered centre.
        ClosestPointOnBounds(position, squaredDistance);
        float unused;
        closest = ClosestPointOnBounds(lowered, unused);
    }
    else
    {
        closest = ClosestPointOnBounds(position, squaredDistance);
    }
    // Linear falloff: at distance 5 with radius 10 the factor is 0.5, so a force of 100 becomes
    // 50, and beyond the radius it is 0. A radius near zero would divide badly and means full
    // force at any distance.
    const float falloff = radius > 1e-5f ? 1.0f - std::clamp(std::sqrt(squaredDistance) / radius, 0.0f, 1.0f) : 1.0f;
    Vector3f direction = closest - lowered;
    const float length = Magnitude(direction);
    // If the nearest point coincides with the lowered centre there is no direction to normalise,
    // so the push goes straight up.
    direction = length > 1e-5f ? direction / length : Vector3f(0, 1, 0);
    AddForceAtPosition(direction * (force * falloff), closest, mode);
}

Vector3f Rigidbody::GetVelocity() const
{
    return HasActor("GetVelocity") ? ToVector3(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (HasActor("SetVelocity"))
        m_Actor->setLinearVelocity(ToNx(velocity));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return HasActor("GetAngularVelocity") ? ToVector3(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (HasActor("SetAngularVelocity"))
        m_Actor->setAngularVelocity(ToNx(velocity));
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& point) const
{
    return HasActor("GetPointVelocity") ? ToVector3(m_Actor->getPointVelocity(ToNx(point))) : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& point) const
{
    return HasActor("GetRelativePointVelocity") ? ToVector3(m_Actor->getLocalPointVelocity(ToNx(point)))
                                                 : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetPosition() const
{
    return HasActor("GetPosition") ? ToVector3(m_Actor->getGlobalPosition()) : Vector3f(0, 0, 0);
}

Quaternionf Rigidbody::GetRotation() const
{
    return HasActor("GetRotation") ? ToQuaternion(m_Actor->getGlobalOrientationQuat()) : Quaternionf(0, 0, 0, 1);
}

// Teleports the body. A kinematic one gets the same place as its target, so a pending move cannot
// carry it off again.
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!HasActor("SetPosition"))
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->setGlobalPosition(ToNx(position));
        m_Actor->moveGlobalPosition(ToNx(position));
        m_KinematicPoseFromTransform = 0;
        return;
    }
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->skip = 1;
    m_Actor->setGlobalPosition(ToNx(position));
    m_Actor->wakeUp(kWakeCounter);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!HasActor("SetRotation"))
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->setGlobalOrientationQuat(ToNx(rotation));
        m_Actor->moveGlobalOrientationQuat(ToNx(rotation));
        m_KinematicPoseFromTransform = 0;
        return;
    }
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->skip = 1;
    m_Actor->setGlobalOrientationQuat(ToNx(rotation));
    m_Actor->wakeUp(kWakeCounter);
}

// A kinematic body only gets a target and travels there in the simulation step. A dynamic one is
// placed at once, and unlike in SetPosition its interpolation record is not told to skip.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!HasActor("MovePosition"))
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->moveGlobalPosition(ToNx(position));
        m_KinematicPoseFromTransform = 0;
    }
    else
    {
        m_Actor->setGlobalPosition(ToNx(position));
        m_Actor->wakeUp(kWakeCounter);
    }
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!HasActor("MoveRotation"))
        return;
    if (m_Actor->readBodyFlag(NX_BF_KINEMATIC))
    {
        m_Actor->moveGlobalOrientation(ToNxRotation(rotation));
        m_KinematicPoseFromTransform = 0;
    }
    else
    {
        m_Actor->setGlobalOrientation(ToNxRotation(rotation));
        m_Actor->wakeUp(kWakeCounter);
    }
}

void Rigidbody::Sleep()
{
    if (HasActor("Sleep"))
        m_Actor->putToSleep();
}

void Rigidbody::WakeUp()
{
    if (HasActor("WakeUp"))
        m_Actor->wakeUp(kWakeCounter);
}

// A body without an actor counts as sleeping.
bool Rigidbody::IsSleeping() const { return HasActor("IsSleeping") ? m_Actor->isSleeping() : true; }

void Rigidbody::SetMaxAngularVelocity(float value)
{
    if (HasActor("SetMaxAngularVelocity"))
        m_Actor->setMaxAngularVelocity(value);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return HasActor("GetMaxAngularVelocity") ? m_Actor->getMaxAngularVelocity() : 0.0f;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    if (HasActor("SetSolverIterationCount"))
        m_Actor->setSolverIterationCount(NxU32(count));
}

int Rigidbody::GetSolverIterationCount() const
{
    return HasActor("GetSolverIterationCount") ? int(m_Actor->getSolverIterationCount()) : 0;
}

void Rigidbody::SetSleepVelocity(float value)
{
    if (HasActor("SetSleepVelocity"))
        m_Actor->setSleepLinearVelocity(value);
}

float Rigidbody::GetSleepVelocity() const
{
    return HasActor("GetSleepVelocity") ? m_Actor->getSleepLinearVelocity() : 0.0f;
}

void Rigidbody::SetSleepAngularVelocity(float value)
{
    if (HasActor("SetSleepAngularVelocity"))
        m_Actor->setSleepAngularVelocity(value);
}

float Rigidbody::GetSleepAngularVelocity() const
{
    return HasActor("GetSleepAngularVelocity") ? m_Actor->getSleepAngularVelocity() : 0.0f;
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

// Reads as true without an actor and, like the setter, logs nothing.
bool Rigidbody::GetDetectCollisions() const
{
    return m_Actor == nullptr || !m_Actor->readActorFlag(NX_AF_DISABLE_COLLISION);
}

void Rigidbody::SetUseConeFriction(bool use)
{
    if (m_Actor == nullptr)
        return;
    if (use)
        m_Actor->raiseActorFlag(NX_AF_FORCE_CONE_FRICTION);
    else
        m_Actor->clearActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

bool Rigidbody::GetUseConeFriction() const
{
    return m_Actor != nullptr && m_Actor->readActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

// Measures against world-aligned boxes, not the shapes' surfaces. Without an actor it returns the
// query point itself with an infinite squared distance.
Vector3f Rigidbody::ClosestPointOnBounds(const Vector3f& position, float& squaredDistance) const
{
    squaredDistance = std::numeric_limits<float>::infinity();
    if (!HasActor("ClosestPointOnBounds"))
        return position;
    const NxU32 count = m_Actor->getNbShapes();
    // A body without shapes is treated as a single point at its centre of mass.
    if (count == 0)
    {
        const Vector3f centre = ToVector3(m_Actor->getCMassGlobalPosition());
        squaredDistance = SqrMagnitude(centre - position);
        return centre;
    }
    Vector3f best = position;
    NxShape* const* shapes = m_Actor->getShapes();
    for (NxU32 i = 0; i < count; ++i)
    {
        NxBounds3 bounds;
        bounds.setEmpty();
        shapes[i]->getWorldBounds(bounds);
        NxVec3 centre, extents;
        bounds.getCenter(centre);
        bounds.getExtents(extents);
        Vector3f closest;
        float distance;
        AABB(ToVector3(centre), ToVector3(extents)).ClosestPoint(position, &closest, &distance);
        // Strictly smaller, so the first of several equally near shapes wins.
        if (distance < squaredDistance)
        {
            squaredDistance = distance;
            best = closest;
        }
    }
    return best;
}

// Sweeps the body's shapes along direction * distance against static and dynamic shapes. On a
// miss, or without an actor, hit is left as it was.
bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit)
{
    if (m_Actor == nullptr)
        return false;
    // Infinity times a zero component of the direction would be NaN, as with (0, 0, 1), so a large
    // finite length stands for an unlimited sweep.
    if (distance == std::numeric_limits<float>::infinity())
        distance = 1e6f;
    NxSweepQueryHit result;
    const NxU32 count = m_Actor->linearSweep(ToNx(direction * distance), NX_SF_STATICS | NX_SF_DYNAMICS, nullptr, 1,
                                             &result, nullptr);
    if (count == 0)
        return false;
    ToRaycastHit(result, distance, hit);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    std::vector<RaycastHit>& list = SweepHitList();
    // Cleared before the actor is checked, so a body without one returns an empty list rather than
    // the previous sweep's hits.
    list.clear();
    if (m_Actor == nullptr)
        return list;
    if (distance == std::numeric_limits<float>::infinity())
        distance = 1e6f;
    NxSweepQueryHit results[kMaxSweepHits];
    // NX_SF_ALL_HITS asks for every hit along the way where SweepTest takes a single one, up to
    // the capacity of the array.
    const NxU32 count = m_Actor->linearSweep(ToNx(direction * distance),
                                             NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, kMaxSweepHits,
                                             results, nullptr);
    list.resize(count);
    // The hits keep the order in which the kit wrote them; nothing here sorts them by distance.
    for (NxU32 i = 0; i < count; ++i)
        ToRaycastHit(results[i], distance, list[i]);
    return list;
}

IMPLEMENT_CLASS_HAS_INIT(Rigidbody)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

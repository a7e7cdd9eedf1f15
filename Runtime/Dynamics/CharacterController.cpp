/*
 * Moves a character by a kit capsule controller instead of a simulated body. Create makes the kit
 * controller through one shared manager and links it into gControllers, and Cleanup undoes both,
 * so the list holds components with a live controller. Move sweeps the capsule, sends the
 * collected hits to the game object's handlers and then writes the new position to the transform;
 * SimpleMove adds gravity and calls Move. UpdateControllers later places the transforms at the
 * kit's filtered positions. Changes made to the transform from elsewhere come back through
 * TransformChanged.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>

namespace
{
// Null until CreateControllerManager has run and again after DestroyControllerManager; Create does
// nothing while it is null.
NxControllerManager* gManager = nullptr;
List<CharacterController> gControllers;

// Hits of the move under way, for the game objects that handle them.
class ControllerHitReport : public NxUserControllerHitReport
{
public:
    // Runs inside the kit's move, so the hit is just recorded here and sent by Move once the sweep
    // is over. Objects without a handler for the message cost no record.
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        CharacterController* controller =
            hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->getUserData()) : nullptr;
        GameObject* gameObject = controller != nullptr ? controller->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr || !gameObject->WillHandleMessage(kControllerColliderHit))
            return NX_ACTION_NONE;
        ControllerColliderHit record;
        record.controller = controller;
        record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = ToVector3(hit.worldNormal);
        record.moveDirection = ToVector3(hit.dir);
        record.moveLength = hit.length;
        record.push = false;
        hits.push_back(record);
        return NX_ACTION_NONE;
    }
    NxControllerAction onControllerHit(const NxControllersHit&) override { return NX_ACTION_NONE; }
    std::vector<ControllerColliderHit> hits;
};

// Shared by the controllers as their callback, which is why Move empties the list before it sends
// anything.
ControllerHitReport gHitReport;
// Set while UpdateControllers writes transforms, so that TransformChanged can tell those writes
// from outside ones.
bool gUpdatingControllers = false;

Vector3f ToVector3(const NxExtendedVec3& v) { return Vector3f(float(v.x), float(v.y), float(v.z)); }
NxExtendedVec3 ToExtended(const Vector3f& v) { return NxExtendedVec3(v.x, v.y, v.z); }
}

CharacterController::CharacterController(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_ListNode(this)
{
}

CharacterController::~CharacterController()
{
    // The controller owns the shape: it goes before the collider's own clean-up looks at it.
    Cleanup();
}

void CharacterController::CreateControllerManager()
{
    if (gManager == nullptr)
        gManager = NxCreateControllerManager(nullptr);
}

void CharacterController::DestroyControllerManager()
{
    for (auto it = gControllers.begin(); it != gControllers.end();)
    {
        CharacterController& controller = **it;
        // Cleanup unlinks the controller's node, so the iterator must step past it first. The
        // clean-up also has to come before the manager is released, as it hands each kit
        // controller back to it.
        ++it;
        controller.Cleanup();
    }
    NxReleaseControllerManager(gManager);
    gManager = nullptr;
}

void CharacterController::UpdateControllers()
{
    if (gManager == nullptr)
        return;
    gManager->updateControllers();
    gUpdatingControllers = true;
    for (auto it = gControllers.begin(); it != gControllers.end(); ++it)
    {
        CharacterController& controller = **it;
        Transform& transform = controller.GetComponentTransform();
        // The kit reports the capsule's centre, not the object's origin. With the centre 1 above
        // the origin, a filtered height of 3 puts the transform at 2.
        const Vector3f offset = controller.GetGlobalCenter() - transform.GetPosition();
        transform.SetPosition(ToVector3(controller.m_Controller->getFilteredPosition()) - offset);
    }
    gUpdatingControllers = false;
}

void CharacterController::Awake(int awakeMode)
{
    // Create replaces an existing controller, so waking again rebuilds it from the current fields.
    if (IsActive())
        Create(nullptr);
    Super::Awake(awakeMode);
}

void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45;
    m_StepOffset = 0.3f;
    m_Height = 2;
    m_Radius = 0.3f;
    m_Center = Vector3f(0, 0, 0);
}

void CharacterController::ResetFromGameObject()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetGameObjectLocalAABB(GetGameObject(), bounds))
    {
        const Vector3f top = bounds.GetMax();
        SetRadius(std::max(top.x, top.z));
        SetHeight(2 * top.y);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2);
    }
}

Vector3f CharacterController::GetGlobalCenter() const { return GetComponentTransform().TransformPoint(m_Center); }

namespace
{
// As the capsule collider: the height along y, the radius by the wider of x and z.
void KitSize(const Transform& transform, float height, float radius, float& kitRadius, float& kitHeight)
{
    const Vector3f s = transform.GetLossyScale();
    // The kit height leaves out the two round ends: at scale 1, height 2 and radius 0.5 give 2 - 2
    // x 0.5 = 1. Height 1 with radius 0.5 would give 0, and the lower limit keeps it just above
    // that. The absolute values let mirrored scales through.
    const float h = std::max(std::fabs(height * s.y), 0.00001f);
    const float r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    kitHeight = std::max(h - 2 * r, 0.00001f);
    kitRadius = std::max(r, 0.00001f);
}
}

void CharacterController::Create(const Rigidbody*)
{
    NxScene* scene = GetPhysicsScene();
    if (gManager == nullptr || scene == nullptr)
        return;
    NxCapsuleControllerDesc desc;
    // The kit takes the cosine of the steepest slope: 45 degrees gives about 0.707. Beyond 90
    // degrees the cosine turns negative and is held at 0.
    const float slope = std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.14159274f);
    desc.slopeLimit = slope < 0 ? 0 : slope;
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.userData = this;
    desc.interactionFlag = NXIF_INTERACTION_USE_FILTER;
    KitSize(GetComponentTransform(), m_Height, m_Radius, desc.radius, desc.height);
    desc.callback = &gHitReport;
    desc.position = ToExtended(GetGlobalCenter());
    // The old controller must go before m_Controller is overwritten, and its list node must be
    // unlinked before it is added again below. If creation then fails, the component is left
    // without controller or shape, a state the other methods test for.
    Cleanup();
    m_Controller = gManager->createController(scene, desc);
    if (m_Controller == nullptr)
        return;
    // The shape belongs to the controller's actor and goes away with it. Its user data leads a hit
    // back to this component.
    m_Shape = m_Controller->getActor()->getShapes()[0];
    m_Shape->userData = this;
    m_Shape->setGroup(NxCollisionGroup(GetGameObject().GetLayer()));
    m_Controller->setCollision(m_DetectCollisions);
    // Linked last, once the controller exists, because UpdateControllers uses m_Controller without
    // a check.
    gControllers.push_back(m_ListNode);
}

void CharacterController::Cleanup()
{
    // Makes a second call harmless, such as the destructor's after an earlier clean-up.
    if (m_Controller == nullptr)
        return;
    if (gManager != nullptr)
        gManager->releaseController(*m_Controller);
    m_Controller = nullptr;
    m_ListNode.RemoveFromList();
    m_Shape = nullptr;
}

void CharacterController::ApplySize()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    // Both values are set even if one field changed, because the kit height depends on the radius:
    // at height 2, going from radius 0.5 to 0.25 raises it from 1 to 1.5.
    KitSize(GetComponentTransform(), m_Height, m_Radius, radius, height);
    m_Controller->setRadius(radius);
    m_Controller->setHeight(height);
}

void CharacterController::ScaleChanged() { ApplySize(); }

void CharacterController::TransformChanged(int mask)
{
    // The controllers place their own transforms once a frame.
    if (gUpdatingControllers)
        return;
    if (mask & kParentChanged)
        ReCreate();
    // Tested after the re-creation, which may have left no controller.
    if (m_Controller == nullptr)
        return;
    if (mask & kScaleChanged)
        ApplySize();
    if (mask & kPositionChanged)
    {
        // A move from outside is a teleport: the capsule jumps to the new centre without a sweep,
        // and the fall speed built up so far is dropped.
        m_Controller->setPosition(ToExtended(GetGlobalCenter()));
        m_VerticalSpeed = 0;
    }
}

unsigned CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    const Vector3f before = ToVector3(m_Controller->getDebugPosition());
    // The kit caches nearby geometry between moves; this tells it that the scene may have changed
    // since.
    m_Controller->reportSceneChanged();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const int layer = GetGameObject().GetLayer();
    // The layer picks a row of the collision matrix, used as the mask of groups to collide with.
    // Without a manager the mask lets all 32 groups through.
    const NxU32 groups = manager != nullptr ? manager->GetLayerCollisionMatrix()[size_t(layer & 31)] : 0xFFFFFFFFu;
    NxU32 flags = 0;
    m_Controller->move(ToNx(displacement), groups, m_MinMoveDistance, flags, 1.0f);

    // The hits are taken out first: a handler that moves again starts a list of its own.
    std::vector<ControllerColliderHit> hits;
    hits.swap(gHitReport.hits);
    // The former state is kept and restored because handlers can call Move again: the inner call
    // must not lift the ban while the outer one is still sending.
    const bool wasDisallowed = IsImmediateDestructionDisallowed();
    SetDisallowImmediateDestruction(true);
    // Read before the first message, as the object may be gone when the id is looked up later.
    const int instanceID = GetInstanceID();
    for (ControllerColliderHit& hit : hits)
    {
        // A handler may have destroyed the controller's object: the rest is not sent.
        if (Object::IDToPointerUnlocked(instanceID) != this || GetGameObjectPtr() == nullptr)
            break;
        SendMessage(kControllerColliderHit, MessageData::Pointer(&hit, kMessageDataControllerHit));
    }
    SetDisallowImmediateDestruction(wasDisallowed);
    // The id test comes first, so no member is read once the object is gone. A handler may also
    // have released just the controller, and then there is no position to read.
    if (Object::IDToPointerUnlocked(instanceID) != this || m_Controller == nullptr)
        return flags;

    m_CollisionFlags = flags;
    // Landing ends the fall; an upward speed is kept.
    if ((flags & NXCC_COLLISION_DOWN) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    const Vector3f after = ToVector3(m_Controller->getDebugPosition());
    // A frame without time gives no speed rather than an endless one.
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Measured from the real change in position, so a blocked move gives a lower speed than was
    // asked for: 0.1 units in 0.02 seconds is 5 per second.
    m_Velocity = dt > 0 ? (after - before) * (1.0f / dt) : Vector3f(0, 0, 0);
    Transform& transform = GetComponentTransform();
    const Vector3f offset = GetGlobalCenter() - transform.GetPosition();
    // A notifying write would come back through TransformChanged, which would set the controller's
    // position again and clear m_VerticalSpeed.
    transform.SetPositionWithoutNotification(after - offset);
    return flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Gravity builds up from call to call: at -9.81 and a step of 0.02 seconds it adds about
    // -0.196. On the ground this small downward push keeps the capsule in contact, and Move sets
    // the speed back to 0.
    m_VerticalSpeed += (manager != nullptr ? manager->GetGravity().y : -9.81f) * dt;
    Vector3f velocity;
    // These flags come from the previous move. On the ground the caller steers in x and z, and
    // speed.y is ignored; in the air the last grounded x and z carry on, so there is no steering
    // during a jump or fall.
    if (m_CollisionFlags & NXCC_COLLISION_DOWN)
    {
        velocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastGroundedSpeed = velocity;
    }
    else
    {
        velocity = Vector3f(m_LastGroundedSpeed.x, m_VerticalSpeed, m_LastGroundedSpeed.z);
    }
    Move(velocity * dt);
    return (m_CollisionFlags & NXCC_COLLISION_DOWN) != 0;
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplySize();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplySize();
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    // The slope limit is given to the kit in the descriptor, so a live controller is rebuilt to
    // take it.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(offset);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // Rebuilding places the new controller at the changed centre, while the transform stays where
    // it is.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Stored even without a controller, because Create applies it to the next one.
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->setCollision(detect);
}

IMPLEMENT_CLASS(CharacterController)
IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

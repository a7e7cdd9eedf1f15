/*
 * Owns the process-wide kit SDK with its main and holding scenes, and moves poses between the kit
 * and the transforms. InitializeClass builds the SDK, cooking, scenes and controller manager, and
 * CleanupClass takes them down. A manager object keeps gravity, layers and the default material in
 * fields, which Awake pushes into the scene; that is how a scene rebuilt at a level switch gets
 * them back. Simulate records old poses, steps, writes the new poses to the transforms and then
 * dispatches events, and Interpolate later smooths the poses between steps. Without an SDK the
 * settings are still stored.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Kits/Physics/NxPhysics.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/NxConversions.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The kit takes the system heap.
class NovodexAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int) override { return std::malloc(size); }
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
    void check() override {}
};

// The kit's reports become log entries.
class ErrorStream : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char* file, int line) override
    {
        // Debug warnings are dropped; the other codes are logged as errors.
        if (code == NXE_DB_WARNING)
            return;
        LogMessage(message, 0, file, line, kError, 0, 0);
    }
    // The violation is logged and the kit is told to carry on.
    NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) override
    {
        LogMessage(message, 0, file, line, kAssert, 0, 0);
        return NX_AR_CONTINUE;
    }
    void print(const char* message) override
    {
        LogMessage(message, 0, "Runtime/Dynamics/PhysicsManager", 0, kLog, 0, 0);
    }
};

// The SDK receives pointers to these two, so they must outlive it; hence the static lifetime.
NovodexAllocator gAllocator;
ErrorStream gErrorStream;
NxPhysicsSDK* gSDK = nullptr;
// Replaced by PhysicsLevelDestroyed, so a pointer kept across a level switch goes stale. The
// holding scene is made once and lasts until CleanupClass.
NxScene* gScene = nullptr;
NxScene* gHoldingScene = nullptr;

const char kLayerRangeError[] = "layer numbers must be between 0 and %d";

// Guards both the matrix row index and the bit shift, so it must pass before either is used.
bool LayerInRange(int layer) { return layer >= 0 && layer < PhysicsManager::kLayerCount; }

// Every kit material of the PhysicMaterials, saved and released (level switch, shutdown).
struct SavedMaterial
{
    PhysicMaterial* material;
    NxMaterialDesc desc;
};

std::vector<SavedMaterial> ReleaseKitMaterials()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjects(ClassID(PhysicMaterial), &objects);
    std::vector<SavedMaterial> saved;
    for (Object* object : objects)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        NxMaterial* kit = material->GetKitMaterial();
        if (kit == nullptr)
            continue;
        SavedMaterial entry{material, NxMaterialDesc()};
        // The descriptor has to be read before the release. Clearing the material's pointer
        // afterwards keeps its destructor from releasing the kit material a second time.
        kit->saveToDesc(entry.desc);
        kit->getScene().releaseMaterial(*kit);
        material->SetKitMaterial(nullptr);
        saved.push_back(entry);
    }
    return saved;
}
}

NxPhysicsSDK* GetPhysicsSDK() { return gSDK; }
NxScene* GetPhysicsScene() { return gScene; }
NxScene* GetHoldingScene() { return gHoldingScene; }

PhysicsManager& GetPhysicsManager() { return GetManagerFromContext<PhysicsManager>(kPhysicsManagerIndex); }
PhysicsManager* GetPhysicsManagerPtr() { return GetManagerPtrFromContext<PhysicsManager>(kPhysicsManagerIndex); }

// --- Kit start-up and shutdown --------------------------------------------------------------

void PhysicsManager::InitializeClass()
{
    // The class registry is initialised again in one process (tests): the kit stays.
    if (gSDK != nullptr)
        return;
    // On failure the scenes stay null too, and the functions below fall back on their null checks
    // and on m_KitSettingsWithoutSDK.
    gSDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &gAllocator, &gErrorStream, NxPhysicsSDKDesc());
    if (gSDK == nullptr)
    {
        TOLVU_LOG("Couldn't load physics", kFatalError, 0);
        return;
    }
    if (!NxInitCooking(nullptr, &gErrorStream))
        TOLVU_LOG("Couldn't load physics ", kFatalError, 0);
    gSDK->setParameter(NX_BACKGROUND_WORK, 0);
    CreateScene();
    CharacterController::CreateControllerManager();
}

void PhysicsManager::CleanupClass()
{
    if (gSDK == nullptr)
        return;
    // Kit materials are released while their scene still exists, since the release goes through
    // that scene. PhysicMaterials destroyed later find a null pointer and leave the kit alone.
    CharacterController::DestroyControllerManager();
    ReleaseKitMaterials();
    RemoveEventReports();
    if (gScene != nullptr)
        gSDK->releaseScene(*gScene);
    if (gHoldingScene != nullptr)
        gSDK->releaseScene(*gHoldingScene);
    // Cleared so that later calls take their early returns, and so that InitializeClass can start
    // the kit again.
    gScene = gHoldingScene = nullptr;
    NxCloseCooking();
    gSDK->release();
    gSDK = nullptr;
}

// Runs at start-up and again at each level switch that replaces the main scene. The caller must
// have released the old main scene, because gScene is overwritten here.
void PhysicsManager::CreateScene()
{
    NxSceneDesc desc;
    // The scene simulates inside simulate, on the calling thread.
    desc.flags &= ~NxU32(NX_SF_SIMULATE_SEPARATE_THREAD);
    if (gHoldingScene == nullptr)
        gHoldingScene = gSDK->createScene(desc);
    gScene = gSDK->createScene(desc);
    if (gScene == nullptr)
        return;
    gScene->setGravity(NxVec3(0, -9.81f, 0));
    // With the variable method the time passed to simulate is taken as one step rather than cut
    // into sub-steps, so the caller's fixed step is the kit's step.
    gScene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
    // Contacts are reported only for the actor groups whose scripts listen to them.
    const NxU32 groupFlags[3] = {0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH,
                                 NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH};
    // A pair gets the union of both groups' flags, so one listening side is enough: 0 with 0
    // reports nothing, 0 with 1 reports start and end, and 0 with 2 also reports continued
    // touching.
    for (NxActorGroup a = 0; a < 3; ++a)
        for (NxActorGroup b = 0; b < 3; ++b)
            gScene->setActorGroupPairFlags(a, b, groupFlags[a] | groupFlags[b]);
    gScene->setGroupCollisionFlag(3, 3, false);
    // Created straight after the scene, before a PhysicMaterial can have its kit material there.
    // The second differs from the first by having friction disabled.
    NxMaterialDesc material;
    gScene->createMaterial(material);
    material.flags |= NX_MF_DISABLE_FRICTION;
    gScene->createMaterial(material);
}

// --- The manager ------------------------------------------------------------------------------

PhysicsManager::PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_Gravity(0, -9.81f, 0),
      m_RaycastsHitTriggers(true),
      m_ColliderTransformMessagesEnabled(true),
      m_CachedDefaultMaterial(nullptr),
      m_SolverIterationCount(6),
      m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
    Object::FindAllDerivedClasses(ClassID(Collider), m_ColliderClassIDs, true);
    if (gSDK != nullptr)
    {
        gSDK->setParameter(NX_SKIN_WIDTH, 0.01f);
        SetupDefaultMaterial();
        InstallEventReports();
    }
}

PhysicsManager::~PhysicsManager()
{
    // Another manager's reports stay (a manager read for the data builder, say).
    if (OwnsEventReports())
        RemoveEventReports();
    for (RigidbodyList& bucket : m_DepthBuckets)
        bucket.clear();
    m_InterpolationList.clear();
}

void PhysicsManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (gSDK == nullptr || gScene == nullptr)
        return;
    // The fields are authoritative here: they overwrite the scene's gravity and every layer pair.
    gScene->setGravity(ToNx(m_Gravity));
    ApplyLayerCollisionMatrix();
    // Material 0 is shared by the whole scene, so a manager that is not the registered one leaves
    // it alone.
    if (GetGlobalManagerPtr(kPhysicsManagerIndex) == this)
        SetupDefaultMaterial();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (gSDK == nullptr)
        return;
    // Gravity and layers change as fields only and reach the scene with the next Awake. Skin width
    // lives in the SDK, so it is set there directly.
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    gSDK->setParameter(NX_SKIN_WIDTH, 0.01f);
}

void PhysicsManager::SetDefaultMaterialReference(PhysicMaterial* material)
{
    m_DefaultMaterial = material;
    SetupDefaultMaterial();
}

void PhysicsManager::SetupDefaultMaterial()
{
    // Cached even without a scene, because the PhysicMaterial code compares itself with the
    // default material to decide whether to copy its settings.
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (gScene == nullptr)
        return;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyToSceneDefault();
        return;
    }
    // With no default material named, material 0 gets 0.6 for both frictions. It is written
    // explicitly because a former default material may have left its values there.
    NxMaterialDesc desc;
    desc.dynamicFriction = desc.staticFriction = 0.6f;
    if (NxMaterial* material = gScene->getMaterialFromIndex(0))
        material->loadFromDesc(desc);
}

// --- Settings -------------------------------------------------------------------------------

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (gScene != nullptr)
        gScene->setGravity(ToNx(gravity));
}

void PhysicsManager::SetBounceThreshold(float value)
{
    // The kit stores the threshold with the opposite sign: 2 is kept as -2, and the getter negates
    // it back to 2.
    if (gSDK != nullptr)
        gSDK->setParameter(NX_BOUNCE_THRESHOLD, -value);
    else
        m_KitSettingsWithoutSDK.bounceThreshold = value;
}

float PhysicsManager::GetBounceThreshold() const
{
    return gSDK != nullptr ? -gSDK->getParameter(NX_BOUNCE_THRESHOLD) : m_KitSettingsWithoutSDK.bounceThreshold;
}

void PhysicsManager::SetSleepVelocity(float value)
{
    // The kit compares squared speeds, so 0.5 is stored as 0.25 and the getter's square root
    // returns 0.5. The sign is lost with an SDK: -0.5 also reads back as 0.5.
    if (gSDK != nullptr)
        gSDK->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, value * value);
    else
        m_KitSettingsWithoutSDK.sleepVelocity = value;
}

float PhysicsManager::GetSleepVelocity() const
{
    return gSDK != nullptr ? std::sqrt(gSDK->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED))
                           : m_KitSettingsWithoutSDK.sleepVelocity;
}

void PhysicsManager::SetSleepAngularVelocity(float value)
{
    // Squared and rooted like the linear sleep velocity; the setter and getter must change
    // together.
    if (gSDK != nullptr)
        gSDK->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, value * value);
    else
        m_KitSettingsWithoutSDK.sleepAngularVelocity = value;
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return gSDK != nullptr ? std::sqrt(gSDK->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED))
                           : m_KitSettingsWithoutSDK.sleepAngularVelocity;
}

void PhysicsManager::SetMaxAngularVelocity(float value)
{
    if (gSDK != nullptr)
        gSDK->setParameter(NX_MAX_ANGULAR_VELOCITY, value);
    else
        m_KitSettingsWithoutSDK.maxAngularVelocity = value;
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return gSDK != nullptr ? gSDK->getParameter(NX_MAX_ANGULAR_VELOCITY) : m_KitSettingsWithoutSDK.maxAngularVelocity;
}

void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (gSDK != nullptr)
        gSDK->setParameter(NX_SKIN_WIDTH, value);
    else
        m_KitSettingsWithoutSDK.minPenetrationForPenalty = value;
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return gSDK != nullptr ? gSDK->getParameter(NX_SKIN_WIDTH) : m_KitSettingsWithoutSDK.minPenetrationForPenalty;
}

// Limits the count to 1 to 100: 0 becomes 1 and 250 becomes 100.
void PhysicsManager::SetSolverIterationCount(int count)
{
    // Also without an SDK, so that a stored count survives the tools that have none.
    m_SolverIterationCount = count <= 0 ? 1 : count >= 100 ? 100 : count;
}

// --- Layers ---------------------------------------------------------------------------------

bool PhysicsManager::GetIgnoreLayerCollision(int a, int b) const
{
    if (!LayerInRange(a) || !LayerInRange(b))
    {
        // A bad layer logs an error and reads as not ignored.
        ErrorString(Format(kLayerRangeError, int(kLayerCount)));
        return false;
    }
    // A set matrix bit means the layers collide, so the test is inverted. With a scene the kit's
    // flag is the answer and the matrix is not consulted.
    if (gScene == nullptr)
        return (m_LayerCollisionMatrix[a] & (1u << b)) == 0;
    return !gScene->getGroupCollisionFlag(NxCollisionGroup(a), NxCollisionGroup(b));
}

void PhysicsManager::IgnoreLayerCollision(int a, int b, bool ignore)
{
    if (!LayerInRange(a) || !LayerInRange(b))
    {
        ErrorString(Format(kLayerRangeError, int(kLayerCount)));
        return;
    }
    // The scene takes the change at once, while the matrix keeps it for Awake to apply to a later
    // scene.
    if (gScene != nullptr)
        gScene->setGroupCollisionFlag(NxCollisionGroup(a), NxCollisionGroup(b), !ignore);
    if (ignore)
    {
        // Both halves are written to keep the matrix symmetric: ignoring 2 and 5 clears bit 5 in
        // row 2 and bit 2 in row 5.
        m_LayerCollisionMatrix[a] &= ~(1u << b);
        m_LayerCollisionMatrix[b] &= ~(1u << a);
    }
    else
    {
        m_LayerCollisionMatrix[a] |= 1u << b;
        m_LayerCollisionMatrix[b] |= 1u << a;
    }
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    // A collider without a kit shape cannot be paired. The choice is held by the kit for these two
    // shapes; unlike the layers, no field of the manager records it for a later scene.
    NxShape* shapeA = a.GetKitShape();
    NxShape* shapeB = b.GetKitShape();
    if (shapeA == nullptr || shapeB == nullptr || gScene == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    gScene->setShapePairFlags(*shapeA, *shapeB, ignore ? NX_IGNORE_PAIR : 0);
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (gScene == nullptr)
        return;
    // Starting j at i visits each pair once, a layer with itself included. The bit is read from
    // the lower layer's row, which is enough while the matrix is symmetric.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            gScene->setGroupCollisionFlag(NxCollisionGroup(i), NxCollisionGroup(j),
                                          (m_LayerCollisionMatrix[i] & (1u << j)) != 0);
}

// --- Bodies and steps -----------------------------------------------------------------------

void PhysicsManager::AddRigidbodyAtDepth(int depth, RigidbodyList::Node& node)
{
    // Simulate walks the buckets from 0 upwards, so parents get their pose before their children,
    // and moving a parent cannot displace a child already placed. Deeper levels share the last
    // bucket, where that order is no longer assured; negative depths go into bucket 0.
    if (depth >= kDepthBuckets - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthBuckets - 1;
    }
    m_DepthBuckets[std::max(depth, 0)].push_back(node);
}

void PhysicsManager::PhysicsBeforeFirstStep()
{
    // The true physics poses replace last frame's interpolated ones before scripts run.
    for (auto it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        Rigidbody& body = *(*it)->body;
        NxActor* actor = body.GetActor();
        if (actor == nullptr || actor->isSleeping())
            continue;
        body.GetComponentTransform().SetPositionAndRotationWithoutNotification(ToVector3(actor->getGlobalPosition()),
                                                                               ToQuaternion(actor->getGlobalOrientationQuat()));
    }
}

void PhysicsManager::PhysicsAfterUpdate() { CharacterController::UpdateControllers(); }

void PhysicsManager::PhysicsSimulationStep()
{
    TimeManager* time = GetTimeManagerPtr();
    // The fixed step comes from the time manager; without one, 0.02 seconds is used.
    Simulate(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
}

void PhysicsManager::Simulate(float dt)
{
    if (gSDK == nullptr || gScene == nullptr)
        return;
    for (auto it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        InterpolationRecord& record = **it;
        // Interpolate passes over records with a non-zero skip, so clearing it lets the body be
        // smoothed again from this step on.
        record.skip = 0;
        Rigidbody& body = *record.body;
        NxActor* actor = body.GetActor();
        if (actor != nullptr && body.GetInterpolation() == kInterpolate)
        {
            // Must be read before simulate. If several steps run in one frame, each overwrites the
            // record, leaving the pose from just before the last step as the starting point for
            // blending.
            record.previousPosition = ToVector3(actor->getGlobalPosition());
            record.previousRotation = ToQuaternion(actor->getGlobalOrientationQuat());
        }
    }

    if (gHoldingScene != nullptr)
        gHoldingScene->flushCaches();
    // The true argument makes fetchResults wait for the step to finish; the pose reads and event
    // dispatch below depend on its results.
    gScene->simulate(dt);
    gScene->flushStream();
    gScene->fetchResults(NX_RIGID_BODY_FINISHED, true);

    // The poses written below come from the kit, so colliders need not be told of them. Messages
    // must be back on before the handlers run, since those may move objects themselves.
    SetColliderTransformMessagesEnabled(false);
    for (RigidbodyList& bucket : m_DepthBuckets)
        for (auto it = bucket.begin(); it != bucket.end(); ++it)
        {
            Rigidbody& body = **it;
            NxActor* actor = body.GetActor();
            // A body whose kinematic pose comes from its transform is skipped: there the transform
            // leads and the actor follows.
            if (actor == nullptr || actor->isSleeping() || body.GetKinematicPoseFromTransform())
                continue;
            body.GetComponentTransform().SetPositionAndRotation(ToVector3(actor->getGlobalPosition()),
                                                                ToQuaternion(actor->getGlobalOrientationQuat()));
        }
    SetColliderTransformMessagesEnabled(true);

    // Handlers destroy objects later: the records still point at them.
    SetDisallowImmediateDestruction(true);
    // Dispatched after the write-back, so handlers see transforms that match the finished step.
    DispatchEvents();
    SetDisallowImmediateDestruction(false);
}

void PhysicsManager::PhysicsAfterSteps()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    // Passes the current time and the fixed clock's time; their difference is how far the frame
    // lies past the last step.
    Interpolate(float(time->GetCurTimeDouble()), float(time->GetFixedClock().m_CurFrameTime), time->GetFixedDeltaTime());
}

void PhysicsManager::Interpolate(float now, float fixedTime, float step)
{
    SetColliderTransformMessagesEnabled(false);
    const float dt = now - fixedTime;
    // With a step of 0.02, a fixed time of 1.0 and now at 1.005, dt is 0.005 and t is 0.25. The
    // clamp keeps blending between the two recorded poses; extrapolation uses the unclamped dt.
    const float t = std::clamp(dt / step, 0.0f, 1.0f);
    for (auto it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        InterpolationRecord& record = **it;
        Rigidbody& body = *record.body;
        NxActor* actor = body.GetActor();
        if (record.skip != 0 || actor == nullptr || actor->isSleeping())
            continue;
        const Vector3f position = ToVector3(actor->getGlobalPosition());
        const Quaternionf rotation = ToQuaternion(actor->getGlobalOrientationQuat());
        if (body.GetInterpolation() == kInterpolate)
        {
            // Blends from the pose before the last step to the pose after it, so an interpolated
            // body is shown up to one step behind the simulation.
            body.GetComponentTransform().SetPositionAndRotation(
                record.previousPosition + (position - record.previousPosition) * t,
                Slerp(record.previousRotation, rotation, t));
        }
        else if (body.GetInterpolation() == kExtrapolate)
        {
            const Vector3f w = ToVector3(actor->getAngularVelocity());
            const float speed = Magnitude(w);
            Quaternionf turn(0, 0, 0, 1);
            // Below this speed the turn stays the identity, which avoids a division by almost
            // zero.
            if (speed > 1e-5f)
            {
                // A quaternion holds half the turning angle: speed 2 over 0.01 seconds turns by
                // 0.02 radians, so h is 0.01. Dividing by speed makes w a unit axis before the
                // sine scales it.
                const float h = speed * dt * 0.5f;
                const Vector3f axis = w * (std::sin(h) / speed);
                turn = NormalizeSafe(Quaternionf(axis.x, axis.y, axis.z, std::cos(h)));
            }
            body.GetComponentTransform().SetPositionAndRotation(position + ToVector3(actor->getLinearVelocity()) * dt,
                                                                turn * rotation);
        }
    }
    SetColliderTransformMessagesEnabled(true);
}

void PhysicsManager::PhysicsTimeFrozen()
{
    if (gScene == nullptr)
        return;
    // A step of zero length runs the kit without advancing time. No poses are written back and no
    // events are dispatched here.
    gScene->simulate(0);
    gScene->flushStream();
    gScene->fetchResults(NX_RIGID_BODY_FINISHED, true);
}

bool PhysicsManager::PhysicsRaycast(const Ray& ray, float distance, int layerMask)
{
    if (gScene == nullptr)
        return false;
    NxRay kitRay;
    kitRay.orig = ToNx(ray.origin);
    kitRay.dir = ToNx(ray.direction);
    // The kit takes a finite limit, so positive infinity becomes its largest real. The layer mask
    // serves directly as the group mask, because layers are used as collision groups.
    const float maxDistance = std::isinf(distance) && distance > 0 ? NX_MAX_REAL : distance;
    return gScene->raycastAnyShape(kitRay, NX_ALL_SHAPES, NxU32(layerMask), maxDistance);
}

void PhysicsManager::PhysicsLevelDestroyed()
{
    if (gSDK == nullptr || gScene == nullptr)
        return;
    // A scene that still holds anything (objects kept across the load) stays.
    if (gScene->getNbActors() != 0 || gScene->getNbStaticShapes() != 0 || gScene->getNbJoints() != 0)
        return;
    // Kit materials belong to the scene about to go, while their PhysicMaterials may live on, so
    // their state is saved first.
    std::vector<SavedMaterial> saved = ReleaseKitMaterials();
    // Asked before the reports are removed, so that ownership can be restored on the new scene.
    const bool ownedReports = OwnsEventReports();
    RemoveEventReports();
    gSDK->releaseScene(*gScene);
    gScene = nullptr;
    CreateScene();
    if (ownedReports || GetGlobalManagerPtr(kPhysicsManagerIndex) == this)
        InstallEventReports();
    for (SavedMaterial& entry : saved)
    {
        if (gScene == nullptr)
            break;
        // The new kit material may have another index, which SetKitMaterial records. The Awake
        // that follows reloads the settings from the fields and sets the friction direction.
        entry.material->SetKitMaterial(gScene->createMaterial(entry.desc));
        entry.material->Awake(kDefaultAwakeFromLoad);
    }
    // Must follow the loop: copying the default material into material 0 does nothing until that
    // material has its kit material again.
    Awake(kDefaultAwakeFromLoad);
    // Continuous collision detection is switched on just for builds numbered 2.7a1 or later;
    // without build settings the parameters stay as they are.
    if (BuildSettings* settings = GetBuildSettingsPtr())
        if (uint32_t(settings->GetNumericVersion()) >= VersionStringToNumber("2.7a1"))
        {
            gSDK->setParameter(NX_CONTINUOUS_CD, 1.0f);
            gSDK->setParameter(NX_CCD_EPSILON, 0.01f);
        }
}

IMPLEMENT_CLASS_INIT_AND_CLEANUP(PhysicsManager)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class NxPhysicsSDK;
class NxScene;
class PhysicMaterial;
class Rigidbody;
class Collider;

// A body that is interpolated or extrapolated between fixed steps. Made, owned and
// deleted by its Rigidbody; linked into the manager's interpolation list.
struct InterpolationRecord
{
    explicit InterpolationRecord(Rigidbody* owner) : node(this), body(owner) {}
    ListNode<InterpolationRecord> node;
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Quaternionf previousRotation = Quaternionf(0, 0, 0, 0);
    Rigidbody* body;
    // Set when the record is made and when the body is teleported; cleared by the next
    // fixed step. A skipped body is shown at its physics pose.
    int skip = 1;
};

// The physics kit's owner (context index 10): the SDK and its two scenes (the simulated
// main scene and the holding scene, which is never stepped), the global settings stored
// in "mainData", the layer collision matrix, and what the player loop asks of physics:
// stepping in each fixed step, writing the bodies' poses back to their transforms parents
// first, and interpolating between steps. Main thread only.
class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PhysicsManager)
public:
    enum { kDepthBuckets = 64, kLayerCount = 32 };
    typedef List<Rigidbody> RigidbodyList;

    PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Kit start-up and shutdown, with the class registry.
    static void InitializeClass();
    static void CleanupClass();
    // A fresh main scene (the holding scene is made once, with the first).
    static void CreateScene();

    void Awake(int awakeMode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- The player loop's calls ---------------------------------------------------------
    // The character controllers' transforms follow them.
    void PhysicsAfterUpdate() override;
    void PhysicsBeforeFirstStep() override;
    void PhysicsSimulationStep() override;
    void PhysicsAfterSteps() override;
    void PhysicsLevelDestroyed() override;
    void PhysicsTimeFrozen() override;
    // Whether the ray (unit direction) meets any shape of the layers within the distance.
    bool PhysicsRaycast(const Ray& ray, float distance, int layerMask) override;

    // Steps the main scene by dt, writes the poses back and dispatches the events.
    void Simulate(float dt);

    // --- Queries of the main scene (unit directions; the callers refuse short ones) -------
    // An infinite distance reaches the kit as the largest finite float for rays and as
    // kInfiniteCastDistance for capsules. The lists answered stay valid until the next
    // query of the same kind.
    enum { kMaxCapsuleCastHits = 128 };
    static constexpr float kInfiniteCastDistance = 1000000.0f;
    bool RaycastAny(const Ray& ray, float distance, int layerMask);
    // Leaves hit as it was without a hit.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, int layerMask);
    bool CheckSphere(const Vector3f& center, float radius, int layerMask);
    bool CheckCapsule(const Vector3f& start, const Vector3f& end, float radius, int layerMask);
    bool CapsuleCast(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& direction, float distance,
                     RaycastHit& hit, int layerMask);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& p0, const Vector3f& p1, float radius,
                                                  const Vector3f& direction, float distance, int layerMask);


    // --- Events ----------------------------------------------------------------------------
    // The trigger, contact and joint-break reports of the main scene, filling this
    // manager's queues (any installed before are removed first).
    void InstallEventReports();
    // Uninstalls and deletes the main scene's reports.
    static void RemoveEventReports();
    bool OwnsEventReports() const;
    // Sends the queued trigger, collision and joint-break messages, in this order, and
    // empties the queues. Immediate destruction is forbidden meanwhile.
    void DispatchEvents();

    // The queues as the reports fill them (the collision queue reuses its records: only
    // the first count are queued).
    struct CollisionQueue
    {
        std::vector<CollisionRecord> records;
        size_t count = 0;
        CollisionRecord& Append();
    };
    const std::vector<TriggerRecord>& GetTriggerQueue() const { return m_TriggerQueue; }
    const CollisionQueue& GetCollisionQueue() const { return m_CollisionQueue; }
    const std::vector<JointBreakRecord>& GetJointBreakQueue() const { return m_JointBreakQueue; }
    // Places the interpolated and extrapolated bodies for the frame time now, the last
    // fixed step having run at fixedTime with the step length step.
    void Interpolate(float now, float fixedTime, float step);

    // --- Settings ------------------------------------------------------------------------
    void SetGravity(const Vector3f& gravity);
    const Vector3f& GetGravity() const { return m_Gravity; }
    // Settings the kit keeps (nothing stored here).
    void SetBounceThreshold(float value);
    float GetBounceThreshold() const;
    void SetSleepVelocity(float value);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMinPenetrationForPenalty(float value);
    float GetMinPenetrationForPenalty() const;
    // Within 1 .. 100.
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    PhysicMaterial* GetDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void SetDefaultMaterialReference(PhysicMaterial* material);

    // --- Layers --------------------------------------------------------------------------
    bool GetIgnoreLayerCollision(int a, int b) const;
    void IgnoreLayerCollision(int a, int b, bool ignore);
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    void ApplyLayerCollisionMatrix();
    const std::vector<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    void SetupDefaultMaterial();

    // --- Bodies --------------------------------------------------------------------------
    // Appends the body's node to the bucket of its hierarchy depth (deeper ones share the last).
    void AddRigidbodyAtDepth(int depth, RigidbodyList::Node& node);
    void AddInterpolation(InterpolationRecord& record) { m_InterpolationList.push_back(record.node); }
    // While false, colliders ignore transform changes: physics itself writes the poses.
    void SetColliderTransformMessagesEnabled(bool enabled) { m_ColliderTransformMessagesEnabled = enabled; }
    bool GetColliderTransformMessagesEnabled() const { return m_ColliderTransformMessagesEnabled; }
    const std::vector<int>& GetColliderClassIDs() const { return m_ColliderClassIDs; }

protected:
    ~PhysicsManager() override;

private:
    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers;
    bool m_ColliderTransformMessagesEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    int m_SolverIterationCount;
    std::vector<int> m_ColliderClassIDs;
    List<InterpolationRecord> m_InterpolationList;
    RigidbodyList m_DepthBuckets[kDepthBuckets];
    std::vector<UInt32> m_LayerCollisionMatrix;
    std::vector<TriggerRecord> m_TriggerQueue;
    CollisionQueue m_CollisionQueue;
    std::vector<JointBreakRecord> m_JointBreakQueue;
    std::vector<Collider*> m_OverlapResults;
    // The kit's settings while there is no SDK (the data builder, a failed start-up), so
    // that what is read is written again; with an SDK the SDK holds them.
    struct KitSettings
    {
        float bounceThreshold = 2, sleepVelocity = 0.15f, sleepAngularVelocity = 0.14f, maxAngularVelocity = 7,
              minPenetrationForPenalty = 0.01f;
    } m_KitSettingsWithoutSDK;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
NxPhysicsSDK* GetPhysicsSDK();
NxScene* GetPhysicsScene();
NxScene* GetHoldingScene();

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kDebugPropertyMask);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kDebugPropertyMask);
    // The kit keeps these: written from the SDK, applied to it as soon as they are read.
    float value = GetBounceThreshold();
    transfer.Transfer(value, "m_BounceThreshold");
    if constexpr (TransferFunction::IsReading())
        SetBounceThreshold(value);
    value = GetSleepVelocity();
    transfer.Transfer(value, "m_SleepVelocity");
    if constexpr (TransferFunction::IsReading())
        SetSleepVelocity(value);
    value = GetSleepAngularVelocity();
    transfer.Transfer(value, "m_SleepAngularVelocity");
    if constexpr (TransferFunction::IsReading())
        SetSleepAngularVelocity(value);
    value = GetMaxAngularVelocity();
    transfer.Transfer(value, "m_MaxAngularVelocity");
    if constexpr (TransferFunction::IsReading())
        SetMaxAngularVelocity(value);
    value = GetMinPenetrationForPenalty();
    transfer.Transfer(value, "m_MinPenetrationForPenalty");
    if constexpr (TransferFunction::IsReading())
        SetMinPenetrationForPenalty(value);
    int iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount");
    if constexpr (TransferFunction::IsReading())
        SetSolverIterationCount(iterations);
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
    {
        // A stored matrix of another length must not be read past its end.
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    }
}

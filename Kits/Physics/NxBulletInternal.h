#pragma once
// The layer's own classes over Bullet. Only the kit's sources include this.
#include "Kits/Physics/NxPhysics.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nxbullet
{
class SceneImpl;
class ActorImpl;

inline btVector3 ToBt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline NxVec3 ToNx(const btVector3& v) { return NxVec3(v.x(), v.y(), v.z()); }
btTransform ToBt(const NxMat34& pose);
NxMat34 ToNx(const btTransform& transform);
btMatrix3x3 ToBt(const NxMat33& m);
NxMat33 ToNx(const btMatrix3x3& m);

// Reports through the SDK's output stream (nothing when there is none).
void ReportError(NxErrorCode code, const char* message, const char* file, int line);
#define NX_REPORT(code, message) ::nxbullet::ReportError((code), (message), __FILE__, __LINE__)

// Kit meshes from their cooked form (NxBulletMeshes.cpp); null, reported, when the stream
// does not hold one.
NxTriangleMesh* ReadTriangleMesh(NxStream& stream);
NxConvexMesh* ReadConvexMesh(NxStream& stream);

// The Bullet geometry of a kit triangle mesh, made on first use and shared by every shape
// over the mesh; it keeps the mesh's points and triangles alive for as long as a shape holds it.
std::shared_ptr<btBvhTriangleMeshShape> SharedBvh(const NxTriangleMesh& mesh);

// What every kit shape holds, whatever its type; a Bullet shape's user pointer leads here.
struct ShapeData
{
    ActorImpl* actor = nullptr;
    NxShape* self = nullptr;
    std::unique_ptr<btCollisionShape> bt;
    NxMat34 localPose;
    NxU32 flags = NX_SF_DEFAULT;
    NxCollisionGroup group = 0;
    NxMaterialIndex material = 0;
    NxCCDSkeleton* skeleton = nullptr;
    // A wheel is not solid: it touches the world through its own ray only.
    bool solid = true;
    bool IsTrigger() const { return (flags & NX_TRIGGER_ENABLE) != 0; }
    // Before each step of the body (wheels apply their forces here).
    virtual void BeforeStep(NxReal) {}
    // Another shape of the scene goes.
    virtual void Forget(const ShapeData&) {}
    // The shape's volume and its inertia about its own centre, per unit mass, in its own axes.
    virtual NxReal Volume() const = 0;
    virtual NxVec3 UnitInertia() const = 0;
    virtual void RebuildBulletShape() = 0;
    // Where a ray (unit direction, world frame) first meets the surface, worked out exactly
    // for the round shapes, whose hits Bullet only finds to within its convex cast; false
    // when the shape has no exact form or the ray does not meet it from outside.
    virtual bool ExactRayHit(const NxVec3&, const NxVec3&, NxReal&, NxVec3&, NxVec3&) const { return false; }
    // Fills a ray hit's triangle and barycentric coordinates; Bullet names the triangle for
    // concave shapes only (-1 otherwise).
    virtual void CompleteRayHit(int, NxRaycastHit&) const {}
    // The shape as a convex one, for the GJK overlap and sweep tests; null for a concave shape.
    const btConvexShape* Convex() const { return bt && bt->isConvex() ? static_cast<const btConvexShape*>(bt.get()) : nullptr; }
    virtual ~ShapeData() {}
};

// Whether two shapes overlap (GJK; a triangle mesh through its triangles).
bool ShapesOverlap(const ShapeData& a, const ShapeData& b);

inline ShapeData* ShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<ShapeData*>(shape->getUserPointer()) : nullptr;
}

class MaterialImpl : public NxMaterial
{
public:
    MaterialImpl(SceneImpl& scene, NxMaterialIndex index, const NxMaterialDesc& desc)
        : m_Scene(scene), m_Index(index), m_Desc(desc) {}
    NxMaterialIndex getMaterialIndex() const override { return m_Index; }
    void loadFromDesc(const NxMaterialDesc& desc) override;
    void saveToDesc(NxMaterialDesc& desc) const override { desc = m_Desc; }
    NxScene& getScene() const override;
    void setDynamicFriction(NxReal value) override;
    void setStaticFriction(NxReal value) override;
    void setRestitution(NxReal value) override;
    void setDynamicFrictionV(NxReal value) override;
    void setStaticFrictionV(NxReal value) override;
    void setDirOfAnisotropy(const NxVec3& direction) override { m_Desc.dirOfAnisotropy = direction; }
    NxU32 getFlags() const override { return m_Desc.flags; }
    void setFlags(NxU32 flags) override { m_Desc.flags = flags; }
    void setFrictionCombineMode(NxCombineMode mode) override;
    void setRestitutionCombineMode(NxCombineMode mode) override;
    const NxMaterialDesc& Desc() const { return m_Desc; }

private:
    SceneImpl& m_Scene;
    NxMaterialIndex m_Index;
    NxMaterialDesc m_Desc;
};

class ActorImpl : public NxActor
{
public:
    ActorImpl(SceneImpl& scene, const NxActorDesc& desc);
    ~ActorImpl() override;

    NxScene& getScene() const override;
    bool isDynamic() const override { return m_Dynamic; }

    NxShape* createShape(const NxShapeDesc& desc) override;
    void releaseShape(NxShape& shape) override;
    NxU32 getNbShapes() const override { return NxU32(m_ShapeList.size()); }
    NxShape* const* getShapes() const override { return m_ShapeList.data(); }

    void setGroup(NxActorGroup group) override { m_Group = group; }
    NxActorGroup getGroup() const override { return m_Group; }
    void raiseActorFlag(NxU32 flag) override;
    void clearActorFlag(NxU32 flag) override;
    bool readActorFlag(NxU32 flag) const override { return (m_ActorFlags & flag) != 0; }

    void setGlobalPose(const NxMat34& pose) override;
    void setGlobalPosition(const NxVec3& position) override;
    void setGlobalOrientation(const NxMat33& orientation) override;
    void setGlobalOrientationQuat(const NxQuat& orientation) override;
    NxMat34 getGlobalPose() const override;
    NxVec3 getGlobalPosition() const override;
    NxMat33 getGlobalOrientation() const override { return getGlobalPose().M; }
    NxQuat getGlobalOrientationQuat() const override;
    void moveGlobalPose(const NxMat34& pose) override;
    void moveGlobalPosition(const NxVec3& position) override;
    void moveGlobalOrientation(const NxMat33& orientation) override;
    void moveGlobalOrientationQuat(const NxQuat& orientation) override;

    void setCMassOffsetLocalPose(const NxMat34& pose) override;
    void setCMassOffsetLocalPosition(const NxVec3& position) override;
    void setCMassOffsetLocalOrientation(const NxMat33& orientation) override;
    NxVec3 getCMassLocalPosition() const override { return m_MassFrame.t; }
    NxMat33 getCMassLocalOrientation() const override { return m_MassFrame.M; }
    NxVec3 getCMassGlobalPosition() const override;
    void setMass(NxReal mass) override;
    NxReal getMass() const override { return m_Dynamic ? m_Mass : 0.0f; }
    void setMassSpaceInertiaTensor(const NxVec3& inertia) override;
    NxVec3 getMassSpaceInertiaTensor() const override { return m_Inertia; }
    bool updateMassFromShapes(NxReal density, NxReal totalMass) override;

    void setLinearDamping(NxReal damping) override;
    NxReal getLinearDamping() const override { return m_LinearDamping; }
    void setAngularDamping(NxReal damping) override;
    NxReal getAngularDamping() const override { return m_AngularDamping; }
    void setLinearVelocity(const NxVec3& velocity) override;
    NxVec3 getLinearVelocity() const override;
    void setAngularVelocity(const NxVec3& velocity) override;
    NxVec3 getAngularVelocity() const override;
    void setMaxAngularVelocity(NxReal maximum) override;
    NxReal getMaxAngularVelocity() const override { return m_MaxAngularVelocity; }
    void setSolverIterationCount(NxU32 count) override;
    NxU32 getSolverIterationCount() const override { return m_SolverIterations; }
    void setSleepLinearVelocity(NxReal threshold) override;
    NxReal getSleepLinearVelocity() const override { return m_SleepLinear; }
    void setSleepAngularVelocity(NxReal threshold) override;
    NxReal getSleepAngularVelocity() const override { return m_SleepAngular; }
    void addForce(const NxVec3& force, NxForceMode mode, bool wakeup) override;
    void addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeup) override;
    void addTorque(const NxVec3& torque, NxForceMode mode, bool wakeup) override;
    void addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeup) override;
    void addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeup) override;
    NxVec3 getPointVelocity(const NxVec3& point) const override;
    NxVec3 getLocalPointVelocity(const NxVec3& point) const override;

    void raiseBodyFlag(NxU32 flag) override;
    void clearBodyFlag(NxU32 flag) override;
    bool readBodyFlag(NxU32 flag) const override { return m_Dynamic && (m_BodyFlags & flag) != 0; }
    bool isSleeping() const override;
    void wakeUp(NxReal wakeCounterValue) override;
    void putToSleep() override;
    bool saveBodyToDesc(NxBodyDesc& desc) override;

    NxU32 linearSweep(const NxVec3& motion, NxU32 flags, void* userData, NxU32 maxHits, NxSweepQueryHit* hits,
                      NxUserEntityReport<NxSweepQueryHit>* callback) override;

    // --- The layer's own ---------------------------------------------------------------
    SceneImpl& Scene() const { return m_Scene; }
    const NxMat34& MassFrame() const { return m_MassFrame; }
    btRigidBody& Body() const { return *m_Body; }
    bool IsKinematic() const { return m_Dynamic && (m_BodyFlags & NX_BF_KINEMATIC) != 0; }
    const std::vector<ShapeData*>& ShapeDatas() const { return m_Shapes; }
    // The world pose of one of the actor's shapes.
    NxMat34 ShapeGlobalPose(const ShapeData& shape) const { return getGlobalPose() * shape.localPose; }
    // Called when a shape's kind, size or pose in the actor changed.
    void ShapesChanged();
    // The Bullet shape follows the kit shapes (after ShapesChanged).
    void RebuildIfNeeded();
    // Before each step.
    void PreStep(NxReal dt);
    void ApplyDampingAndLimits(NxReal dt);
    // Notes the velocity the solver starts from (after PreStep and the damping).
    void NoteVelocityBeforeContacts(NxReal dt);
    void ForgetVelocityBeforeContacts() { m_HasVelocityBeforeContacts = false; }
    NxVec3 VelocityBeforeContacts() const
    {
        return m_HasVelocityBeforeContacts ? m_VelocityBeforeContacts : getLinearVelocity();
    }
    // The scene's gravity, unless the body is kinematic or has gravity switched off.
    void ApplyGravity();
    size_t m_SceneIndex = 0;

private:
    void ApplyMassToBody();
    void ApplyFactors();
    void SetBodyTransform(const NxMat34& actorPose, bool teleport);
    void AddToWorld();
    void RemoveFromWorld();
    void AddShape(ShapeData* shape);
    NxVec3 VelocityChange(const NxVec3& value, NxForceMode mode, bool linear) const;

    SceneImpl& m_Scene;
    bool m_Dynamic;
    std::unique_ptr<btRigidBody> m_Body;
    std::unique_ptr<btCompoundShape> m_Compound;
    btEmptyShape m_Empty;
    std::vector<ShapeData*> m_Shapes;
    std::vector<NxShape*> m_ShapeList;
    void UpdateMassFrameIsIdentity();
    NxMat34 m_MassFrame;       // the centre-of-mass frame in the actor frame
    bool m_MassFrameIsIdentity = true;
    NxReal m_Mass = 0;
    NxVec3 m_Inertia;
    NxU32 m_BodyFlags = 0;
    NxU32 m_ActorFlags = 0;
    NxActorGroup m_Group = 0;
    NxReal m_LinearDamping = 0, m_AngularDamping = 0.05f;
    NxReal m_MaxAngularVelocity = 7;
    NxReal m_SleepLinear = 0, m_SleepAngular = 0;
    NxU32 m_SolverIterations = 4;
    bool m_InWorld = false;
    bool m_ShapesDirty = true;
    bool m_Constructing = true;
    // Kinematic target of the next step.
    bool m_HasTarget = false;
    NxMat34 m_Target;
    // Smooth impulses and velocity changes: spread over the next step.
    NxVec3 m_SmoothLinear, m_SmoothAngular;
    bool m_HasVelocityBeforeContacts = false;
    NxVec3 m_VelocityBeforeContacts;
};

struct PairHash
{
    size_t operator()(const std::pair<const void*, const void*>& p) const
    {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

// What every kit joint holds whatever its type: its Bullet constraint, made from the
// joint's descriptor, with the layer's own break test (force and torque apart). The
// NxJoint the user sees is the typed joint deriving from this (Self).
class JointImpl
{
public:
    JointImpl(SceneImpl& scene, const NxJointDesc& desc);
    virtual ~JointImpl();
    virtual NxJoint& Self() = 0;

    NxJointState State() const { return m_State; }
    NxActor* Actor(int index) const { return index == 0 || index == 1 ? m_Actors[index] : nullptr; }
    void SetBreakable(NxReal maxForce, NxReal maxTorque);
    void GetBreakable(NxReal& maxForce, NxReal& maxTorque) const;
    SceneImpl& Scene() const { return m_Scene; }

    // Builds the constraint from the descriptor (replacing the one it had); false when
    // Bullet cannot hold this type.
    bool Build(const NxJointDesc& desc);
    virtual void BeforeStep(NxReal dt);
    // After the step has moved the bodies (projection).
    virtual void AfterStep() {}
    // True when the step's force or torque exceeded its limit; the joint then no longer acts.
    bool CheckBreak(NxReal dt, NxReal& impulse);
    bool Joins(const ActorImpl& actor) const { return m_Actors[0] == &actor || m_Actors[1] == &actor; }
    // An actor of the joint goes: the constraint goes with it, the joint stays unbound
    // until the user releases it.
    void Detach();

protected:
    // The typed joint's Bullet constraint between the bodies, frames in their mass frames
    // (x of a frame is the joint axis, y the normal); null for an unsupported type.
    virtual std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                              const btTransform& frameB) = 0;
    // A force the joint applies itself, beside Bullet's rows, for the break test.
    virtual NxReal ForceOutsideSolver() const { return 0; }
    void FillCommonDesc(NxJointDesc& desc) const;
    btTypedConstraint* Constraint() const { return m_Constraint.get(); }
    // The actor whose body is the constraint's first one is actor 0 unless that is null.
    bool Swapped() const { return m_Swapped; }

    SceneImpl& m_Scene;
    NxJointState m_State = NX_JS_SIMULATING;
    NxActor* m_Actors[2];
    NxVec3 m_LocalAnchor[2], m_LocalAxis[2], m_LocalNormal[2];
    NxReal m_MaxForce, m_MaxTorque, m_SolverExtrapolationFactor;
    NxU32 m_UseAccelerationSpring, m_JointFlags;
    const char* m_Name;

private:
    std::unique_ptr<btTypedConstraint> m_Constraint;
    btVector3 m_AnchorInA;
    btJointFeedback m_Feedback;
    bool m_Swapped = false;
};

class SceneImpl : public NxScene
{
public:
    explicit SceneImpl(const NxSceneDesc& desc);
    ~SceneImpl() override;

    void setGravity(const NxVec3& gravity) override;
    void getGravity(NxVec3& gravity) const override { gravity = m_Gravity; }
    void setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod method) override;

    NxActor* createActor(const NxActorDesc& desc) override;
    void releaseActor(NxActor& actor) override;
    NxU32 getNbActors() const override { return NxU32(m_Actors.size()); }
    NxU32 getNbStaticShapes() const override;
    NxU32 getNbDynamicShapes() const override;
    NxU32 getNbJoints() const override { return NxU32(m_Joints.size()); }
    NxJoint* createJoint(const NxJointDesc& desc) override;
    void releaseJoint(NxJoint& joint) override;
    void setUserNotify(NxUserNotify* notify) override { m_Notify = notify; }
    NxUserNotify* getUserNotify() const override { return m_Notify; }

    NxMaterial* createMaterial(const NxMaterialDesc& desc) override;
    void releaseMaterial(NxMaterial& material) override;
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index) override;
    NxU32 getNbMaterials() const override;

    void setGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b, bool enable) override;
    bool getGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b) const override;
    void setActorGroupPairFlags(NxActorGroup a, NxActorGroup b, NxU32 flags) override;
    NxU32 getActorGroupPairFlags(NxActorGroup a, NxActorGroup b) const override;
    void setShapePairFlags(NxShape& a, NxShape& b, NxU32 flags) override;
    NxU32 getShapePairFlags(NxShape& a, NxShape& b) const override;

    void setUserContactReport(NxUserContactReport* report) override { m_ContactReport = report; }
    NxUserContactReport* getUserContactReport() const override { return m_ContactReport; }
    void setUserTriggerReport(NxUserTriggerReport* report) override { m_TriggerReport = report; }
    NxUserTriggerReport* getUserTriggerReport() const override { return m_TriggerReport; }

    bool raycastAnyShape(const NxRay& ray, NxShapesType shapes, NxU32 groups, NxReal maxDist) override;
    NxShape* raycastClosestShape(const NxRay& ray, NxShapesType shapes, NxRaycastHit& hit, NxU32 groups,
                                 NxReal maxDist, NxU32 hintFlags) override;
    NxU32 raycastAllShapes(const NxRay& ray, NxUserRaycastReport& report, NxShapesType shapes, NxU32 groups,
                           NxReal maxDist, NxU32 hintFlags) override;
    NxU32 overlapSphereShapes(const NxSphere& sphere, NxShapesType shapes, NxU32 maxShapes, NxShape** buffer,
                              NxUserEntityReport<NxShape*>* callback, NxU32 activeGroups) override;
    NxU32 linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, NxU32 flags, void* userData,
                             NxU32 maxHits, NxSweepQueryHit* hits, NxUserEntityReport<NxSweepQueryHit>* callback,
                             NxU32 activeGroups) override;

    void simulate(NxReal elapsedTime) override;
    void flushStream() override {}
    bool fetchResults(NxSimulationStatus, bool) override { return true; }
    void flushCaches() override {}

    // --- The layer's own ---------------------------------------------------------------
    btDiscreteDynamicsWorld& World() { return *m_World; }
    const MaterialImpl* Material(NxMaterialIndex index) const;
    // Whether the two shapes may touch; a pair with a trigger is noted for the overlap test
    // and does not touch.
    bool ShapesMayCollide(ShapeData& a, ShapeData& b);
    // Drops the cached contacts of the actor's pairs, so changed filters apply at once.
    void RefilterActor(ActorImpl& actor);
    void RefilterAll();
    void ForgetShape(ShapeData& shape);
    // Wheels hold on to the ground they touch until the shape goes.
    void AddWheel(ShapeData& wheel) { m_Wheels.push_back(&wheel); }
    void ForgetActor(ActorImpl& actor);
    void SetKinematicTargetPending(ActorImpl& actor) { m_KinematicTargets.push_back(&actor); }
    NxReal LastStep() const { return m_LastStep; }
    // The SDK-wide defaults of new bodies.
    NxReal DefaultMaxAngularVelocity() const;
    NxReal DefaultSleepLinearVelocity() const;
    NxReal DefaultSleepAngularVelocity() const;
    // Bullet iterates one count for the whole world: the largest of its bodies'.
    void SolverIterationsChanged() { m_SolverIterationsDirty = true; }

    // Calls visit(shape data, hit) for each shape the ray meets within maxDist, in no order;
    // visit answers false to stop.
    template<class Visit>
    void RayTest(const NxRay& ray, NxShapesType shapes, NxU32 groups, NxReal maxDist, const char* operation,
                 bool closestOnly, Visit visit);

    // The joints of an actor that goes: released with it.
    void ReleaseJointsOf(ActorImpl& actor);

    // Rebuilds the broadphase trees before a query when they have grown by an eighth since
    // their last rebuild: Bullet keeps the order its proxies came in, and shapes added one
    // after another (a level load) leave a tree twice as deep as it need be for every ray.
    void RefreshQueryTrees();

private:
    static void PreTick(btDynamicsWorld* world, btScalar timeStep);
    void RefreshContactMaterials();
    void BreakJoints(NxReal dt);
    void ReportTriggers();
    void ReportContacts();

    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    NxVec3 m_Gravity;
    std::vector<ActorImpl*> m_Actors;
    std::vector<ActorImpl*> m_KinematicTargets;
    std::vector<std::unique_ptr<MaterialImpl>> m_Materials;
    NxU32 m_GroupCollision[32];
    std::unordered_map<NxU32, NxU32> m_ActorGroupPairFlags;
    std::unordered_map<std::pair<const void*, const void*>, NxU32, PairHash> m_ShapePairFlags;
    NxUserContactReport* m_ContactReport = nullptr;
    NxUserTriggerReport* m_TriggerReport = nullptr;
    // Trigger pairs (trigger shape, other shape): the candidates of this step and the
    // pairs found overlapping at the end of the last one.
    std::vector<std::pair<ShapeData*, ShapeData*>> m_TriggerCandidates;
    std::unordered_set<std::pair<const void*, const void*>, PairHash> m_Overlaps;
    std::unordered_set<std::pair<const void*, const void*>, PairHash> m_Touching;
    std::vector<class JointImpl*> m_Joints;
    std::vector<ShapeData*> m_Wheels;
    NxUserNotify* m_Notify = nullptr;
    NxReal m_LastStep = 0.02f;
    bool m_SolverIterationsDirty = true;
    // The broadphase's proxy count (it numbers each new proxy) at the last rebuild.
    int m_ProxiesAtTreeRebuild = 0;
};
}

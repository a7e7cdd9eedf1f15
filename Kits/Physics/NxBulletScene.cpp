/*
 * Runs the physics SDK and its scenes on top of Bullet. One reference-counted SdkImpl owns scenes
 * and meshes, and creating it installs the global callbacks that filter pairs and choose contact
 * materials. Each simulate applies kinematic targets, steps the world once, then reports triggers
 * and contacts by comparing the pairs found now with those remembered from before. Trigger pairs
 * are gathered while ShapesMayCollide filters, so their list is cleared before a step and read
 * after it. The scene remembers actors and shapes by raw pointer, so ForgetActor or ForgetShape
 * must run before one is deleted.
 */
#include "Kits/Physics/NxBulletShapes.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Bullet defines this variable at global scope, so the declaration has to stay outside namespace
// nxbullet. NxCreatePhysicsSDK sets it.
extern btScalar gDeactivationTime;

namespace nxbullet
{
// --- Conversions ------------------------------------------------------------------------

btMatrix3x3 ToBt(const NxMat33& m)
{
    // Both libraries index row first, so the nine values are passed row by row; swapping the
    // indices would turn a rotation into its inverse.
    return btMatrix3x3(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0], m.m[2][1],
                       m.m[2][2]);
}

NxMat33 ToNx(const btMatrix3x3& b)
{
    NxMat33 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = b[r][c];
    return m;
}

btTransform ToBt(const NxMat34& pose) { return btTransform(ToBt(pose.M), ToBt(pose.t)); }

NxMat34 ToNx(const btTransform& transform)
{
    NxMat34 pose;
    pose.M = ToNx(transform.getBasis());
    pose.t = ToNx(transform.getOrigin());
    return pose;
}

// --- The SDK ----------------------------------------------------------------------------

namespace
{
class SdkImpl;
SdkImpl* gSdk = nullptr;
// Set once and never cleared: Bullet may free memory through it after the SDK that brought it is
// gone, so the user's allocator must outlive Bullet's allocations.
NxUserAllocator* gAllocator = nullptr;
NxUserOutputStream* gCookingStream = nullptr;

void* AllocateThroughUser(size_t size) { return gAllocator->malloc(size); }
void FreeThroughUser(void* memory) { gAllocator->free(memory); }

class CCDSkeletonImpl : public NxCCDSkeleton
{
public:
    explicit CCDSkeletonImpl(NxU32 vertices) : m_Vertices(vertices) {}
    NxU32 getNbVertices() const override { return m_Vertices; }

private:
    NxU32 m_Vertices;
};

// Owns the scenes and meshes it creates and deletes those left over when the last reference is
// released. CCD skeletons are not tracked, so the caller has to release them.
class SdkImpl : public NxPhysicsSDK
{
public:
    explicit SdkImpl(NxUserOutputStream* output) : m_Output(output)
    {
        std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0f);
        m_Parameters[NX_SKIN_WIDTH] = 0.025f;
        // The sleep limits are kept squared: 0.15 is stored as 0.0225, and
        // DefaultSleepLinearVelocity takes the root again.
        m_Parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED] = 0.15f * 0.15f;
        m_Parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED] = 0.14f * 0.14f;
        m_Parameters[NX_BOUNCE_THRESHOLD] = -2.0f;
        m_Parameters[NX_DYN_FRICT_SCALING] = 1.0f;
        m_Parameters[NX_STA_FRICT_SCALING] = 1.0f;
        m_Parameters[NX_MAX_ANGULAR_VELOCITY] = 7.0f;
        m_Parameters[NX_CCD_EPSILON] = 0.01f;
    }

    ~SdkImpl() override
    {
        // Scenes go first, since their shapes may still use the meshes deleted after them.
        for (SceneImpl* scene : m_Scenes)
            delete scene;
        for (NxTriangleMesh* mesh : m_TriangleMeshes)
            delete mesh;
        for (NxConvexMesh* mesh : m_ConvexMeshes)
            delete mesh;
    }

    NxScene* createScene(const NxSceneDesc& desc) override
    {
        if (!desc.isValid())
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "createScene: the scene descriptor is invalid");
            return nullptr;
        }
        SceneImpl* scene = new SceneImpl(desc);
        m_Scenes.push_back(scene);
        return scene;
    }

    void releaseScene(NxScene& scene) override
    {
        auto it = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
        if (it == m_Scenes.end())
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "releaseScene: the scene is not this SDK's");
            return;
        }
        m_Scenes.erase(it);
        delete static_cast<SceneImpl*>(&scene);
    }

    NxU32 getNbScenes() const override { return NxU32(m_Scenes.size()); }

    bool setParameter(NxParameter parameter, NxReal value) override
    {
        if (int(parameter) < 0 || parameter >= NX_PARAMS_NUM_VALUES || !std::isfinite(value))
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "setParameter: unknown parameter or value not finite");
            return false;
        }
        const bool mustNotBeNegative = parameter == NX_SKIN_WIDTH || parameter == NX_DEFAULT_SLEEP_LIN_VEL_SQUARED ||
                                       parameter == NX_DEFAULT_SLEEP_ANG_VEL_SQUARED ||
                                       parameter == NX_MAX_ANGULAR_VELOCITY;
        if (mustNotBeNegative && value < 0)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "setParameter: the value must not be negative");
            return false;
        }
        // The threshold is kept as zero or a negative velocity; simulate negates it for Bullet,
        // turning -2 into an approach speed of 2.
        if (parameter == NX_BOUNCE_THRESHOLD && value > 0)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "setParameter: the bounce threshold must not be positive");
            return false;
        }
        m_Parameters[parameter] = value;
        return true;
    }

    NxReal getParameter(NxParameter parameter) const override
    {
        if (int(parameter) < 0 || parameter >= NX_PARAMS_NUM_VALUES)
            return 0;
        return m_Parameters[parameter];
    }

    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) override
    {
        if (mesh.numVertices == 0 || mesh.numTriangles == 0 || mesh.points == nullptr || mesh.triangles == nullptr)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "createCCDSkeleton: the mesh is empty");
            return nullptr;
        }
        return new CCDSkeletonImpl(mesh.numVertices);
    }

    void releaseCCDSkeleton(NxCCDSkeleton& skeleton) override { delete &skeleton; }

    NxTriangleMesh* createTriangleMesh(NxStream& stream) override
    {
        NxTriangleMesh* mesh = ReadTriangleMesh(stream);
        if (mesh != nullptr)
            m_TriangleMeshes.insert(mesh);
        return mesh;
    }

    NxConvexMesh* createConvexMesh(NxStream& stream) override
    {
        NxConvexMesh* mesh = ReadConvexMesh(stream);
        if (mesh != nullptr)
            m_ConvexMeshes.insert(mesh);
        return mesh;
    }

    void releaseTriangleMesh(NxTriangleMesh& mesh) override
    {
        // The erase both checks that the mesh came from this SDK and removes it from the set, so
        // the destructor will not delete it again.
        if (m_TriangleMeshes.erase(&mesh) == 0)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "releaseTriangleMesh: the mesh is not this SDK's");
            return;
        }
        delete &mesh;
    }

    void releaseConvexMesh(NxConvexMesh& mesh) override
    {
        if (m_ConvexMeshes.erase(&mesh) == 0)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "releaseConvexMesh: the mesh is not this SDK's");
            return;
        }
        delete &mesh;
    }

    NxU32 getNbTriangleMeshes() const override { return NxU32(m_TriangleMeshes.size()); }
    NxU32 getNbConvexMeshes() const override { return NxU32(m_ConvexMeshes.size()); }

    void release() override
    {
        // Calls to NxCreatePhysicsSDK and release must balance: two creates need two releases.
        // gSdk is cleared before the delete, so code run by the destructor finds no SDK rather
        // than a half-destroyed one.
        if (--m_References == 0)
        {
            gSdk = nullptr;
            delete this;
        }
    }

    NxUserOutputStream* Output() const { return m_Output; }
    int m_References = 1;

private:
    NxUserOutputStream* m_Output;
    NxReal m_Parameters[NX_PARAMS_NUM_VALUES];
    std::vector<SceneImpl*> m_Scenes;
    std::unordered_set<NxTriangleMesh*> m_TriangleMeshes;
    std::unordered_set<NxConvexMesh*> m_ConvexMeshes;
};

// --- Filters and per-shape materials inside Bullet's collision pipeline --------------------

// Pairs of single-shape actors are filtered here, before Bullet looks at them.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    ActorImpl* actorA = static_cast<ActorImpl*>(a->getUserPointer());
    ActorImpl* actorB = static_cast<ActorImpl*>(b->getUserPointer());
    // Returning without calling Bullet's default callback means that no contacts are computed for
    // the pair.
    if (actorA == nullptr || actorB == nullptr)
        return;
    if (actorA->readActorFlag(NX_AF_DISABLE_COLLISION) || actorB->readActorFlag(NX_AF_DISABLE_COLLISION))
        return;
    ShapeData* shapeA = ShapeOf(a->getCollisionShape());
    ShapeData* shapeB = ShapeOf(b->getCollisionShape());
    // The call also queues trigger pairs, because ShapesMayCollide does both jobs. When ShapeOf
    // finds no data for one side the pair goes on to Bullet, and the children of compounds are
    // judged in ChildPairCallback.
    if (shapeA != nullptr && shapeB != nullptr && !actorA->Scene().ShapesMayCollide(*shapeA, *shapeB))
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Shapes inside compounds are filtered one pair of shapes at a time.
bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b)
{
    ShapeData* shapeA = ShapeOf(a);
    ShapeData* shapeB = ShapeOf(b);
    if (shapeA == nullptr || shapeB == nullptr)
        return true;
    return shapeA->actor->Scene().ShapesMayCollide(*shapeA, *shapeB);
}

// For 0.2 and 0.6 the modes give 0.2 (minimum), 0.12 (multiply), 0.6 (maximum) and 0.4 (average,
// which also serves any other mode).
NxReal Combine(NxReal a, NxReal b, NxCombineMode mode)
{
    switch (mode)
    {
        case NX_CM_MIN: return std::min(a, b);
        case NX_CM_MULTIPLY: return a * b;
        case NX_CM_MAX: return std::max(a, b);
        default: return (a + b) * 0.5f;
    }
}

// Below this tangential speed (m/s) two surfaces count as resting on each other.
const btScalar kSlidingSpeed = 0.02f;

// A point's velocity is the body's linear part plus its spin about the centre of mass, which is
// why the offset from that centre is passed. Objects that are not rigid bodies count as standing
// still.
btVector3 VelocityAt(const btCollisionObject& object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(&object);
    return body != nullptr ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

bool Sliding(const btManifoldPoint& point, const btCollisionObject& a, const btCollisionObject& b)
{
    const btVector3 relative = VelocityAt(a, point.getPositionWorldOnA()) - VelocityAt(b, point.getPositionWorldOnB());
    const btVector3& normal = point.m_normalWorldOnB;
    // Taking away the part along the normal leaves the sliding part: relative (3, -2, 0) with
    // normal (0, 1, 0) leaves (3, 0, 0). Squares are compared to save a root.
    const btVector3 tangential = relative - normal * relative.dot(normal);
    return tangential.length2() > kSlidingSpeed * kSlidingSpeed;
}

// The friction and restitution of a contact from its two shapes' materials: static friction
// holds surfaces at rest against each other, dynamic friction acts once they slide; the higher
// combine mode of the two wins (average < minimum < multiply < maximum).
bool CombineMaterials(btManifoldPoint& point, const ShapeData& shapeA, const ShapeData& shapeB, bool sliding)
{
    const MaterialImpl* ma = shapeA.actor->Scene().Material(shapeA.material);
    const MaterialImpl* mb = shapeB.actor->Scene().Material(shapeB.material);
    if (ma == nullptr || mb == nullptr)
        return false;
    const NxMaterialDesc& da = ma->Desc();
    const NxMaterialDesc& db = mb->Desc();
    // std::max works on the enum values, so they must be declared in the order given above. Static
    // frictions 0.5 (average) and 0.8 (minimum) are combined by minimum, giving 0.5.
    const NxCombineMode frictionMode = std::max(da.frictionCombineMode, db.frictionCombineMode);
    const NxCombineMode restitutionMode = std::max(da.restitutionCombineMode, db.restitutionCombineMode);
    const bool frictionless = ((da.flags | db.flags) & NX_MF_DISABLE_FRICTION) != 0;
    const NxReal friction = sliding ? Combine(da.dynamicFriction, db.dynamicFriction, frictionMode)
                                    : Combine(da.staticFriction, db.staticFriction, frictionMode);
    point.m_combinedFriction = frictionless ? 0 : friction;
    point.m_combinedRestitution = Combine(da.restitution, db.restitution, restitutionMode);
    return true;
}

// Gives a new contact point its materials. Inside a compound the wrapper already holds the child's
// shape, so no index is needed here, unlike in RefreshContactMaterials, which has only the stored
// points to go by.
bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int, const btCollisionObjectWrapper* b,
                  int, int)
{
    ShapeData* shapeA = ShapeOf(a->getCollisionShape());
    ShapeData* shapeB = ShapeOf(b->getCollisionShape());
    if (shapeA == nullptr || shapeB == nullptr)
        return false;
    return CombineMaterials(point, *shapeA, *shapeB, Sliding(point, *a->getCollisionObject(), *b->getCollisionObject()));
}


// The shape data a manifold point lies on: a compound's child by the point's index.
ShapeData* ShapeDataAtPoint(const btCollisionObject& body, int index)
{
    const btCollisionShape* shape = body.getCollisionShape();
    if (shape != nullptr && shape->isCompound())
    {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        if (compound->getNumChildShapes() == 0)
            return nullptr;
        // An index outside the compound falls back to the first child, so the point still leads to
        // one of the compound's shapes.
        shape = compound->getChildShape(index >= 0 && index < compound->getNumChildShapes() ? index : 0);
    }
    return ShapeOf(shape);
}

NxShape* ShapeAtPoint(const btCollisionObject& body, int index)
{
    ShapeData* data = ShapeDataAtPoint(body, index);
    return data != nullptr ? data->self : nullptr;
}

// Bullet's solver with bounces made exact: its own bounces early on a contact that is still
// apart (by the gap over the step) and feeds the penetration it finds into the velocity, so
// the rebound speed of a bounce would depend on where the step caught the impact. Here a
// contact that closes within the step and approaches faster than the bounce threshold leaves
// at the restitution times its approach speed, and its penetration is pushed out through
// the position alone; a contact that stays apart this step does not bounce yet.
class ContactSolver : public btSequentialImpulseConstraintSolver
{
protected:
    void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override
    {
        // Bullet builds the solver rows first; the loop then replaces the target velocities of
        // bouncing contacts only. Run the other way round, the base call would overwrite the
        // changes.
        btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
        const btScalar dt = info.m_timeStep;
        if (!(dt > 0))
            return;
        for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i)
        {
            btSolverConstraint& row = m_tmpSolverContactConstraintPool[i];
            const btManifoldPoint& point = *static_cast<const btManifoldPoint*>(row.m_originalContactPoint);
            if (!(point.m_combinedRestitution > 0))
                continue;
            const btSolverBody& a = m_tmpSolverBodyPool[row.m_solverBodyIdA];
            const btSolverBody& b = m_tmpSolverBodyPool[row.m_solverBodyIdB];
            // Closing speed along the normal, positive when the bodies approach. The external
            // impulse terms add the velocity that gravity and applied forces contribute in this
            // step.
            const btScalar approach =
                -(row.m_contactNormal1.dot(a.m_linearVelocity + a.m_externalForceImpulse) +
                  row.m_relpos1CrossNormal.dot(a.m_angularVelocity + a.m_externalTorqueImpulse) +
                  row.m_contactNormal2.dot(b.m_linearVelocity + b.m_externalForceImpulse) +
                  row.m_relpos2CrossNormal.dot(b.m_angularVelocity + b.m_externalTorqueImpulse));
            // Slow contacts keep the row Bullet built, so bodies settle instead of bouncing in
            // ever smaller hops.
            if (approach < info.m_restitutionVelocityThreshold)
                continue;
            const btScalar gap = point.getDistance() + info.m_linearSlop;
            // At 3 m/s and a step of 0.02 s the contact closes by 0.06. With a gap of 0.1 the
            // target is 3 - 5 = -2, which asks for no push, since a contact impulse cannot go
            // below zero; it acts only if other impulses in the step speed the bodies up.
            if (gap > approach * dt)
            {
                // Still apart at the end of the step: only keep it from closing further.
                row.m_rhs = (approach - gap / dt) * row.m_jacDiagABInv;
                row.m_rhsPenetration = 0;
                continue;
            }
            // Stopping the approach takes its full speed and the rebound adds restitution times
            // it: at 3 m/s and restitution 0.5 the change is 4.5, leaving 1.5 apart.
            row.m_rhs = approach * (1 + point.m_combinedRestitution) * row.m_jacDiagABInv;
            // Only actual overlap is corrected, a share m_erp2 of it per step, and it goes into
            // the separate penetration term so that it adds no rebound speed.
            row.m_rhsPenetration = gap < 0 ? -gap * info.m_erp2 / dt * row.m_jacDiagABInv : 0;
        }
    }
};

// Sorts the two addresses so that (a, b) and (b, a) find the same entry, whichever order Bullet or
// the caller uses.
std::pair<const void*, const void*> OrderedKey(const void* a, const void* b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}
}

void ReportError(NxErrorCode code, const char* message, const char* file, int line)
{
    // An SDK without an output stream drops its messages; the cooking stream is tried only when
    // there is no SDK at all.
    NxUserOutputStream* output = gSdk != nullptr ? gSdk->Output() : gCookingStream;
    if (output != nullptr)
        output->reportError(code, message, file, line);
}

// --- Materials --------------------------------------------------------------------------

void MaterialImpl::loadFromDesc(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxMaterial::loadFromDesc: the material descriptor is invalid");
        return;
    }
    m_Desc = desc;
}

NxScene& MaterialImpl::getScene() const { return m_Scene; }

namespace
{
bool NonNegative(NxReal value, const char* setter)
{
    // NaN fails this comparison too and is refused with the negative values.
    if (value >= 0)
        return true;
    char message[96];
    std::snprintf(message, sizeof(message), "NxMaterial::%s: the value must not be negative", setter);
    NX_REPORT(NXE_INVALID_PARAMETER, message);
    return false;
}

bool KnownCombineMode(NxCombineMode mode, const char* setter)
{
    if (mode >= NX_CM_AVERAGE && mode <= NX_CM_MAX)
        return true;
    char message[96];
    std::snprintf(message, sizeof(message), "NxMaterial::%s: unknown combine mode", setter);
    NX_REPORT(NXE_INVALID_PARAMETER, message);
    return false;
}
}

// A changed value reaches contacts that already exist as well: RefreshContactMaterials combines
// the materials anew in each step.
void MaterialImpl::setDynamicFriction(NxReal value)
{
    if (NonNegative(value, "setDynamicFriction"))
        m_Desc.dynamicFriction = value;
}

void MaterialImpl::setStaticFriction(NxReal value)
{
    if (NonNegative(value, "setStaticFriction"))
        m_Desc.staticFriction = value;
}

void MaterialImpl::setRestitution(NxReal value)
{
    if (NonNegative(value, "setRestitution"))
        m_Desc.restitution = value;
}

void MaterialImpl::setDynamicFrictionV(NxReal value)
{
    if (NonNegative(value, "setDynamicFrictionV"))
        m_Desc.dynamicFrictionV = value;
}

void MaterialImpl::setStaticFrictionV(NxReal value)
{
    if (NonNegative(value, "setStaticFrictionV"))
        m_Desc.staticFrictionV = value;
}

void MaterialImpl::setFrictionCombineMode(NxCombineMode mode)
{
    if (KnownCombineMode(mode, "setFrictionCombineMode"))
        m_Desc.frictionCombineMode = mode;
}

void MaterialImpl::setRestitutionCombineMode(NxCombineMode mode)
{
    if (KnownCombineMode(mode, "setRestitutionCombineMode"))
        m_Desc.restitutionCombineMode = mode;
}

// --- The scene --------------------------------------------------------------------------

SceneImpl::SceneImpl(const NxSceneDesc& desc) : m_Gravity(desc.gravity)
{
    // Dispatcher, solver and world are handed plain pointers to parts made before them, so this
    // order matters, and the world has to be destroyed before the parts it uses.
    m_Configuration = std::make_unique<btDefaultCollisionConfiguration>();
    m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Configuration.get());
    m_Dispatcher->setNearCallback(&NearCallback);
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<ContactSolver>();
    m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                        m_Configuration.get());
    m_World->setGravity(ToBt(m_Gravity));
    // The last argument asks for the call before each step, not after it. The this pointer becomes
    // the world's user info, which PreTick casts back to the scene.
    m_World->setInternalTickCallback(&SceneImpl::PreTick, this, true);
    // Friction along both tangents of every contact point: with Bullet's single direction
    // (along the sliding velocity) a box resting on a slope creeps sideways to it.
    m_World->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    std::fill(std::begin(m_GroupCollision), std::end(m_GroupCollision), 0xFFFFFFFFu);
    m_ContactReport = desc.userContactReport;
    m_TriggerReport = desc.userTriggerReport;
    // Slot 0 is the default material. Material() falls back to it, so it exists from the start and
    // releaseMaterial refuses to remove it.
    NxMaterialDesc defaults;
    defaults.dynamicFriction = defaults.staticFriction = 0.5f;
    m_Materials.push_back(std::make_unique<MaterialImpl>(*this, 0, defaults));
}

SceneImpl::~SceneImpl()
{
    for (JointImpl* joint : m_Joints)
        delete joint;
    for (ActorImpl* actor : m_Actors)
        delete actor;
}

void SceneImpl::setGravity(const NxVec3& gravity)
{
    if (!gravity.isFinite())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setGravity: the gravity is not finite");
        return;
    }
    m_Gravity = gravity;
    m_World->setGravity(ToBt(gravity));
    // Bodies carry their own gravity (theirs may be switched off).
    for (ActorImpl* actor : m_Actors)
        actor->ApplyGravity();
}

void SceneImpl::setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod)
{
    if (!(maxTimestep > 0) || maxIter < 1)
        NX_REPORT(NXE_INVALID_PARAMETER, "setTiming: invalid timing");
    // Each simulate advances by exactly the time it is given: one Bullet step.
}

NxActor* SceneImpl::createActor(const NxActorDesc& desc)
{
    if (!desc.isValid())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createActor: the actor descriptor is invalid");
        return nullptr;
    }
    // A dynamic actor without its own mass needs both a density and shapes to get one from; a
    // static actor has no body descriptor and skips this check.
    if (desc.body != nullptr && desc.body->mass <= 0 && !(desc.density > 0 && !desc.shapes.empty()))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createActor: a dynamic actor needs a mass, or a density and shapes");
        return nullptr;
    }
    ActorImpl* actor = new ActorImpl(*this, desc);
    actor->m_SceneIndex = m_Actors.size();
    m_Actors.push_back(actor);
    if (actor->isDynamic())
        SolverIterationsChanged();
    return actor;
}

void SceneImpl::releaseActor(NxActor& actor)
{
    ActorImpl& impl = static_cast<ActorImpl&>(actor);
    // The stored index finds the actor's slot without a search. The range is tested before the
    // slot is read, and the slot must hold this very actor.
    if (&impl.Scene() != this || impl.m_SceneIndex >= m_Actors.size() || m_Actors[impl.m_SceneIndex] != &impl)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "releaseActor: the actor is not this scene's");
        return;
    }
    // Clears the remembered pairs while the actor and its shapes still exist, as ForgetActor reads
    // them; joints on the actor follow before the delete.
    ForgetActor(impl);
    ReleaseJointsOf(impl);
    // The last actor fills the gap, so release shifts nothing but changes the order. Releasing B
    // from A, B, C, D gives A, D, C, with D's index now 1. If the actor is itself the last, it is
    // just popped.
    ActorImpl* last = m_Actors.back();
    m_Actors[impl.m_SceneIndex] = last;
    last->m_SceneIndex = impl.m_SceneIndex;
    m_Actors.pop_back();
    m_KinematicTargets.erase(std::remove(m_KinematicTargets.begin(), m_KinematicTargets.end(), &impl),
                             m_KinematicTargets.end());
    delete &impl;
    SolverIterationsChanged();
}

NxU32 SceneImpl::getNbStaticShapes() const
{
    NxU32 count = 0;
    for (const ActorImpl* actor : m_Actors)
        if (!actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

NxU32 SceneImpl::getNbDynamicShapes() const
{
    NxU32 count = 0;
    for (const ActorImpl* actor : m_Actors)
        if (actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

NxMaterial* SceneImpl::createMaterial(const NxMaterialDesc& desc)
{
    if (!desc.isValid())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createMaterial: the material descriptor is invalid");
        return nullptr;
    }
    // Takes the lowest free slot after the default: with 0, 1 and 3 in use it is 2. A released
    // index is thus handed out again, and shapes that still carry it take on the new material.
    size_t index = 1;
    while (index < m_Materials.size() && m_Materials[index])
        ++index;
    if (index >= 0xFFFF)
    {
        NX_REPORT(NXE_OUT_OF_MEMORY, "createMaterial: no material index left");
        return nullptr;
    }
    if (index == m_Materials.size())
        m_Materials.emplace_back();
    m_Materials[index] = std::make_unique<MaterialImpl>(*this, NxMaterialIndex(index), desc);
    return m_Materials[index].get();
}

void SceneImpl::releaseMaterial(NxMaterial& material)
{
    const NxMaterialIndex index = material.getMaterialIndex();
    if (index == 0 || index >= m_Materials.size() || m_Materials[index].get() != &material)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "releaseMaterial: not a material this scene may release");
        return;
    }
    // The slot is emptied, not erased, because the other materials are known by their position in
    // the vector.
    m_Materials[index].reset();
}

NxMaterial* SceneImpl::getMaterialFromIndex(NxMaterialIndex index)
{
    return index < m_Materials.size() ? m_Materials[index].get() : nullptr;
}

const MaterialImpl* SceneImpl::Material(NxMaterialIndex index) const
{
    // Shapes whose material is gone use the default.
    if (index < m_Materials.size() && m_Materials[index])
        return m_Materials[index].get();
    return m_Materials[0].get();
}

NxU32 SceneImpl::getNbMaterials() const
{
    NxU32 count = 0;
    for (const auto& material : m_Materials)
        count += material ? 1 : 0;
    return count;
}

void SceneImpl::setGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b, bool enable)
{
    if (a >= 32 || b >= 32)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setGroupCollisionFlag: groups must be below 32");
        return;
    }
    const bool before = getGroupCollisionFlag(a, b);
    if (enable)
    {
        // The relation is stored on both sides: for groups 1 and 3, bit 3 of entry 1 and bit 1 of
        // entry 3. ShapesMayCollide can then look up either shape first.
        m_GroupCollision[a] |= 1u << b;
        m_GroupCollision[b] |= 1u << a;
    }
    else
    {
        m_GroupCollision[a] &= ~(1u << b);
        m_GroupCollision[b] &= ~(1u << a);
    }
    if (before != enable)
        RefilterAll();
}

bool SceneImpl::getGroupCollisionFlag(NxCollisionGroup a, NxCollisionGroup b) const
{
    if (a >= 32 || b >= 32)
        return false;
    return (m_GroupCollision[a] & (1u << b)) != 0;
}

void SceneImpl::setActorGroupPairFlags(NxActorGroup a, NxActorGroup b, NxU32 flags)
{
    // The first group fills the upper 16 bits and the second the lower: groups 2 and 5 give
    // 0x00020005 and 0x00050002. Both orders are stored so that a lookup needs no sorting. Nothing
    // is refiltered, since these flags only choose reports.
    m_ActorGroupPairFlags[(NxU32(a) << 16) | b] = flags;
    m_ActorGroupPairFlags[(NxU32(b) << 16) | a] = flags;
}

NxU32 SceneImpl::getActorGroupPairFlags(NxActorGroup a, NxActorGroup b) const
{
    auto it = m_ActorGroupPairFlags.find((NxU32(a) << 16) | b);
    return it != m_ActorGroupPairFlags.end() ? it->second : 0;
}

void SceneImpl::setShapePairFlags(NxShape& a, NxShape& b, NxU32 flags)
{
    const auto key = OrderedKey(&a, &b);
    // No flags means no entry, which keeps the map empty when the feature is not used and lets
    // ShapesMayCollide skip its lookup.
    if (flags == 0)
        m_ShapePairFlags.erase(key);
    else
        m_ShapePairFlags[key] = flags;
    RefilterActor(static_cast<ActorImpl&>(a.getActor()));
    RefilterActor(static_cast<ActorImpl&>(b.getActor()));
}

NxU32 SceneImpl::getShapePairFlags(NxShape& a, NxShape& b) const
{
    auto it = m_ShapePairFlags.find(OrderedKey(&a, &b));
    return it != m_ShapePairFlags.end() ? it->second : 0;
}

// Decides whether Bullet may make contacts for two shapes, and queues trigger pairs on the way.
// Group and pair filters come first and so apply to triggers too. A trigger pair returns false: it
// is kept for ReportTriggers but gets no contacts that could push anything.
bool SceneImpl::ShapesMayCollide(ShapeData& a, ShapeData& b)
{
    if (!a.solid || !b.solid)
        return false;
    if ((m_GroupCollision[a.group] & (1u << b.group)) == 0)
        return false;
    if (!m_ShapePairFlags.empty())
    {
        auto it = m_ShapePairFlags.find(OrderedKey(a.self, b.self));
        if (it != m_ShapePairFlags.end() && (it->second & NX_IGNORE_PAIR))
            return false;
    }
    const bool triggerA = a.IsTrigger(), triggerB = b.IsTrigger();
    if (triggerA || triggerB)
    {
        // Triggers do not report each other.
        if (!(triggerA && triggerB))
            m_TriggerCandidates.emplace_back(triggerA ? &a : &b, triggerA ? &b : &a);
        return false;
    }
    return true;
}

// Drops the cached collision data of the actor's pairs, so they are judged afresh by NearCallback
// at the next detection. The body is woken because Bullet computes no contacts for pairs in which
// both bodies sleep. A body outside the world has no proxy.
void SceneImpl::RefilterActor(ActorImpl& actor)
{
    btBroadphaseProxy* proxy = actor.Body().getBroadphaseHandle();
    if (proxy != nullptr)
        m_Broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, m_Dispatcher.get());
    actor.Body().activate();
}

void SceneImpl::RefilterAll()
{
    for (ActorImpl* actor : m_Actors)
        if (btBroadphaseProxy* proxy = actor->Body().getBroadphaseHandle())
            m_Broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, m_Dispatcher.get());
}

// Must run while the shape still exists, since it reads shape.self. Pairs are remembered under two
// kinds of address: overlaps and candidates by ShapeData, pair flags by the public shape. Its
// overlaps vanish without a leave event.
void SceneImpl::ForgetShape(ShapeData& shape)
{
    m_Wheels.erase(std::remove(m_Wheels.begin(), m_Wheels.end(), &shape), m_Wheels.end());
    for (ShapeData* wheel : m_Wheels)
        wheel->Forget(shape);
    for (auto it = m_Overlaps.begin(); it != m_Overlaps.end();)
        it = (it->first == &shape || it->second == &shape) ? m_Overlaps.erase(it) : std::next(it);
    for (auto it = m_ShapePairFlags.begin(); it != m_ShapePairFlags.end();)
        it = (it->first.first == shape.self || it->first.second == shape.self) ? m_ShapePairFlags.erase(it)
                                                                               : std::next(it);
    m_TriggerCandidates.erase(std::remove_if(m_TriggerCandidates.begin(), m_TriggerCandidates.end(),
                                             [&](const auto& p) { return p.first == &shape || p.second == &shape; }),
                              m_TriggerCandidates.end());
}

void SceneImpl::ForgetActor(ActorImpl& actor)
{
    for (ShapeData* shape : actor.ShapeDatas())
        ForgetShape(*shape);
    // The pair is dropped without an end-touch event, because ReportContacts would otherwise read
    // an actor that no longer exists.
    for (auto it = m_Touching.begin(); it != m_Touching.end();)
        it = (it->first == &actor || it->second == &actor) ? m_Touching.erase(it) : std::next(it);
}

NxReal SceneImpl::DefaultMaxAngularVelocity() const
{
    return gSdk != nullptr ? gSdk->getParameter(NX_MAX_ANGULAR_VELOCITY) : 7.0f;
}

NxReal SceneImpl::DefaultSleepLinearVelocity() const
{
    return gSdk != nullptr ? std::sqrt(gSdk->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED)) : 0.15f;
}

NxReal SceneImpl::DefaultSleepAngularVelocity() const
{
    return gSdk != nullptr ? std::sqrt(gSdk->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED)) : 0.14f;
}

// Called by Bullet at the start of its step, before it looks for contacts. The velocity is noted
// last, after PreStep and the damping and limits have had their effect.
void SceneImpl::PreTick(btDynamicsWorld* world, btScalar timeStep)
{
    SceneImpl* scene = static_cast<SceneImpl*>(world->getWorldUserInfo());
    for (ActorImpl* actor : scene->m_Actors)
        if (actor->isDynamic())
        {
            actor->PreStep(timeStep);
            actor->ApplyDampingAndLimits(timeStep);
            actor->NoteVelocityBeforeContacts(timeStep);
        }
    scene->RefreshContactMaterials();
}

// Contacts kept from the last step may have started or stopped sliding, and their
// materials may have changed: their friction is chosen again before the solver runs.
void SceneImpl::RefreshContactMaterials()
{
    const int manifolds = m_Dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            btManifoldPoint& point = manifold->getContactPoint(p);
            ShapeData* a = ShapeDataAtPoint(*manifold->getBody0(), point.m_index0);
            ShapeData* b = ShapeDataAtPoint(*manifold->getBody1(), point.m_index1);
            if (a != nullptr && b != nullptr)
                CombineMaterials(point, *a, *b, Sliding(point, *manifold->getBody0(), *manifold->getBody1()));
        }
    }
}

void SceneImpl::simulate(NxReal elapsedTime)
{
    if (!std::isfinite(elapsedTime) || elapsedTime < 0)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "simulate: the elapsed time must be finite and not negative");
        return;
    }
    // Bullet has one iteration count for the whole world, so the largest request among the dynamic
    // actors wins: 4 and 8 give 8. It is worked out again only when the flag marks it as outdated.
    if (m_SolverIterationsDirty)
    {
        NxU32 iterations = 1;
        for (const ActorImpl* actor : m_Actors)
            if (actor->isDynamic())
                iterations = std::max(iterations, actor->getSolverIterationCount());
        m_World->getSolverInfo().m_numIterations = int(iterations);
        m_SolverIterationsDirty = false;
    }
    // Kinematic targets become the bodies' transforms before Bullet saves the kinematic
    // state, which derives their velocities for the contacts.
    for (ActorImpl* actor : m_KinematicTargets)
        actor->PreStep(0);
    m_KinematicTargets.clear();
    // Detection fills this list anew through ShapesMayCollide; entries from the last step would be
    // tested again.
    m_TriggerCandidates.clear();
    if (gSdk != nullptr)
        m_World->getSolverInfo().m_restitutionVelocityThreshold = -gSdk->getParameter(NX_BOUNCE_THRESHOLD);
    if (elapsedTime > 0)
    {
        for (JointImpl* joint : m_Joints)
            joint->BeforeStep(elapsedTime);
        // With zero substeps allowed, Bullet takes a single step of elapsedTime instead of
        // dividing it into fixed ones.
        m_World->stepSimulation(elapsedTime, 0, elapsedTime);
        m_LastStep = elapsedTime;
        for (JointImpl* joint : m_Joints)
            joint->AfterStep();
        BreakJoints(elapsedTime);
    }
    else
    {
        // Contacts and triggers are found and reported; nothing moves.
        for (ActorImpl* actor : m_Actors)
            actor->ForgetVelocityBeforeContacts();
        m_World->performDiscreteCollisionDetection();
    }
    ReportTriggers();
    ReportContacts();
}

void SceneImpl::ReportTriggers()
{
    if (m_TriggerCandidates.empty() && m_Overlaps.empty())
        return;
    std::unordered_set<std::pair<const void*, const void*>, PairHash> now;
    for (const auto& [trigger, other] : m_TriggerCandidates)
    {
        const auto key = std::make_pair(static_cast<const void*>(trigger), static_cast<const void*>(other));
        // A candidate only means that the pair passed the filters, so the true shapes are
        // compared. Looking in now first avoids repeating that test for an overlapping pair that
        // was queued twice.
        if (now.count(key) == 0 && ShapesOverlap(*trigger, *other))
            now.insert(key);
    }
    // Bullet looks at no pair whose bodies all rest: such pairs stay as they were.
    for (const auto& key : m_Overlaps)
    {
        const ShapeData* trigger = static_cast<const ShapeData*>(key.first);
        const ShapeData* other = static_cast<const ShapeData*>(key.second);
        // Both bodies must rest for the pair to be carried over; with one of them active, only a
        // fresh candidate can keep it. A shape that is no longer a trigger is not carried over
        // either.
        if (!trigger->actor->Body().isActive() && !other->actor->Body().isActive() && trigger->IsTrigger())
            now.insert(key);
    }
    if (m_TriggerReport != nullptr)
    {
        for (const auto& key : now)
        {
            ShapeData* trigger = const_cast<ShapeData*>(static_cast<const ShapeData*>(key.first));
            ShapeData* other = const_cast<ShapeData*>(static_cast<const ShapeData*>(key.second));
            // A pair known from the last step stays, a new one enters. The trigger's own flags
            // choose which of these events are sent.
            const NxU32 status = m_Overlaps.count(key) ? NX_TRIGGER_ON_STAY : NX_TRIGGER_ON_ENTER;
            if (trigger->flags & status)
                m_TriggerReport->onTrigger(*trigger->self, *other->self, status);
        }
        // What overlapped before and is missing now has been left. m_Overlaps is being walked
        // while the callback runs, so a callback must not release shapes: ForgetShape erases from
        // this set.
        for (const auto& key : m_Overlaps)
            if (now.count(key) == 0)
            {
                ShapeData* trigger = const_cast<ShapeData*>(static_cast<const ShapeData*>(key.first));
                ShapeData* other = const_cast<ShapeData*>(static_cast<const ShapeData*>(key.second));
                if (trigger->flags & NX_TRIGGER_ON_LEAVE)
                    m_TriggerReport->onTrigger(*trigger->self, *other->self, NX_TRIGGER_ON_LEAVE);
            }
    }
    m_Overlaps.swap(now);
}

void SceneImpl::ReportContacts()
{
    if (m_ContactReport == nullptr || m_ActorGroupPairFlags.empty())
        return;
    const NxU32 notifyMask = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH;
    std::unordered_map<std::pair<const void*, const void*>, NxContactPair, PairHash> now;
    std::unordered_map<std::pair<const void*, const void*>, std::vector<NxContactPoint>, PairHash> points;
    const int manifolds = m_Dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        ActorImpl* a = static_cast<ActorImpl*>(manifold->getBody0()->getUserPointer());
        ActorImpl* b = static_cast<ActorImpl*>(manifold->getBody1()->getUserPointer());
        if (a == nullptr || b == nullptr || (getActorGroupPairFlags(a->getGroup(), b->getGroup()) & notifyMask) == 0)
            continue;
        // One key serves both orders of the actors. When it reverses Bullet's order, normals and
        // shapes are turned round too, so that shapes[0] belongs to actors[0].
        const auto key = OrderedKey(a, b);
        // Bullet's normal points from body 1 to body 0; the pair's from actor 1 to actor 0.
        const bool swapped = key.first != static_cast<const void*>(a);
        NxVec3 normalForce;
        bool touching = false;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Bullet keeps points that are still slightly apart; a distance above 0.001 counts as
            // not touching.
            if (point.getDistance() > 0.001f)
                continue;
            touching = true;
            const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            // Force is impulse over time: 0.5 applied over 0.02 s gives 25. The lower limit
            // prevents a division by zero.
            normalForce += ToNx(normal * (point.getAppliedImpulse() / std::max(m_LastStep, 1e-6f)));
            NxContactPoint contact;
            NxShape* shape0 = ShapeAtPoint(*manifold->getBody0(), point.m_index0);
            NxShape* shape1 = ShapeAtPoint(*manifold->getBody1(), point.m_index1);
            contact.shapes[0] = swapped ? shape1 : shape0;
            contact.shapes[1] = swapped ? shape0 : shape1;
            contact.point = ToNx((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            contact.normal = ToNx(normal);
            points[key].push_back(contact);
        }
        if (!touching)
            continue;
        // Two actors may share several manifolds, one for each pair of compound children for
        // example; their forces add up in one entry.
        NxContactPair& pair = now[key];
        pair.actors[0] = static_cast<ActorImpl*>(const_cast<void*>(key.first));
        pair.actors[1] = static_cast<ActorImpl*>(const_cast<void*>(key.second));
        for (int side = 0; side < 2; ++side)
            pair.velocitiesBeforeContacts[side] = static_cast<ActorImpl*>(pair.actors[side])->VelocityBeforeContacts();
        pair.sumNormalForce += normalForce;
    }
    // Addresses of the points are taken only now, since adding a point can move a vector's
    // storage.
    for (auto& [key, pair] : now)
    {
        const std::vector<NxContactPoint>& list = points[key];
        pair.points = list.data();
        pair.nbPoints = NxU32(list.size());
    }
    std::vector<std::pair<NxContactPair, NxU32>> events;
    for (auto& [key, pair] : now)
    {
        const NxU32 flags = getActorGroupPairFlags(pair.actors[0]->getGroup(), pair.actors[1]->getGroup());
        const NxU32 event = m_Touching.count(key) ? NX_NOTIFY_ON_TOUCH : NX_NOTIFY_ON_START_TOUCH;
        if (flags & event)
            events.emplace_back(pair, event);
    }
    // Pairs touching before but not now have ended. Their actors can still be read, because
    // ForgetActor removes released ones from m_Touching.
    for (const auto& key : m_Touching)
        if (now.count(key) == 0)
        {
            NxContactPair pair;
            pair.actors[0] = static_cast<ActorImpl*>(const_cast<void*>(key.first));
            pair.actors[1] = static_cast<ActorImpl*>(const_cast<void*>(key.second));
            for (int side = 0; side < 2; ++side)
                pair.velocitiesBeforeContacts[side] =
                    static_cast<ActorImpl*>(pair.actors[side])->VelocityBeforeContacts();
            if (getActorGroupPairFlags(pair.actors[0]->getGroup(), pair.actors[1]->getGroup()) & NX_NOTIFY_ON_END_TOUCH)
                events.emplace_back(pair, NX_NOTIFY_ON_END_TOUCH);
        }
    // The new state is stored before the callbacks run, so they do not meet this set half updated.
    // The point lists in the events live only until this method returns, so a report must copy
    // what it keeps.
    m_Touching.clear();
    for (const auto& entry : now)
        m_Touching.insert(entry.first);
    for (auto& [pair, event] : events)
        m_ContactReport->onContactNotify(pair, event);
}
}

using namespace nxbullet;

NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                                 const NxPhysicsSDKDesc&)
{
    // Only the upper 16 bits must agree; a difference in the lower ones is accepted. The error
    // goes straight to the given stream because ReportError would not know it.
    if ((sdkVersion & 0xFFFF0000u) != (NX_PHYSICS_SDK_VERSION & 0xFFFF0000u))
    {
        if (outputStream != nullptr)
            outputStream->reportError(NXE_INVALID_PARAMETER, "NxCreatePhysicsSDK: this SDK version is not available",
                                      __FILE__, __LINE__);
        return nullptr;
    }
    // Later calls share the first SDK and add a reference; their allocator and stream are not
    // used.
    if (gSdk != nullptr)
    {
        ++gSdk->m_References;
        return gSdk;
    }
    // Bullet's heap becomes the user's, once: what Bullet holds must be freed by the
    // allocator that gave it.
    if (allocator != nullptr && gAllocator == nullptr)
    {
        gAllocator = allocator;
        btAlignedAllocSetCustom(&AllocateThroughUser, &FreeThroughUser);
    }
    // These callbacks are Bullet globals, so they are shared by all Bullet worlds in the process,
    // not just this SDK's scenes.
    gCompoundChildShapePairCallback = &ChildPairCallback;
    gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
    gContactAddedCallback = &ContactAdded;
    // A body rests for this long below its sleep velocities before it sleeps.
    gDeactivationTime = 0.4f;
    gSdk = new SdkImpl(outputStream);
    return gSdk;
}

// Null until an SDK exists. Adds no reference, so it needs no matching release.
NxPhysicsSDK* NxGetPhysicsSDK() { return gSdk; }

bool NxInitCooking(NxUserAllocator*, NxUserOutputStream* outputStream)
{
    // ReportError uses this while there is no SDK, so that cooking can report without one. The
    // stream must stay valid until NxCloseCooking.
    gCookingStream = outputStream;
    return true;
}

void NxCloseCooking() { gCookingStream = nullptr; }

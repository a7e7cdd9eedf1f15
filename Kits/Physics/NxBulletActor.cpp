/*
 * Carries an actor on one Bullet rigid body. The body's transform is the actor pose times the mass
 * frame, so pose setters multiply by that frame and getters undo it. Mass, flags, damping and
 * thresholds are kept in the actor, and the Apply methods push to Bullet what it needs. A change
 * of shapes or mass frame marks the shapes dirty, and the rebuild takes the body out of the world,
 * gives it a new collision shape and puts it back. Kinematic targets and smooth impulses wait in
 * the actor until PreStep hands them to Bullet.
 */
#include "Kits/Physics/NxBulletShapes.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nxbullet
{
namespace
{
const NxReal kMinimumInertia = 1e-12f;

// Inverts each axis by itself. An axis at or below the minimum gets 0, which Bullet takes as
// infinite inertia, so torque cannot turn the body about it: (0, 2, 4) gives (0, 0.5, 0.25).
btVector3 InverseOrZero(const NxVec3& v)
{
    return btVector3(v.x > kMinimumInertia ? 1 / v.x : 0, v.y > kMinimumInertia ? 1 / v.y : 0,
                     v.z > kMinimumInertia ? 1 / v.z : 0);
}
}

// The order matters: the body exists before the shapes, the shapes before the mass worked out from
// them, and the mass before the body joins the world. While m_Constructing is set, adding shapes
// or moving the mass frame only marks the shapes dirty; the one rebuild comes at the end.
ActorImpl::ActorImpl(SceneImpl& scene, const NxActorDesc& desc) : m_Scene(scene), m_Dynamic(desc.body != nullptr)
{
    userData = desc.userData;
    m_ActorFlags = desc.flags;
    m_Group = desc.group;
    m_MassFrame.id();
    // Mass 0 makes the body static for Bullet. A dynamic actor gets its real mass later, from
    // ApplyMassToBody.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &m_Empty, btVector3(0, 0, 0));
    info.m_friction = 0.6f;
    m_Body = std::make_unique<btRigidBody>(info);
    // Leads from a Bullet object back to its actor; the sweep filter below depends on it.
    m_Body->setUserPointer(this);
    // Without this flag Bullet would overwrite the body's gravity with the world's when it is
    // added, and undo what ApplyGravity has set.
    m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Damping is the layer's (Bullet clamps it to 1).
    m_Body->setDamping(0, 0);
    if (m_Dynamic)
    {
        const NxBodyDesc& body = *desc.body;
        m_MassFrame = body.massLocalPose;
        // Has to follow every change of m_MassFrame, since the pose getters take a shortcut on its
        // result.
        UpdateMassFrameIsIdentity();
        m_Mass = body.mass;
        m_Inertia = body.massSpaceInertia;
        m_BodyFlags = body.flags;
        m_LinearDamping = body.linearDamping;
        m_AngularDamping = body.angularDamping;
        m_SolverIterations = body.solverIterationCount;
        m_MaxAngularVelocity = body.maxAngularVelocity;
        m_SleepLinear = body.sleepLinearVelocity;
        m_SleepAngular = body.sleepAngularVelocity;
        if (IsKinematic())
        {
            m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Bullet must not put a kinematic body to sleep, or its moves would stop having an
            // effect on what it touches.
            m_Body->setActivationState(DISABLE_DEACTIVATION);
        }
    }
    SetBodyTransform(desc.globalPose, true);
    for (NxShapeDesc* shapeDesc : desc.shapes)
        if (ShapeData* shape = CreateShape(*this, *shapeDesc))
            AddShape(shape);
    if (m_Dynamic)
    {
        // Without a given mass the shapes' volumes and the actor's density give it.
        if (m_Mass <= 0 && desc.density > 0)
            updateMassFromShapes(desc.density, 0);
        ApplyMassToBody();
        // Comes before the velocities below, which are multiplied by the factors so that a frozen
        // axis starts at rest.
        ApplyFactors();
        // These setters also turn a negative value from the descriptor into the scene's default.
        setMaxAngularVelocity(m_MaxAngularVelocity);
        setSleepLinearVelocity(m_SleepLinear);
        setSleepAngularVelocity(m_SleepAngular);
        m_Body->setLinearVelocity(ToBt(desc.body->linearVelocity) * m_Body->getLinearFactor());
        m_Body->setAngularVelocity(ToBt(desc.body->angularVelocity) * m_Body->getAngularFactor());
        // Starts the body asleep. A kinematic body is not affected, because setActivationState
        // does not replace DISABLE_DEACTIVATION.
        if (desc.body->wakeUpCounter <= 0)
            m_Body->setActivationState(ISLAND_SLEEPING);
    }
    ApplyGravity();
    // Cleared before the rebuild, so that from here on each change of shapes takes effect at once.
    m_Constructing = false;
    RebuildIfNeeded();
}

// The body leaves the world first, because Bullet still refers to the collision shapes that are
// freed here. The actor owns its ShapeData.
ActorImpl::~ActorImpl()
{
    RemoveFromWorld();
    for (ShapeData* shape : m_Shapes)
        delete shape;
}

NxScene& ActorImpl::getScene() const { return m_Scene; }

// Does nothing when the body is already in the world. Static and kinematic actors share the static
// group, whose mask leaves that same group out, so they make no pairs with one another.
void ActorImpl::AddToWorld()
{
    if (m_InWorld)
        return;
    const bool moving = m_Dynamic && !IsKinematic();
    int group = moving ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::StaticFilter;
    int mask = moving ? btBroadphaseProxy::AllFilter : (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    // An actor without shapes still joins the world, so that a dynamic one moves, but the empty
    // group and mask keep it from colliding.
    if (m_Shapes.empty())
        group = mask = 0;
    m_Scene.World().addRigidBody(m_Body.get(), group, mask);
    m_InWorld = true;
}

void ActorImpl::RemoveFromWorld()
{
    if (!m_InWorld)
        return;
    m_Scene.World().removeRigidBody(m_Body.get());
    m_InWorld = false;
}

// Takes ownership of the shape. m_Shapes and m_ShapeList run in parallel, so the same index must
// mean the same shape in both.
void ActorImpl::AddShape(ShapeData* shape)
{
    m_Shapes.push_back(shape);
    m_ShapeList.push_back(shape->self);
    ShapesChanged();
}

void ActorImpl::ShapesChanged()
{
    // At once: Bullet must never hold a shape the layer is about to free. While the actor
    // is being made it is not in the world yet, and joins it once its mass is known.
    m_ShapesDirty = true;
    if (m_Constructing)
        return;
    RebuildIfNeeded();
    // A body whose shape changed must find its contacts again.
    if (m_Dynamic && !IsKinematic())
        m_Body->activate(true);
}

// Builds the collision shape from m_Shapes. The body is out of the world meanwhile, because the
// world's bounds and contact pairs belong to the old shape; adding it again makes new ones.
void ActorImpl::RebuildIfNeeded()
{
    if (!m_ShapesDirty)
        return;
    m_ShapesDirty = false;
    RemoveFromWorld();
    // Bullet places shapes relative to the centre of mass, so the mass frame is taken out of each
    // local pose. A shape at (0, 1, 0) with the centre of mass also at (0, 1, 0) and no rotation
    // ends up at the origin and needs no compound.
    const NxMat34 massFrameInverse = m_MassFrame.inverseRT();
    btCollisionShape* shape = &m_Empty;
    bool identity = false;
    if (m_Shapes.size() == 1)
    {
        const NxMat34 local = massFrameInverse * m_Shapes[0]->localPose;
        identity = true;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                identity = identity && std::fabs(local.M.m[r][c] - (r == c ? 1.0f : 0.0f)) < 1e-6f;
        // The length is compared squared: 1e-12 here is a distance of 1e-6, the same tolerance as
        // for the matrix elements.
        identity = identity && local.t.magnitudeSquared() < 1e-12f;
    }
    if (identity)
    {
        // One shape at the centre of mass: Bullet gets it without a compound around it.
        shape = m_Shapes[0]->bt.get();
        m_Compound.reset();
    }
    else if (!m_Shapes.empty())
    {
        // The compound refers to the child shapes without owning them; each stays with its
        // ShapeData.
        m_Compound = std::make_unique<btCompoundShape>(true, int(m_Shapes.size()));
        for (ShapeData* data : m_Shapes)
            m_Compound->addChildShape(ToBt(massFrameInverse * data->localPose), data->bt.get());
        shape = m_Compound.get();
    }
    else
    {
        m_Compound.reset();
    }
    // Until this line the body may point at the compound just replaced, which is another reason to
    // keep it out of the world.
    m_Body->setCollisionShape(shape);
    // Continuous collision for bodies whose shapes carry a skeleton.
    NxReal ccdRadius = 0;
    for (ShapeData* data : m_Shapes)
        if (data->skeleton != nullptr)
        {
            btVector3 centre;
            btScalar radius;
            data->bt->getBoundingSphere(centre, radius);
            ccdRadius = ccdRadius == 0 ? radius : std::min(ccdRadius, radius);
        }
    // The smallest bounding sphere among the skeleton shapes decides: radii 0.4 and 1 give 0.2 for
    // both the motion threshold and the swept sphere. With no skeleton both are 0, which turns
    // Bullet's continuous collision off for this body.
    m_Body->setCcdMotionThreshold(ccdRadius * 0.5f);
    m_Body->setCcdSweptSphereRadius(ccdRadius * 0.5f);
    AddToWorld();
}

// The shape returned belongs to the actor and lives until releaseShape or the actor's end. Mass
// and inertia stay as they were; a caller who wants them to follow the shapes calls
// updateMassFromShapes.
NxShape* ActorImpl::createShape(const NxShapeDesc& desc)
{
    if (!desc.isValid())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createShape: the shape descriptor is invalid");
        return nullptr;
    }
    ShapeData* shape = CreateShape(*this, desc);
    if (shape == nullptr)
        return nullptr;
    AddShape(shape);
    return shape->self;
}

// The scene forgets the shape first, then both lists drop it, then ShapesChanged rebuilds the
// collision shape without it. The data may be deleted only after that, since Bullet refers to it
// until the rebuild.
void ActorImpl::releaseShape(NxShape& shape)
{
    for (size_t i = 0; i < m_Shapes.size(); ++i)
        if (m_Shapes[i]->self == &shape)
        {
            ShapeData* data = m_Shapes[i];
            m_Scene.ForgetShape(*data);
            m_Shapes.erase(m_Shapes.begin() + i);
            m_ShapeList.erase(m_ShapeList.begin() + i);
            ShapesChanged();
            delete data;
            return;
        }
    NX_REPORT(NXE_INVALID_PARAMETER, "releaseShape: the shape is not one of this actor's");
}

// The scene is told only when the collision flag is among those raised, as pairs Bullet already
// holds were filtered under the old flags.
void ActorImpl::raiseActorFlag(NxU32 flag)
{
    m_ActorFlags |= flag;
    if (flag & NX_AF_DISABLE_COLLISION)
        m_Scene.RefilterActor(*this);
}

void ActorImpl::clearActorFlag(NxU32 flag)
{
    m_ActorFlags &= ~flag;
    if (flag & NX_AF_DISABLE_COLLISION)
        m_Scene.RefilterActor(*this);
}

// --- Pose -------------------------------------------------------------------------------

void ActorImpl::SetBodyTransform(const NxMat34& actorPose, bool teleport)
{
    // An actor at (5, 0, 0) with its centre of mass at (0, 1, 0) and no rotation puts the body at
    // (5, 1, 0).
    const btTransform transform = ToBt(actorPose * m_MassFrame);
    m_Body->setWorldTransform(transform);
    // Bullet measures a kinematic body's velocity from the interpolation transform to the current
    // one. Setting both makes the move a jump that leaves no velocity behind.
    if (teleport)
        m_Body->setInterpolationWorldTransform(transform);
    // Refreshes the bounds at once, so that queries made before the next step find the body at its
    // new place.
    if (m_InWorld)
        m_Scene.World().updateSingleAabb(m_Body.get());
}

// Moves the actor at once, whatever its kind. Velocity and sleep state stay as they are, so a
// sleeping body remains asleep at the new pose.
void ActorImpl::setGlobalPose(const NxMat34& pose)
{
    if (!pose.isFinite())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setGlobalPose: the pose is not finite");
        return;
    }
    SetBodyTransform(pose, true);
}

void ActorImpl::setGlobalPosition(const NxVec3& position)
{
    NxMat34 pose = getGlobalPose();
    pose.t = position;
    setGlobalPose(pose);
}

void ActorImpl::setGlobalOrientation(const NxMat33& orientation)
{
    NxMat34 pose = getGlobalPose();
    pose.M = orientation;
    setGlobalPose(pose);
}

void ActorImpl::setGlobalOrientationQuat(const NxQuat& orientation)
{
    NxMat33 m;
    m.fromQuat(orientation);
    setGlobalOrientation(m);
}

// Undoes SetBodyTransform: a body at (5, 1, 0) with its centre of mass at (0, 1, 0) and no
// rotation gives the actor pose (5, 0, 0).
NxMat34 ActorImpl::getGlobalPose() const
{
    const NxMat34 body = ToNx(m_Body->getWorldTransform());
    return m_MassFrameIsIdentity ? body : body * m_MassFrame.inverseRT();
}

NxVec3 ActorImpl::getGlobalPosition() const
{
    // Most bodies have their centre of mass at their origin: the body's origin is the answer.
    if (m_MassFrameIsIdentity)
        return ToNx(m_Body->getWorldTransform().getOrigin());
    return getGlobalPose().t;
}

NxQuat ActorImpl::getGlobalOrientationQuat() const
{
    NxQuat q;
    // A rotation matrix with ones all along its diagonal is the identity, so a mass frame that is
    // merely shifted can also use the body's rotation directly.
    if (m_MassFrameIsIdentity || (m_MassFrame.M.m[0][0] == 1 && m_MassFrame.M.m[1][1] == 1 && m_MassFrame.M.m[2][2] == 1))
    {
        const btQuaternion r = m_Body->getWorldTransform().getRotation();
        q.setXYZW(r.x(), r.y(), r.z(), r.w());
        return q;
    }
    getGlobalPose().M.toQuat(q);
    return q;
}

// Stores the target for the next PreStep instead of moving the body now. When called several times
// before a step the last target wins, and the scene is notified just for the first.
void ActorImpl::moveGlobalPose(const NxMat34& pose)
{
    if (!IsKinematic())
    {
        NX_REPORT(NXE_INVALID_OPERATION, "moveGlobalPose: the actor is not kinematic");
        return;
    }
    if (!pose.isFinite())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "moveGlobalPose: the pose is not finite");
        return;
    }
    if (!m_HasTarget)
        m_Scene.SetKinematicTargetPending(*this);
    m_HasTarget = true;
    m_Target = pose;
}

void ActorImpl::moveGlobalPosition(const NxVec3& position)
{
    // Starts from a waiting target if there is one, so that a position and an orientation set one
    // after the other before a step are both kept.
    NxMat34 pose = m_HasTarget ? m_Target : getGlobalPose();
    pose.t = position;
    moveGlobalPose(pose);
}

void ActorImpl::moveGlobalOrientation(const NxMat33& orientation)
{
    NxMat34 pose = m_HasTarget ? m_Target : getGlobalPose();
    pose.M = orientation;
    moveGlobalPose(pose);
}

void ActorImpl::moveGlobalOrientationQuat(const NxQuat& orientation)
{
    NxMat33 m;
    m.fromQuat(orientation);
    moveGlobalOrientation(m);
}

// --- Mass -------------------------------------------------------------------------------

void ActorImpl::setCMassOffsetLocalPose(const NxMat34& pose)
{
    if (!m_Dynamic)
        return;
    // Read before the mass frame changes, because getGlobalPose uses that frame. The body is then
    // placed anew from this pose, so the actor stays where it is while its centre of mass moves.
    const NxMat34 actorPose = getGlobalPose();
    m_MassFrame = pose;
    UpdateMassFrameIsIdentity();
    SetBodyTransform(actorPose, true);
    // The shapes are placed relative to the mass frame, so a new frame means a rebuild.
    ShapesChanged();
}

// The comparison is exact, byte by byte. A frame that differs by rounding, or holds a negative
// zero, merely takes the longer way through the general formula.
void ActorImpl::UpdateMassFrameIsIdentity()
{
    NxMat34 identity;
    identity.id();
    m_MassFrameIsIdentity = std::memcmp(&identity, &m_MassFrame, sizeof(NxMat34)) == 0;
}

void ActorImpl::setCMassOffsetLocalPosition(const NxVec3& position)
{
    NxMat34 pose = m_MassFrame;
    pose.t = position;
    setCMassOffsetLocalPose(pose);
}

void ActorImpl::setCMassOffsetLocalOrientation(const NxMat33& orientation)
{
    NxMat34 pose = m_MassFrame;
    pose.M = orientation;
    setCMassOffsetLocalPose(pose);
}

NxVec3 ActorImpl::getCMassGlobalPosition() const { return ToNx(m_Body->getWorldTransform().getOrigin()); }

// Pushes the stored mass and inertia to Bullet. A kinematic body gets mass 0, which Bullet treats
// as immovable, while m_Mass and m_Inertia keep their values for the time the flag is cleared.
void ActorImpl::ApplyMassToBody()
{
    if (!m_Dynamic)
        return;
    if (IsKinematic())
    {
        m_Body->setMassProps(0, btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
        // Replaces the inverse that setMassProps has just computed, so that a tiny inertia counts
        // as locked instead of giving a huge inverse.
        m_Body->setInvInertiaDiagLocal(InverseOrZero(m_Inertia));
    }
    // VelocityChange reads the world inverse inertia, which has to match the new values before the
    // next step.
    m_Body->updateInertiaTensor();
    // Bullet keeps gravity as a force made from the mass, so it is set again after each change of
    // mass.
    ApplyGravity();
}

// Leaves the inertia as it is. On a kinematic actor the mass is stored and reaches Bullet once the
// actor stops being kinematic.
void ActorImpl::setMass(NxReal mass)
{
    if (!m_Dynamic)
        return;
    if (!std::isfinite(mass) || !(mass > 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setMass: the mass must be positive");
        return;
    }
    m_Mass = mass;
    ApplyMassToBody();
}

void ActorImpl::setMassSpaceInertiaTensor(const NxVec3& inertia)
{
    if (!m_Dynamic)
        return;
    // Zero is allowed and locks the axis against torque, see InverseOrZero.
    if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setMassSpaceInertiaTensor: the inertia must not be negative");
        return;
    }
    m_Inertia = inertia;
    ApplyMassToBody();
}

// Works out mass, centre of mass and principal inertia from the solid shapes. A positive density
// wins over totalMass: volume 2 with density 3 gives mass 6, while density 0 with totalMass 10
// gives 10. Returns false with nothing changed for a static actor, no solid volume or a mass that
// is not positive.
bool ActorImpl::updateMassFromShapes(NxReal density, NxReal totalMass)
{
    if (!m_Dynamic)
        return false;
    // Solid shapes only: triggers have no mass.
    NxReal volume = 0;
    for (ShapeData* shape : m_Shapes)
        if (!shape->IsTrigger())
            volume += shape->Volume();
    if (!(volume > 0))
        return false;
    const NxReal mass = density > 0 ? density * volume : totalMass;
    if (!(mass > 0))
        return false;
    // The mean of the shape positions weighted by volume: volumes 1 and 3 at x = 0 and x = 4 put
    // the centre at x = 3.
    NxVec3 centre;
    for (ShapeData* shape : m_Shapes)
        if (!shape->IsTrigger())
            centre += shape->localPose.t * (shape->Volume() / volume);
    // Each shape's inertia turned into the actor frame and moved to the common centre.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (ShapeData* shape : m_Shapes)
    {
        if (shape->IsTrigger())
            continue;
        // Every shape has the same density, so its share of the mass is its share of the volume.
        const NxReal m = mass * shape->Volume() / volume;
        const NxVec3 unit = shape->UnitInertia();
        const btMatrix3x3 rotation = ToBt(shape->localPose.M);
        btMatrix3x3 local(unit.x * m, 0, 0, 0, unit.y * m, 0, 0, 0, unit.z * m);
        btMatrix3x3 inertia = rotation * local * rotation.transpose();
        const btVector3 d = ToBt(shape->localPose.t - centre);
        const btScalar d2 = d.length2();
        // The parallel axis theorem adds m (d² I - d dᵀ). For m = 2 and d = (3, 0, 0) that is 0
        // about x and 18 about y and z.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                inertia[r][c] += m * ((r == c ? d2 : 0) - d[r] * d[c]);
        tensor = btMatrix3x3(tensor[0] + inertia[0], tensor[1] + inertia[1], tensor[2] + inertia[2]);
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Works in place: afterwards the diagonal of the tensor holds the principal moments that
    // become m_Inertia.
    tensor.diagonalize(axes, btScalar(1e-6), 32);
    // Rows of axes turn the tensor diagonal; the mass frame's rotation is their transpose.
    NxMat34 frame;
    frame.M = ToNx(axes.transpose());
    frame.t = centre;
    m_Mass = mass;
    m_Inertia.set(tensor[0][0], tensor[1][1], tensor[2][2]);
    setCMassOffsetLocalPose(frame);
    // Needed besides the call above, which moves the mass frame but does not hand the new mass and
    // inertia to Bullet.
    ApplyMassToBody();
    return true;
}

// --- Motion -----------------------------------------------------------------------------

void ActorImpl::setLinearDamping(NxReal damping)
{
    // Written as a negation so that NaN is refused too.
    if (!(damping >= 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setLinearDamping: the damping must not be negative");
        return;
    }
    // Not passed to Bullet, whose own damping stays 0; ApplyDampingAndLimits uses the value.
    m_LinearDamping = damping;
}

void ActorImpl::setAngularDamping(NxReal damping)
{
    if (!(damping >= 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setAngularDamping: the damping must not be negative");
        return;
    }
    m_AngularDamping = damping;
}

void ActorImpl::setLinearVelocity(const NxVec3& velocity)
{
    if (IsKinematic())
    {
        NX_REPORT(NXE_INVALID_OPERATION, "setLinearVelocity: the actor is kinematic");
        return;
    }
    if (!m_Dynamic)
        return;
    // Frozen axes keep still whatever sets the velocity; Bullet's factors only scale forces
    // and the solver's impulses.
    m_Body->setLinearVelocity(ToBt(velocity) * m_Body->getLinearFactor());
    // Setting a zero velocity does not wake a sleeping body.
    if (velocity.magnitudeSquared() > 0)
        m_Body->activate();
}

NxVec3 ActorImpl::getLinearVelocity() const { return m_Dynamic ? ToNx(m_Body->getLinearVelocity()) : NxVec3(); }

// A speed above the maximum is accepted here and cut back in ApplyDampingAndLimits.
void ActorImpl::setAngularVelocity(const NxVec3& velocity)
{
    if (IsKinematic())
    {
        NX_REPORT(NXE_INVALID_OPERATION, "setAngularVelocity: the actor is kinematic");
        return;
    }
    if (!m_Dynamic)
        return;
    m_Body->setAngularVelocity(ToBt(velocity) * m_Body->getAngularFactor());
    if (velocity.magnitudeSquared() > 0)
        m_Body->activate();
}

NxVec3 ActorImpl::getAngularVelocity() const { return m_Dynamic ? ToNx(m_Body->getAngularVelocity()) : NxVec3(); }

// A negative value selects the scene's default. The limit is the layer's own and is enforced in
// ApplyDampingAndLimits.
void ActorImpl::setMaxAngularVelocity(NxReal maximum)
{
    m_MaxAngularVelocity = maximum < 0 ? m_Scene.DefaultMaxAngularVelocity() : maximum;
}

void ActorImpl::setSolverIterationCount(NxU32 count)
{
    if (count < 1 || count > 255)
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "setSolverIterationCount: the count must lie within 1 and 255");
        return;
    }
    m_SolverIterations = count;
    m_Scene.SolverIterationsChanged();
}

// Bullet takes both thresholds in one call. During construction the other may still be negative,
// meaning the default, and is passed as 0 until its own setter has run.
void ActorImpl::setSleepLinearVelocity(NxReal threshold)
{
    m_SleepLinear = threshold < 0 ? m_Scene.DefaultSleepLinearVelocity() : threshold;
    m_Body->setSleepingThresholds(m_SleepLinear, m_SleepAngular < 0 ? 0 : m_SleepAngular);
}

void ActorImpl::setSleepAngularVelocity(NxReal threshold)
{
    m_SleepAngular = threshold < 0 ? m_Scene.DefaultSleepAngularVelocity() : threshold;
    m_Body->setSleepingThresholds(m_SleepLinear < 0 ? 0 : m_SleepLinear, m_SleepAngular);
}

// Turns an impulse into the velocity it causes: a linear impulse of 10 on mass 5 gives 2, and an
// angular one goes through the world inverse inertia. Velocity changes pass unaltered. Frozen axes
// are not considered here; that is left to the factors.
NxVec3 ActorImpl::VelocityChange(const NxVec3& value, NxForceMode mode, bool linear) const
{
    // Impulse-like modes: the change of velocity they cause at once.
    if (mode == NX_VELOCITY_CHANGE || mode == NX_SMOOTH_VELOCITY_CHANGE)
        return value;
    if (linear)
        return value * (m_Mass > 0 ? 1 / m_Mass : 0);
    return ToNx(m_Body->getInvInertiaTensorWorld() * ToBt(value));
}

// Forces and accelerations gather in Bullet until the step, impulses change the velocity at once,
// and the smooth modes are summed up for PreStep. A static actor is ignored silently, a kinematic
// one is reported.
void ActorImpl::addForce(const NxVec3& force, NxForceMode mode, bool wakeup)
{
    if (!m_Dynamic)
        return;
    if (IsKinematic())
    {
        NX_REPORT(NXE_INVALID_OPERATION, "addForce: the actor is kinematic");
        return;
    }
    switch (mode)
    {
        case NX_FORCE: m_Body->applyCentralForce(ToBt(force)); break;
        // Multiplied by the mass so that Bullet's division by it leaves the acceleration asked
        // for.
        case NX_ACCELERATION: m_Body->applyCentralForce(ToBt(force * m_Mass)); break;
        case NX_IMPULSE:
        case NX_VELOCITY_CHANGE:
            // Bullet applies the linear factor to forces, but not to a velocity set directly, so
            // it is applied here to keep frozen axes still.
            m_Body->setLinearVelocity(m_Body->getLinearVelocity() +
                                      ToBt(VelocityChange(force, mode, true)) * m_Body->getLinearFactor());
            break;
        case NX_SMOOTH_IMPULSE:
        case NX_SMOOTH_VELOCITY_CHANGE: m_SmoothLinear += VelocityChange(force, mode, true); break;
    }
    if (wakeup)
        m_Body->activate();
}

void ActorImpl::addLocalForce(const NxVec3& force, NxForceMode mode, bool wakeup)
{
    addForce(getGlobalOrientation() * force, mode, wakeup);
}

void ActorImpl::addTorque(const NxVec3& torque, NxForceMode mode, bool wakeup)
{
    if (!m_Dynamic)
        return;
    if (IsKinematic())
    {
        NX_REPORT(NXE_INVALID_OPERATION, "addTorque: the actor is kinematic");
        return;
    }
    switch (mode)
    {
        case NX_FORCE: m_Body->applyTorque(ToBt(torque)); break;
        case NX_ACCELERATION:
        {
            // Torque = inertia x angular acceleration, in the world frame.
            const btMatrix3x3 basis = m_Body->getWorldTransform().getBasis();
            // The inertia is diagonal only in the mass frame, so the vector is turned into it,
            // scaled and turned back. With inertia (1, 2, 3) and no rotation, an acceleration of
            // (0, 4, 0) becomes the torque (0, 8, 0).
            const btVector3 local = basis.transpose() * ToBt(torque);
            const btVector3 inertia = ToBt(m_Inertia);
            m_Body->applyTorque(basis * btVector3(local.x() * inertia.x(), local.y() * inertia.y(), local.z() * inertia.z()));
            break;
        }
        case NX_IMPULSE:
        case NX_VELOCITY_CHANGE:
            m_Body->setAngularVelocity(m_Body->getAngularVelocity() +
                                       ToBt(VelocityChange(torque, mode, false)) * m_Body->getAngularFactor());
            break;
        case NX_SMOOTH_IMPULSE:
        case NX_SMOOTH_VELOCITY_CHANGE: m_SmoothAngular += VelocityChange(torque, mode, false); break;
    }
    if (wakeup)
        m_Body->activate();
}

void ActorImpl::addLocalTorque(const NxVec3& torque, NxForceMode mode, bool wakeup)
{
    addTorque(getGlobalOrientation() * torque, mode, wakeup);
}

// Splits the push into a force through the centre of mass and the torque arm x force. Both calls
// are told not to wake the body, which happens once at the end.
void ActorImpl::addForceAtPos(const NxVec3& force, const NxVec3& position, NxForceMode mode, bool wakeup)
{
    if (!m_Dynamic)
        return;
    if (IsKinematic())
    {
        NX_REPORT(NXE_INVALID_OPERATION, "addForceAtPos: the actor is kinematic");
        return;
    }
    const NxVec3 arm = position - getCMassGlobalPosition();
    addForce(force, mode, false);
    // Acceleration and velocity change ignore mass; their torque is scaled to match.
    NxVec3 torque = arm.cross(force);
    // With mass 2, an acceleration (0, 1, 0) at arm (3, 0, 0) stands for the force (0, 2, 0) and
    // gives the torque (0, 0, 6).
    if (mode == NX_ACCELERATION || mode == NX_VELOCITY_CHANGE || mode == NX_SMOOTH_VELOCITY_CHANGE)
        torque = arm.cross(force * m_Mass);
    // The torque now includes the mass, so it goes on as a true torque or angular impulse, to be
    // divided by the inertia. In its original mode it would be taken as an angular acceleration or
    // velocity.
    const NxForceMode torqueMode = mode == NX_ACCELERATION ? NX_FORCE
                                   : mode == NX_VELOCITY_CHANGE ? NX_IMPULSE
                                   : mode == NX_SMOOTH_VELOCITY_CHANGE ? NX_SMOOTH_IMPULSE
                                                                        : mode;
    addTorque(torque, torqueMode, false);
    if (wakeup)
        m_Body->activate();
}

// The velocity of the centre of mass plus w x r, with r from the centre to the point along the
// world axes. For v = (1, 0, 0), w = (0, 0, 2) and r = (0, 1, 0) the result is (-1, 0, 0).
NxVec3 ActorImpl::getPointVelocity(const NxVec3& point) const
{
    if (!m_Dynamic)
        return NxVec3();
    return ToNx(m_Body->getVelocityInLocalPoint(ToBt(point - getCMassGlobalPosition())));
}

// The point is given in the actor frame, but the velocity returned is in the world frame.
NxVec3 ActorImpl::getLocalPointVelocity(const NxVec3& point) const
{
    return getPointVelocity(getGlobalPose() * point);
}

// --- Flags and sleep ----------------------------------------------------------------------

void ActorImpl::ApplyFactors()
{
    const NxU32 f = m_BodyFlags;
    m_Body->setLinearFactor(btVector3(f & NX_BF_FROZEN_POS_X ? 0 : 1, f & NX_BF_FROZEN_POS_Y ? 0 : 1,
                                      f & NX_BF_FROZEN_POS_Z ? 0 : 1));
    m_Body->setAngularFactor(btVector3(f & NX_BF_FROZEN_ROT_X ? 0 : 1, f & NX_BF_FROZEN_ROT_Y ? 0 : 1,
                                       f & NX_BF_FROZEN_ROT_Z ? 0 : 1));
    // An axis frozen while the body moves along it stops at once.
    m_Body->setLinearVelocity(m_Body->getLinearVelocity() * m_Body->getLinearFactor());
    m_Body->setAngularVelocity(m_Body->getAngularVelocity() * m_Body->getAngularFactor());
}

// Reads the scene's gravity at the time of the call, so it has to run again whenever that gravity,
// the mass or a body flag changes.
void ActorImpl::ApplyGravity()
{
    NxVec3 gravity;
    m_Scene.getGravity(gravity);
    const bool falls = m_Dynamic && !IsKinematic() && (m_BodyFlags & NX_BF_DISABLE_GRAVITY) == 0;
    m_Body->setGravity(falls ? ToBt(gravity) : btVector3(0, 0, 0));
}

// Becoming kinematic changes the collision group and mask, which Bullet takes in when a body is
// added; hence the removal and the new AddToWorld. The other flags need just the factors and
// gravity below.
void ActorImpl::raiseBodyFlag(NxU32 flag)
{
    if (!m_Dynamic)
        return;
    const bool wasKinematic = IsKinematic();
    m_BodyFlags |= flag;
    if (!wasKinematic && IsKinematic())
    {
        RemoveFromWorld();
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        m_Body->setActivationState(DISABLE_DEACTIVATION);
        // Comes after the flag is set, since it chooses mass 0 by IsKinematic.
        ApplyMassToBody();
        AddToWorld();
    }
    ApplyFactors();
    ApplyGravity();
}

void ActorImpl::clearBodyFlag(NxU32 flag)
{
    if (!m_Dynamic)
        return;
    const bool wasKinematic = IsKinematic();
    m_BodyFlags &= ~flag;
    if (wasKinematic && !IsKinematic())
    {
        RemoveFromWorld();
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Forced, because setActivationState would leave DISABLE_DEACTIVATION in place and the
        // body could never fall asleep.
        m_Body->forceActivationState(ACTIVE_TAG);
        m_Body->setDeactivationTime(0);
        // A target not yet reached is dropped, or PreStep would still make the now dynamic body
        // jump to it.
        m_HasTarget = false;
        ApplyMassToBody();
        AddToWorld();
    }
    ApplyFactors();
    ApplyGravity();
}

// A static actor counts as asleep.
bool ActorImpl::isSleeping() const
{
    if (!m_Dynamic)
        return true;
    return m_Body->getActivationState() == ISLAND_SLEEPING;
}

// The time argument is ignored: how long the body stays awake is up to Bullet's own deactivation
// timer, which activate restarts.
void ActorImpl::wakeUp(NxReal)
{
    if (!m_Dynamic || IsKinematic())
        return;
    m_Body->activate(true);
}

void ActorImpl::putToSleep()
{
    if (!m_Dynamic || IsKinematic())
        return;
    // Cleared so that the body does not resume its old motion when something wakes it.
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->setActivationState(ISLAND_SLEEPING);
}

bool ActorImpl::saveBodyToDesc(NxBodyDesc& desc)
{
    if (!m_Dynamic)
        return false;
    // Taken from the actor and not from Bullet, which holds mass 0 for a kinematic body.
    desc.massLocalPose = m_MassFrame;
    desc.massSpaceInertia = m_Inertia;
    desc.mass = m_Mass;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    // The constructor reads 0 as asleep and anything above as awake, so an actor made from this
    // descriptor starts in the same state.
    desc.wakeUpCounter = isSleeping() ? 0.0f : 0.4f;
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.flags = m_BodyFlags;
    desc.sleepLinearVelocity = m_SleepLinear;
    desc.sleepAngularVelocity = m_SleepAngular;
    desc.solverIterationCount = m_SolverIterations;
    return true;
}

// --- Steps ------------------------------------------------------------------------------

void ActorImpl::PreStep(NxReal dt)
{
    if (dt > 0)
        for (ShapeData* shape : m_Shapes)
            shape->BeforeStep(dt);
    if (m_HasTarget)
    {
        // Bullet derives the kinematic velocity from the last and the new transform.
        m_Body->setWorldTransform(ToBt(m_Target * m_MassFrame));
        // A target serves one step; without a new one the body then stays where it is.
        m_HasTarget = false;
    }
    // Mass times velocity change over dt is the force: a change of 2 on mass 5 with dt 0.5 gives
    // 20, which over the step yields 2 again. With dt 0 the sums wait for a later step.
    if (dt > 0 && (m_SmoothLinear.magnitudeSquared() > 0 || m_SmoothAngular.magnitudeSquared() > 0))
    {
        // Spread over the step as a force.
        m_Body->applyCentralForce(ToBt(m_SmoothLinear * (m_Mass / dt)));
        const btMatrix3x3 basis = m_Body->getWorldTransform().getBasis();
        // Over dt the angular sum becomes an acceleration, which is turned into a torque the same
        // way as in addTorque.
        const btVector3 local = basis.transpose() * ToBt(m_SmoothAngular * (1 / dt));
        const btVector3 inertia = ToBt(m_Inertia);
        m_Body->applyTorque(basis * btVector3(local.x() * inertia.x(), local.y() * inertia.y(), local.z() * inertia.z()));
        m_SmoothLinear.set(0, 0, 0);
        m_SmoothAngular.set(0, 0, 0);
    }
}

// Sleeping bodies are skipped, as writing their velocity has no use while they rest.
void ActorImpl::ApplyDampingAndLimits(NxReal dt)
{
    if (IsKinematic() || !m_Body->isActive())
        return;
    // v' = v (1 - c dt), never below zero: any damping, also above 1.
    if (m_LinearDamping > 0)
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() * std::max(0.0f, 1.0f - m_LinearDamping * dt));
    btVector3 w = m_Body->getAngularVelocity();
    // Damping 0.5 with dt 0.1 keeps 0.95 of the speed; damping 20 would give -1 and is held at 0,
    // so the spin stops but does not reverse.
    if (m_AngularDamping > 0)
        w *= std::max(0.0f, 1.0f - m_AngularDamping * dt);
    const btScalar w2 = w.length2();
    // Scales the whole vector and so keeps the axis: (6, 8, 0) with maximum 5 becomes (3, 4, 0). A
    // maximum of 0 stops the spin, and the division is reached only when w2 is above 0.
    if (m_MaxAngularVelocity >= 0 && w2 > m_MaxAngularVelocity * m_MaxAngularVelocity)
        w *= m_MaxAngularVelocity / std::sqrt(w2);
    m_Body->setAngularVelocity(w);
}

void ActorImpl::NoteVelocityBeforeContacts(NxReal dt)
{
    // A kinematic body's velocity is Bullet's, derived from its move during the step.
    m_HasVelocityBeforeContacts = m_Dynamic && !IsKinematic();
    if (!m_HasVelocityBeforeContacts)
        return;
    // Predicts the velocity the solver starts from. At rest, with an upward force of 10 on mass 5,
    // gravity -10 and dt 0.1, it is (2 - 10) * 0.1 = -0.8 upwards. The total force already
    // includes the linear factor, gravity does not.
    btVector3 velocity = m_Body->getLinearVelocity();
    // Bullet adds the gravity after this; the solver sees both with the step's other forces.
    if (m_Body->isActive())
        velocity += (m_Body->getTotalForce() * m_Body->getInvMass() + m_Body->getGravity() * m_Body->getLinearFactor()) * dt;
    m_VelocityBeforeContacts = ToNx(velocity);
}

// --- Sweeps -----------------------------------------------------------------------------

namespace
{
// Receives the hits of one swept shape. With NX_SF_ALL_HITS they go into the shared vector,
// otherwise the nearest is kept in best. Hit fractions lie within 0 and 1, so a bestFraction of 2
// means nothing was hit.
struct SweepCollector : btCollisionWorld::ConvexResultCallback
{
    const btCollisionObject* self;
    NxU32 flags;
    std::vector<NxSweepQueryHit>* hits;
    ShapeData* sweepShape;
    NxReal bestFraction = 2;
    NxSweepQueryHit best;

    // Replaces Bullet's group and mask test: the sweeping actor itself and objects without an
    // actor are left out, and the flags choose between dynamic and static ones.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self)
            return false;
        const ActorImpl* actor = static_cast<const ActorImpl*>(object->getUserPointer());
        if (actor == nullptr)
            return false;
        const bool dynamic = actor->isDynamic();
        return dynamic ? (flags & NX_SF_DYNAMICS) != 0 : (flags & NX_SF_STATICS) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->isCompound() && result.m_localShapeInfo != nullptr)
            shape = static_cast<const btCompoundShape*>(shape)->getChildShape(result.m_localShapeInfo->m_triangleIndex);
        ShapeData* hitShape = ShapeOf(shape);
        // Returning the fraction unchanged passes over this hit without shortening the sweep, so
        // shapes behind a trigger are still found.
        if (hitShape == nullptr || hitShape->IsTrigger())
            return m_closestHitFraction;
        NxSweepQueryHit hit;
        hit.t = result.m_hitFraction;
        hit.hitShape = hitShape->self;
        hit.sweepShape = sweepShape->self;
        hit.point = ToNx(result.m_hitPointLocal);
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hit.normal = ToNx(normal);
        if (flags & NX_SF_ALL_HITS)
        {
            hits->push_back(hit);
            // The fraction stays as it was, so that Bullet goes on to report hits farther away.
            return m_closestHitFraction;
        }
        if (hit.t < bestFraction)
        {
            bestFraction = hit.t;
            best = hit;
        }
        // Shortens the sweep to this hit, which lets Bullet skip whatever lies beyond it.
        m_closestHitFraction = result.m_hitFraction;
        return result.m_hitFraction;
    }
};
}

// Sweeps each convex solid shape on its own along the motion, without turning it, and gathers the
// hits of all of them. Without NX_SF_ALL_HITS one hit at most remains, the nearest over all
// shapes. Each hit's t is the fraction of the motion covered.
NxU32 ActorImpl::linearSweep(const NxVec3& motion, NxU32 flags, void* userData, NxU32 maxHits, NxSweepQueryHit* hits,
                             NxUserEntityReport<NxSweepQueryHit>* callback)
{
    std::vector<NxSweepQueryHit> found;
    NxSweepQueryHit closest;
    bool haveClosest = false;
    for (ShapeData* shape : m_Shapes)
    {
        // Only convex shapes sweep (a triangle mesh is never on a body).
        if (shape->IsTrigger() || shape->Convex() == nullptr)
            continue;
        const btTransform from = ToBt(ShapeGlobalPose(*shape));
        btTransform to = from;
        to.setOrigin(from.getOrigin() + ToBt(motion));
        SweepCollector collector;
        collector.self = m_Body.get();
        collector.flags = flags;
        collector.hits = &found;
        collector.sweepShape = shape;
        m_Scene.World().convexSweepTest(shape->Convex(), from, to, collector);
        // Every shape has its own collector, so their best hits are compared here; on a tie the
        // earlier shape wins.
        if (!(flags & NX_SF_ALL_HITS) && collector.bestFraction <= 1 && (!haveClosest || collector.best.t < closest.t))
        {
            closest = collector.best;
            haveClosest = true;
        }
    }
    if (!(flags & NX_SF_ALL_HITS) && haveClosest)
        found.push_back(closest);
    // The array takes at most maxHits, while the callback gets all hits in one call. With 5 found
    // and maxHits 3 the result is 3 and the callback sees 5; without an array the result is 0.
    NxU32 written = 0;
    for (NxSweepQueryHit& hit : found)
    {
        hit.userData = userData;
        if (written < maxHits && hits != nullptr)
            hits[written++] = hit;
    }
    // The hits passed live in a local vector, so the callback must copy what it wants to keep.
    if (callback != nullptr && !found.empty())
        callback->onEvent(NxU32(found.size()), found.data());
    return written;
}
}

/*
 * Builds the fixed, revolute, D6 and distance joints on top of Bullet's constraints. A descriptor
 * is checked, createJoint picks the class by type, and Build then turns anchors, axes and normals
 * into frames and has the class's MakeConstraint create the Bullet object. BeforeStep must run
 * ahead of the solver, since it clears the force feedback and applies the forces that Bullet's
 * rows don't supply; AfterStep may put bodies back, and BreakJoints compares the gathered feedback
 * with the break limits. Described kinds keep their values in m_Desc, from which Apply refreshes
 * the live constraint.
 */
#include "Kits/Physics/NxBulletShapes.h"

#include <algorithm>
#include <cmath>

// --- Descriptors ------------------------------------------------------------------------

void NxJointDesc::setToDefault()
{
    for (int i = 0; i < 2; ++i)
    {
        // With both actors null the default descriptor fails isValid, so a caller has to name at
        // least one actor. The default axis and normal already meet its unit length and right
        // angle checks.
        actor[i] = nullptr;
        localNormal[i].set(1, 0, 0);
        localAxis[i].set(0, 0, 1);
        localAnchor[i].set(0, 0, 0);
    }
    // CheckBreak breaks a joint only above these limits, so the largest real means a joint that in
    // practice holds.
    maxForce = maxTorque = NX_MAX_REAL;
    solverExtrapolationFactor = 1;
    useAccelerationSpring = 0;
    jointFlags = NX_JF_VISUALIZATION;
    userData = nullptr;
    name = nullptr;
}

void NxJointDesc::setGlobalAnchor(const NxVec3& anchor)
{
    // The actors must be set before this call, because the anchor is converted with the poses they
    // have now. For an unrotated actor at (5,0,0) the anchor (6,0,0) becomes (1,0,0); a null actor
    // stands for the world and keeps the global point.
    for (int i = 0; i < 2; ++i)
        localAnchor[i] = actor[i] != nullptr ? actor[i]->getGlobalPose().inverseRT() * anchor : anchor;
}

void NxJointDesc::setGlobalAxis(const NxVec3& axis)
{
    // A normal perpendicular to the axis, in world space first.
    NxVec3 normal = std::fabs(axis.x) < 0.9f ? NxVec3(1, 0, 0).cross(axis) : NxVec3(0, 1, 0).cross(axis);
    // The cross product is as long as the sine of the angle between the two vectors, so it needs
    // scaling to unit length. Switching the helper from x to y at 0.9 keeps that sine above about
    // 0.43 for a unit axis. The axis (0,0,1) gives the normal (0,-1,0).
    const NxReal length = normal.magnitude();
    // A zero axis gives a zero normal, which is left alone here instead of being divided by zero;
    // isValid then refuses it.
    if (length > 0)
        normal = normal * (1 / length);
    for (int i = 0; i < 2; ++i)
    {
        // Directions only turn and take no translation, so the transposed orientation, the inverse
        // of a rotation, is enough.
        const NxMat33 toLocal = actor[i] != nullptr ? actor[i]->getGlobalOrientation().transposed() : NxMat33();
        localAxis[i] = toLocal * axis;
        localNormal[i] = toLocal * normal;
    }
}

bool NxJointDesc::isValid() const
{
    // This also refuses two null actors. Build relies on that, since it needs one real actor as
    // the constraint's first body.
    if (actor[0] == actor[1])
        return false;
    // Two immovable sides would leave the joint nothing to move, so one actor has to be dynamic.
    const bool dynamic = (actor[0] != nullptr && actor[0]->isDynamic()) || (actor[1] != nullptr && actor[1]->isDynamic());
    if (!dynamic)
        return false;
    // This only bounds the enum. A type within the range may still be refused by the switch in
    // createJoint.
    if (type > NX_JOINT_D6)
        return false;
    for (int i = 0; i < 2; ++i)
    {
        // Finiteness is tested first because comparisons with NaN are false, so a NaN would slip
        // through the tolerance tests that follow. Those allow 0.1 on the squared length, which is
        // a length of about 0.95 to 1.05.
        if (!localAnchor[i].isFinite() || !localAxis[i].isFinite() || !localNormal[i].isFinite())
            return false;
        // Unit axis and normal, at right angles.
        if (std::fabs(localAxis[i].magnitudeSquared() - 1) > 0.1f || std::fabs(localNormal[i].magnitudeSquared() - 1) > 0.1f ||
            std::fabs(localAxis[i].dot(localNormal[i])) > 0.1f)
            return false;
    }
    // The range is written as a negated "inside" test so that a NaN factor is refused too.
    if (!(solverExtrapolationFactor >= 0.5f && solverExtrapolationFactor <= 2) || useAccelerationSpring > 1)
        return false;
    return maxForce > 0 && maxTorque > 0;
}

void NxRevoluteJointDesc::setToDefault()
{
    NxJointDesc::setToDefault();
    limit = NxJointLimitPairDesc();
    motor = NxMotorDesc();
    spring = NxSpringDesc();
    projectionDistance = 1;
    projectionAngle = 0.0872f;
    flags = 0;
    projectionMode = 0;
}

bool NxRevoluteJointDesc::isValid() const
{
    if (projectionDistance < 0 || projectionAngle < 0.02f)
        return false;
    // Restitution and hardness must lie in 0 to 1 on both ends, and the negated form refuses NaN.
    // The check runs whether or not the limit flag is set, so unused limits must hold legal values
    // as well.
    for (const NxJointLimitDesc* l : {&limit.low, &limit.high})
        if (!(l->restitution >= 0 && l->restitution <= 1) || !(l->hardness >= 0 && l->hardness <= 1))
            return false;
    // Low and high may be equal, which pins the angle; a low of 0.5 with a high of -0.5 is
    // refused.
    if (limit.low.value > limit.high.value || motor.maxForce < 0 || spring.spring < 0 || spring.damper < 0)
        return false;
    return NxJointDesc::isValid();
}

void NxDistanceJointDesc::setToDefault()
{
    NxJointDesc::setToDefault();
    maxDistance = minDistance = 0;
    spring = NxSpringDesc();
    flags = 0;
}

bool NxDistanceJointDesc::isValid() const
{
    if (maxDistance < 0 || minDistance < 0 || spring.spring < 0 || spring.damper < 0)
        return false;
    if (maxDistance < minDistance && flags == (NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED))
        return false;
    return NxJointDesc::isValid();
}

void NxD6JointDesc::setToDefault()
{
    NxJointDesc::setToDefault();
    // Every axis starts free, so a D6 joint holds nothing until the caller locks or limits some
    // axis.
    xMotion = yMotion = zMotion = swing1Motion = swing2Motion = twistMotion = NX_D6JOINT_MOTION_FREE;
    linearLimit = swing1Limit = swing2Limit = NxJointLimitSoftDesc();
    twistLimit = NxJointLimitSoftPairDesc();
    xDrive = yDrive = zDrive = swingDrive = twistDrive = slerpDrive = NxJointDriveDesc();
    drivePosition = driveLinearVelocity = driveAngularVelocity = NxVec3(0, 0, 0);
    driveOrientation.id();
    projectionMode = 0;
    projectionDistance = 0.1f;
    projectionAngle = 0.0872f;
    gearRatio = 1;
    flags = 0;
}

bool NxD6JointDesc::isValid() const
{
    const NxReal pi = 3.14159274f;
    const bool twistLocked = twistMotion == NX_D6JOINT_MOTION_LOCKED;
    // The slerp drive turns all three angular axes at once, so none of them may be locked.
    if ((flags & NX_D6JOINT_SLERP_DRIVE) && (twistLocked || swing1Motion == NX_D6JOINT_MOTION_LOCKED ||
                                              swing2Motion == NX_D6JOINT_MOTION_LOCKED))
        return false;
    // Each swing is paired with the motion of the other one, because the widest limit it may have
    // depends on that.
    const struct
    {
        NxU32 motion, other;
        NxReal limit;
    } swings[] = {{swing1Motion, swing2Motion, swing1Limit.value}, {swing2Motion, swing1Motion, swing2Limit.value}};
    for (const auto& swing : swings)
        if (swing.motion == NX_D6JOINT_MOTION_LIMITED)
        {
            if (!(swing.limit >= 0 && swing.limit <= pi))
                return false;
            // Next to a free swing the limit may reach only a quarter turn. A limit of 2.0 is
            // refused when the other swing is free, but accepted when the other is locked or
            // limited, as it is still below pi.
            if (swing.other == NX_D6JOINT_MOTION_FREE && swing.limit > pi / 2)
                return false;
        }
    // The twist range may be lopsided but has to stay within half a turn each way, with low not
    // above high.
    if (twistMotion == NX_D6JOINT_MOTION_LIMITED &&
        !(twistLimit.low.value >= -pi && twistLimit.high.value <= pi && twistLimit.low.value <= twistLimit.high.value))
        return false;
    if ((flags & NX_D6JOINT_GEAR_ENABLED) && twistLocked)
        return false;
    // The motions are unsigned, so comparing with the highest enum value is enough to catch a
    // stray number.
    for (NxU32 motion : {xMotion, yMotion, zMotion, swing1Motion, swing2Motion, twistMotion})
        if (motion > NX_D6JOINT_MOTION_FREE)
            return false;
    return NxJointDesc::isValid();
}

namespace nxbullet
{
namespace
{
// A zero vector can't be normalised; the fallback keeps the frame usable instead of filling it
// with NaN.
btVector3 Unit(const NxVec3& v, const btVector3& fallback)
{
    btVector3 b = ToBt(v);
    return b.length2() > 0 ? b.normalized() : fallback;
}

// A frame at the anchor whose x axis is the joint axis and y axis the normal (made
// perpendicular), in an actor's frame.
btTransform JointFrame(const NxVec3& anchor, const NxVec3& axis, const NxVec3& normal)
{
    const btVector3 x = Unit(axis, btVector3(1, 0, 0));
    // Takes away the part of the normal that runs along the axis. With x = (1,0,0) and the normal
    // (0.6,0.8,0) this leaves (0,0.8,0), which is then scaled to (0,1,0).
    btVector3 y = ToBt(normal) - x * x.dot(ToBt(normal));
    if (y.length2() > 1e-12f)
    {
        y.normalize();
    }
    else
    {
        // The normal is zero or runs along the axis, so any perpendicular has to do. Bullet
        // returns two of them; the second is dropped because z is worked out below.
        btVector3 unused;
        btPlaneSpace1(x, y, unused);
    }
    // Taking z as x cross y makes the frame right-handed, as a rotation matrix must be.
    const btVector3 z = x.cross(y);
    // btMatrix3x3 takes its values row by row, so the three axes are laid out as columns. Later
    // code relies on this when it reads column 0 as the joint axis.
    return btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), ToBt(anchor));
}

// The largest middle angle of Bullet's rotation order, short of its quarter-turn singularity.
const NxReal kMiddleAngle = 1.5f;

// Bullet's six-degree constraint: indices 0..2 the linear axes, 3..5 the angular ones
// (3 about the joint axis). A lower limit above the upper one leaves the axis free.
void SetMotion(btGeneric6DofSpring2Constraint& c, int index, NxU32 motion, NxReal low, NxReal high)
{
    // Locked is the empty range 0 to 0. The arguments low and high count only for a limited axis,
    // so callers may pass whatever they hold for the other motions.
    if (motion == NX_D6JOINT_MOTION_LOCKED)
        c.setLimit(index, 0, 0);
    else if (motion == NX_D6JOINT_MOTION_LIMITED)
        c.setLimit(index, low, high);
    else
        c.setLimit(index, 1, -1);
}

std::unique_ptr<btGeneric6DofSpring2Constraint> MakeSixDof(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                           const btTransform& frameB)
{
    // The rotation order given here is only a start; the D6 joint picks its own in Apply.
    return std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB, RO_XYZ);
}

// The members every kind of joint answers alike, from what JointImpl holds.
template<class Interface, NxJointType Type>
class KitJoint : public Interface, public JointImpl
{
public:
    // Construction makes no Bullet constraint. MakeConstraint is virtual and would not reach the
    // derived class from a base constructor, so createJoint calls Build once the object is
    // complete.
    KitJoint(SceneImpl& scene, const NxJointDesc& desc) : JointImpl(scene, desc) { this->userData = desc.userData; }
    // The object has two bases, Interface and JointImpl. Self gives code that holds only a
    // JointImpl pointer the matching NxJoint, as releaseJoint and BreakJoints need.
    NxJoint& Self() override { return *this; }
    NxJointType getType() const override { return Type; }
    NxJointState getState() const override { return State(); }
    NxActor* getActor(int index) const override { return Actor(index); }
    void setBreakable(NxReal maxForce, NxReal maxTorque) override { SetBreakable(maxForce, maxTorque); }
    void getBreakable(NxReal& maxForce, NxReal& maxTorque) const override { GetBreakable(maxForce, maxTorque); }
    NxScene& getScene() const override { return m_Scene; }
};

// A kind with a descriptor of its own, which the user reads back and loads again.
template<class Interface, NxJointType Type, class Desc>
class DescribedJoint : public KitJoint<Interface, Type>
{
public:
    // The error text is kept as a bare pointer, so it must outlive the joint; the derived classes
    // pass string literals.
    DescribedJoint(SceneImpl& scene, const Desc& desc, const char* loadError)
        : KitJoint<Interface, Type>(scene, desc), m_Desc(desc), m_LoadError(loadError)
    {
    }
    void loadFromDesc(const Desc& desc) override
    {
        // Another pair of actors cannot be taken over: such a descriptor is refused.
        if (!desc.isValid() || desc.actor[0] != this->Actor(0) || desc.actor[1] != this->Actor(1))
        {
            NX_REPORT(NXE_INVALID_PARAMETER, m_LoadError);
            return;
        }
        // Has to come before Build, because MakeConstraint calls Apply, which reads m_Desc and not
        // the argument.
        m_Desc = desc;
        // A broken joint takes over the values for reading back but gets no new constraint, so
        // loading a descriptor doesn't mend it. After Detach both actors are null, and isValid has
        // already refused a descriptor naming none.
        if (this->State() != NX_JS_BROKEN)
            this->Build(desc);
    }
    void saveToDesc(Desc& desc) const override
    {
        // m_Desc supplies the members of this kind. The common ones are then overwritten from
        // JointImpl, because setBreakable changes the break limits there without touching m_Desc.
        desc = m_Desc;
        this->FillCommonDesc(desc);
    }

protected:
    Desc m_Desc;

private:
    const char* m_LoadError;
};

// The fixed joint, which has no descriptor members of its own and so needs neither a stored copy
// nor load and save.
class PlainJoint : public KitJoint<NxJoint, NX_JOINT_FIXED>
{
public:
    PlainJoint(SceneImpl& scene, const NxJointDesc& desc) : KitJoint(scene, desc) {}

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                      const btTransform& frameB) override
    {
        // Holds the pose the two have now.
        const btTransform world = a.getWorldTransform() * frameA;
        // The second frame passed in is not used. It is computed anew so that both frames coincide
        // in the world at this moment: with unrotated bodies at x = 0 and x = 3 and frameA at 1,
        // the second frame sits at -2. Rebuilding would therefore freeze whatever pose the bodies
        // have by then.
        return std::make_unique<btFixedConstraint>(a, b, frameA, b.getWorldTransform().inverse() * world);
    }
};

// A hinge made from the six-degree constraint: only index 3, the turn about the joint axis, is
// left to the limit, motor and spring. Setters go through Change, and getters answer from m_Desc,
// so they work even without a live constraint.
class RevoluteJointImpl : public DescribedJoint<NxRevoluteJoint, NX_JOINT_REVOLUTE, NxRevoluteJointDesc>
{
public:
    RevoluteJointImpl(SceneImpl& scene, const NxRevoluteJointDesc& desc)
        : DescribedJoint(scene, desc, "NxRevoluteJoint::loadFromDesc: the joint descriptor is invalid")
    {
    }
    NxRevoluteJoint* isRevoluteJoint() override { return this; }

    // The values are stored even while NX_RJF_LIMIT_ENABLED is off and begin to act once setFlags
    // turns it on. Motor and spring work the same way.
    void setLimits(const NxJointLimitPairDesc& limits) override { Change([&](auto& d) { d.limit = limits; }); }
    // The return value tells whether the limit is enabled; the values are filled in either way.
    bool getLimits(NxJointLimitPairDesc& limits) const override
    {
        limits = m_Desc.limit;
        return (m_Desc.flags & NX_RJF_LIMIT_ENABLED) != 0;
    }
    void setMotor(const NxMotorDesc& motor) override { Change([&](auto& d) { d.motor = motor; }); }
    bool getMotor(NxMotorDesc& motor) const override
    {
        motor = m_Desc.motor;
        return (m_Desc.flags & NX_RJF_MOTOR_ENABLED) != 0;
    }
    void setSpring(const NxSpringDesc& spring) override { Change([&](auto& d) { d.spring = spring; }); }
    bool getSpring(NxSpringDesc& spring) const override
    {
        spring = m_Desc.spring;
        return (m_Desc.flags & NX_RJF_SPRING_ENABLED) != 0;
    }
    void setFlags(NxU32 flags) override { Change([&](auto& d) { d.flags = flags; }); }
    NxU32 getFlags() const override { return m_Desc.flags; }
    NxReal getAngle() const override
    {
        // The cast holds because MakeConstraint of this class creates nothing but the six-degree
        // constraint.
        auto* c = static_cast<btGeneric6DofSpring2Constraint*>(Constraint());
        if (c == nullptr)
            return 0;
        // Bullet caches the angles, so they are worked out afresh from the current body poses
        // before being read.
        c->calculateTransforms();
        // When actor 0 is the world, the constraint's first body is actor 1, and the sign is
        // turned to keep the angle as seen from actor 0.
        return Swapped() ? -c->getAngle(0) : c->getAngle(0);
    }
    NxReal getVelocity() const override
    {
        auto* c = static_cast<btGeneric6DofSpring2Constraint*>(Constraint());
        if (c == nullptr)
            return 0;
        c->calculateTransforms();
        const btVector3 axis = c->getCalculatedTransformA().getBasis().getColumn(0);
        const btVector3 w = c->getRigidBodyB().getAngularVelocity() - c->getRigidBodyA().getAngularVelocity();
        return Swapped() ? -w.dot(axis) : w.dot(axis);
    }

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                      const btTransform& frameB) override
    {
        auto c = MakeSixDof(a, b, frameA, frameB);
        // The three linear axes and the two angular ones across the hinge are locked, which leaves
        // the turn about the axis.
        for (int i = 0; i < 3; ++i)
            c->setLimit(i, 0, 0);
        c->setLimit(4, 0, 0);
        c->setLimit(5, 0, 0);
        // Works on the new object directly, because Constraint() does not return it until Build
        // has stored the result.
        Apply(*c);
        return c;
    }

private:
    template<class F>
    void Change(F change)
    {
        // The change is tried on a copy, so a refused value leaves both the stored descriptor and
        // the running joint as they were.
        NxRevoluteJointDesc desc = m_Desc;
        change(desc);
        if (!desc.isValid())
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "NxRevoluteJoint: the values are invalid");
            return;
        }
        // Stored before Apply, which reads m_Desc. Without a constraint the values are only kept.
        m_Desc = desc;
        if (Constraint() != nullptr)
            Apply(*static_cast<btGeneric6DofSpring2Constraint*>(Constraint()));
    }

    // Limits, motor and spring about the axis, seen from actor 0 (the constraint's first
    // body turns the angle round when it is actor 1).
    void Apply(btGeneric6DofSpring2Constraint& c)
    {
        const NxReal sign = Swapped() ? -1.0f : 1.0f;
        if (m_Desc.flags & NX_RJF_LIMIT_ENABLED)
        {
            // With swapped bodies the angle changes sign, so the ends are negated and also change
            // places: -0.5 to 1.0 becomes -1.0 to 0.5. Negating alone would put low above high,
            // which frees the axis.
            const NxReal low = Swapped() ? -m_Desc.limit.high.value : m_Desc.limit.low.value;
            const NxReal high = Swapped() ? -m_Desc.limit.low.value : m_Desc.limit.high.value;
            c.setLimit(3, low, high);
            // Bullet takes one bounce value per axis, so the livelier of the two ends is used for
            // both.
            c.setBounce(3, std::max(m_Desc.limit.low.restitution, m_Desc.limit.high.restitution));
        }
        else
        {
            c.setLimit(3, 1, -1);
        }
        // A motor without force counts as off, even with its flag set.
        const bool motor = (m_Desc.flags & NX_RJF_MOTOR_ENABLED) != 0 && m_Desc.motor.maxForce > 0;
        c.enableMotor(3, motor);
        if (motor)
        {
            // The target speed is kept within a million either way, so an extreme value doesn't
            // reach the solver.
            c.setTargetVelocity(3, sign * std::clamp(m_Desc.motor.velTarget, -1e6f, 1e6f));
            c.setMaxMotorForce(3, m_Desc.motor.maxForce);
        }
        const bool spring = (m_Desc.flags & NX_RJF_SPRING_ENABLED) != 0;
        c.enableSpring(3, spring);
        if (spring)
        {
            // The last argument tells Bullet not to lower the stiffness or damping by itself for
            // the sake of stability, so the descriptor's values are used as given.
            c.setStiffness(3, m_Desc.spring.spring, false);
            c.setDamping(3, m_Desc.spring.damper, false);
            c.setEquilibriumPoint(3, sign * m_Desc.spring.targetValue);
        }
        // A sleeping body would not react to new limits or drives until something else woke it. A
        // null entry is the world and has nothing to wake.
        for (NxActor* actor : m_Actors)
            if (actor != nullptr)
                actor->wakeUp(0.4f);
    }
};

// The configurable joint. Bullet's constraint does the locks, hard limits and drives set up in
// Apply; BeforeStep adds the springs of soft limits, and AfterStep does the projection. All three
// read m_Desc.
class D6JointImpl : public DescribedJoint<NxD6Joint, NX_JOINT_D6, NxD6JointDesc>
{
public:
    D6JointImpl(SceneImpl& scene, const NxD6JointDesc& desc)
        : DescribedJoint(scene, desc, "NxD6Joint::loadFromDesc: the joint descriptor is invalid")
    {
    }
    NxD6Joint* isD6Joint() override { return this; }

    void setDriveOrientation(const NxQuat& orientation) override
    {
        // The target is kept even when there is no constraint; otherwise ApplyCurrent sets up the
        // whole constraint again, which also wakes both actors.
        m_Desc.driveOrientation = orientation;
        ApplyCurrent();
    }
    void setDriveAngularVelocity(const NxVec3& velocity) override
    {
        m_Desc.driveAngularVelocity = velocity;
        ApplyCurrent();
    }
    void setDrivePosition(const NxVec3& position) override
    {
        m_Desc.drivePosition = position;
        ApplyCurrent();
    }
    void setDriveLinearVelocity(const NxVec3& velocity) override
    {
        m_Desc.driveLinearVelocity = velocity;
        ApplyCurrent();
    }

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                      const btTransform& frameB) override
    {
        auto c = MakeSixDof(a, b, frameA, frameB);
        Apply(*c);
        return c;
    }

private:
    void ApplyCurrent()
    {
        if (Constraint() != nullptr)
            Apply(*static_cast<btGeneric6DofSpring2Constraint*>(Constraint()));
    }

    // Maps one drive to one Bullet axis: a position drive becomes a spring towards the target, a
    // velocity drive a motor. The two bits are tested separately, so both can act on the same
    // axis. Whatever doesn't act is switched off, which clears the effect of an earlier
    // descriptor.
    static void Drive(btGeneric6DofSpring2Constraint& c, int index, const NxJointDriveDesc& drive, NxReal position,
                      NxReal velocity)
    {
        // A drive without force does nothing.
        const bool acts = drive.forceLimit > 0;
        // A position drive needs a positive spring; with a spring of 0 its damping isn't applied
        // either.
        const bool spring = acts && (drive.driveType & NX_D6JOINT_DRIVE_POSITION) && drive.spring > 0;
        c.enableSpring(index, spring);
        if (spring)
        {
            c.setStiffness(index, drive.spring, false);
            c.setDamping(index, drive.damping, false);
            c.setEquilibriumPoint(index, position);
        }
        const bool motor = acts && (drive.driveType & NX_D6JOINT_DRIVE_VELOCITY);
        c.enableMotor(index, motor);
        if (motor)
        {
            c.setTargetVelocity(index, velocity);
            // The force is capped, as a limit may be as large as the biggest real.
            c.setMaxMotorForce(index, std::min(drive.forceLimit, 1e12f));
        }
    }

    // The six limits as (motion, low, high, soft limit of each side), Bullet's index order.
    struct AxisLimit
    {
        NxU32 motion;
        NxReal low, high;
        // These point into m_Desc, so an AxisLimit must not be kept beyond the call that filled
        // it.
        const NxJointLimitSoftDesc *lowLimit, *highLimit;
    };
    void Limits(AxisLimit (&limits)[6]) const
    {
        const NxD6JointDesc& d = m_Desc;
        // One value serves all three linear axes, each limited on its own. A limit of 0.5
        // therefore allows a box from -0.5 to 0.5 on each limited axis, not a sphere.
        const NxReal r = d.linearLimit.value;
        limits[0] = {d.xMotion, -r, r, &d.linearLimit, &d.linearLimit};
        limits[1] = {d.yMotion, -r, r, &d.linearLimit, &d.linearLimit};
        limits[2] = {d.zMotion, -r, r, &d.linearLimit, &d.linearLimit};
        limits[3] = {d.twistMotion, d.twistLimit.low.value, d.twistLimit.high.value, &d.twistLimit.low, &d.twistLimit.high};
        limits[4] = {d.swing1Motion, -d.swing1Limit.value, d.swing1Limit.value, &d.swing1Limit, &d.swing1Limit};
        limits[5] = {d.swing2Motion, -d.swing2Limit.value, d.swing2Limit.value, &d.swing2Limit, &d.swing2Limit};
    }
    // A spring on either side makes the whole axis soft. Apply and BeforeStep both ask this
    // function, so they agree on which axes Bullet leaves free and the layer pulls on.
    static bool Soft(const AxisLimit& limit)
    {
        return limit.motion == NX_D6JOINT_MOTION_LIMITED && (limit.lowLimit->spring > 0 || limit.highLimit->spring > 0);
    }

    // A limit with a spring gives: beyond it, the layer pulls back with the spring and the
    // damper (Bullet's limits are hard), and Bullet leaves the axis free.
    void BeforeStep(NxReal dt) override
    {
        // The base clears the feedback and must do so in every step, hence before the early
        // returns.
        JointImpl::BeforeStep(dt);
        auto* c = static_cast<btGeneric6DofSpring2Constraint*>(Constraint());
        if (c == nullptr || State() != NX_JS_SIMULATING)
            return;
        AxisLimit limits[6];
        Limits(limits);
        bool any = false;
        for (const AxisLimit& limit : limits)
            any = any || Soft(limit);
        if (!any)
            return;
        // The poses have changed since Bullet last filled its cache, and the pivots, axes and
        // angles below are read from it.
        c->calculateTransforms();
        btRigidBody& a = c->getRigidBodyA();
        btRigidBody& b = c->getRigidBodyB();
        const btVector3 pivotA = c->getCalculatedTransformA().getOrigin();
        const btVector3 pivotB = c->getCalculatedTransformB().getOrigin();
        for (int i = 0; i < 6; ++i)
        {
            const AxisLimit& limit = limits[i];
            if (!Soft(limit))
                continue;
            const bool angular = i >= 3;
            const NxReal value = angular ? c->getAngle(i - 3) : c->getRelativePivotPosition(i);
            // Inside the range no side is chosen and the axis is left alone.
            const NxJointLimitSoftDesc* side = value > limit.high ? limit.highLimit : value < limit.low ? limit.lowLimit : nullptr;
            if (side == nullptr || !(side->spring > 0))
                continue;
            // Linear and swing limits use the same descriptor for both sides, so the pointer alone
            // can't tell which end was passed and the value is compared again. With limits of -1
            // and 1, a value of 1.2 gives 0.2 and a value of -1.3 gives -0.3.
            const NxReal excess = value - (side == limit.highLimit && value > limit.high ? limit.high : limit.low);
            const btVector3 axis =
                angular ? c->getAxis(i - 3) : c->getCalculatedTransformA().getBasis().getColumn(i);
            // Bullet's angles grow as the first body turns about the axis against the second,
            // its linear offsets as the second moves away from the first along it.
            NxReal rate;
            // The two cases subtract the bodies in opposite order so that the rate is the speed at
            // which the value itself grows. With the wrong sign the damping would feed the motion.
            if (angular)
                rate = (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
            else
                rate = (b.getVelocityInLocalPoint(pivotB - b.getCenterOfMassPosition()) -
                        a.getVelocityInLocalPoint(pivotA - a.getCenterOfMassPosition()))
                           .dot(axis);
            // Back towards the limit: on the body whose motion the value follows, the other
            // feels the opposite.
            const NxReal pull = -(side->spring * excess + side->damping * rate);
            // The pull opposes both the excess and its growth. With spring 100, damping 10, an
            // excess of 0.2 and a rate of 0.5 it is -(20 + 5) = -25.
            if (angular)
            {
                a.applyTorque(axis * pull);
                b.applyTorque(-axis * pull);
            }
            else
            {
                // applyForce takes the point relative to the centre of mass, so forces at the
                // pivots also give the turning effect of their levers. Equal and opposite forces
                // keep the pair's momentum unchanged.
                b.applyForce(axis * pull, pivotB - b.getCenterOfMassPosition());
                a.applyForce(-axis * pull, pivotA - a.getCenterOfMassPosition());
            }
            // Applying a force doesn't wake a sleeping body in Bullet.
            a.activate();
            b.activate();
        }
    }

    // Projection: a joint that has come apart by more than the projection distance (along
    // its locked axes), or turned by more than the projection angle (all turns locked), has
    // its second body put back where the joint holds it. Bullet's solver only pulls it
    // back over several steps.
    void AfterStep() override
    {
        auto* c = static_cast<btGeneric6DofSpring2Constraint*>(Constraint());
        const NxD6JointDesc& d = m_Desc;
        if (c == nullptr || State() != NX_JS_SIMULATING || d.projectionMode == NX_JPM_NONE)
            return;
        c->calculateTransforms();
        const btTransform frameA = c->getCalculatedTransformA();
        const btTransform frameB = c->getCalculatedTransformB();
        const btVector3 apart = frameB.getOrigin() - frameA.getOrigin();
        btVector3 lockedApart(0, 0, 0);
        const NxU32 linear[3] = {d.xMotion, d.yMotion, d.zMotion};
        for (int i = 0; i < 3; ++i)
            if (linear[i] == NX_D6JOINT_MOTION_LOCKED)
            {
                const btVector3 axis = frameA.getBasis().getColumn(i);
                // Adds up only the parts of the gap that lie along locked axes. With x locked and
                // y free, a gap of (0.3,2,0) in the first frame counts as (0.3,0,0), so sliding
                // along a free axis never sets off the projection.
                lockedApart += axis * axis.dot(apart);
            }
        // With any turn free or limited there is no single orientation to restore, so the angle is
        // checked only when all three are locked.
        const bool turnsLocked = d.twistMotion == NX_D6JOINT_MOTION_LOCKED &&
                                 d.swing1Motion == NX_D6JOINT_MOTION_LOCKED && d.swing2Motion == NX_D6JOINT_MOTION_LOCKED;
        btQuaternion turn;
        (frameA.getBasis().transpose() * frameB.getBasis()).getRotation(turn);
        const bool turned = turnsLocked && turn.getAngleShortestPath() > d.projectionAngle;
        const bool separated = lockedApart.length() > d.projectionDistance;
        if (!turned && !separated)
            return;
        // The second body moves; with the world in its place, the first.
        btRigidBody& b = c->getRigidBodyB();
        // A zero inverse mass marks a body that the solver can't move, such as Bullet's fixed body
        // for the world.
        const bool moveB = b.getInvMass() > 0;
        btRigidBody& moved = moveB ? b : c->getRigidBodyA();
        btTransform target = moveB ? frameB : frameA;
        // The first body moves along the gap and the second against it; only the locked part is
        // closed.
        if (separated)
            target.setOrigin(target.getOrigin() + (moveB ? -lockedApart : lockedApart));
        if (turned)
            target.setBasis(moveB ? frameA.getBasis() : frameB.getBasis());
        const btTransform offset = moveB ? c->getFrameOffsetB() : c->getFrameOffsetA();
        // The target is where the joint frame should be in the world. That frame is the body pose
        // times the offset, so the body pose is the target times the inverse offset.
        const btTransform pose = target * offset.inverse();
        moved.setWorldTransform(pose);
        // The interpolated pose is set along with the real one, or the body would be shown between
        // its old and new places. Velocities are left as they are.
        moved.setInterpolationWorldTransform(pose);
        // The body was moved outside Bullet's own step, so its box in the broad phase has to be
        // brought up to date here.
        m_Scene.World().updateSingleAabb(&moved);
    }

    void Apply(btGeneric6DofSpring2Constraint& c)
    {
        const NxD6JointDesc& d = m_Desc;
        AxisLimit limits[6];
        Limits(limits);
        // Bullet keeps the middle angle of its order (x, then y or z, then the other) within a
        // quarter turn: the narrower swing takes the middle, so the other may swing to half a
        // turn.
        const auto range = [](const AxisLimit& limit) {
            // A free swing counts as 4.0, more than the pi that isValid allows for a limited one,
            // so it ranks as the wider of the two.
            return limit.motion == NX_D6JOINT_MOTION_LOCKED ? 0.0f
                   : limit.motion == NX_D6JOINT_MOTION_LIMITED ? limit.high
                                                               : 4.0f;
        };
        // With swing1 limited to 2.5 and swing2 to 0.5, swing2 takes the middle and the order
        // becomes x, z, y. Equal ranges keep swing1 in the middle.
        const bool swing2Middle = range(limits[4]) > range(limits[5]);
        c.setRotationOrder(swing2Middle ? RO_XZY : RO_XYZ);
        const int middle = swing2Middle ? 5 : 4;
        // Narrows a limited middle swing, for example from 1.57 to 1.5. A free or locked one is
        // not affected, because SetMotion ignores these numbers for it.
        limits[middle].low = std::max(limits[middle].low, -kMiddleAngle);
        limits[middle].high = std::min(limits[middle].high, kMiddleAngle);
        for (int i = 0; i < 6; ++i)
        {
            // A soft axis is freed in Bullet, or its hard limit would stop the motion before the
            // spring in BeforeStep could give.
            if (Soft(limits[i]))
                c.setLimit(i, 1, -1);
            else
                SetMotion(c, i, limits[i].motion, limits[i].low, limits[i].high);
        }
        c.setBounce(0, d.linearLimit.restitution);
        c.setBounce(1, d.linearLimit.restitution);
        c.setBounce(2, d.linearLimit.restitution);
        c.setBounce(3, std::max(d.twistLimit.low.restitution, d.twistLimit.high.restitution));
        c.setBounce(4, d.swing1Limit.restitution);
        c.setBounce(5, d.swing2Limit.restitution);
        Drive(c, 0, d.xDrive, d.drivePosition.x, d.driveLinearVelocity.x);
        Drive(c, 1, d.yDrive, d.drivePosition.y, d.driveLinearVelocity.y);
        Drive(c, 2, d.zDrive, d.drivePosition.z, d.driveLinearVelocity.z);
        const btVector3 euler = [&] {
            btVector3 angles;
            const btMatrix3x3 m(btQuaternion(d.driveOrientation.x, d.driveOrientation.y, d.driveOrientation.z,
                                             d.driveOrientation.w));
            if (swing2Middle)
                btGeneric6DofSpring2Constraint::matrixToEulerXZY(m, angles);
            else
                m.getEulerZYX(angles[2], angles[1], angles[0]);
            return angles;
        }();
        // With the slerp flag all three turning axes share one drive; otherwise index 3 uses the
        // twist drive and indices 4 and 5 the swing drive.
        const bool slerp = (d.flags & NX_D6JOINT_SLERP_DRIVE) != 0;
        Drive(c, 3, slerp ? d.slerpDrive : d.twistDrive, euler.x(), d.driveAngularVelocity.x);
        Drive(c, 4, slerp ? d.slerpDrive : d.swingDrive, euler.y(), d.driveAngularVelocity.y);
        Drive(c, 5, slerp ? d.slerpDrive : d.swingDrive, euler.z(), d.driveAngularVelocity.z);
        for (NxActor* actor : m_Actors)
            if (actor != nullptr)
                actor->wakeUp(0.4f);
    }
};

// Bullet holds no row for it: the distance is kept by forces at the anchors, applied before
// each step, and the joint breaks on the force it pulls with.
class ForceOnlyConstraint : public btTypedConstraint
{
public:
    // The base class asks for a type from Bullet's own list. What the solver does with this object
    // is settled by the overrides below.
    ForceOnlyConstraint(btRigidBody& a, btRigidBody& b) : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b) {}
    void getInfo1(btConstraintInfo1* info) override
    {
        // With no rows the solver applies nothing and the feedback stays zero. The object still
        // ties the two bodies together in the world, so the collision setting given to
        // addConstraint works as for other joints.
        info->m_numConstraintRows = 0;
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2*) override {}
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }
};

// Keeps the distance between two anchors within a range by applying forces before each step.
// m_Pull carries the size of that force to CheckBreak, because the solver's feedback knows nothing
// of it.
class DistanceJointImpl : public DescribedJoint<NxDistanceJoint, NX_JOINT_DISTANCE, NxDistanceJointDesc>
{
public:
    DistanceJointImpl(SceneImpl& scene, const NxDistanceJointDesc& desc)
        : DescribedJoint(scene, desc, "NxDistanceJoint::loadFromDesc: the joint descriptor is invalid")
    {
    }
    NxDistanceJoint* isDistanceJoint() override { return this; }

    void BeforeStep(NxReal dt) override
    {
        JointImpl::BeforeStep(dt);
        // Reset before the early returns, so a step in which the joint is slack doesn't report the
        // pull of an earlier one.
        m_Pull = 0;
        if (State() != NX_JS_SIMULATING || Constraint() == nullptr)
            return;
        btRigidBody& a = Constraint()->getRigidBodyA();
        btRigidBody& b = Constraint()->getRigidBodyB();
        const btVector3 pa = a.getWorldTransform() * m_AnchorA;
        const btVector3 pb = b.getWorldTransform() * m_AnchorB;
        btVector3 d = pb - pa;
        const NxReal distance = d.length();
        // With the anchors at the same point there is no direction to pull in, and the division
        // below would fail.
        if (distance < 1e-6f)
            return;
        d /= distance;
        // Outside the range by excess (positive: too far apart).
        NxReal excess = 0;
        // A distance of 2.5 with a maximum of 2 gives 0.5; a distance of 0.75 with a minimum of 1
        // gives -0.25. The sign later decides between pulling together and pushing apart.
        if ((m_Desc.flags & NX_DJF_MAX_DISTANCE_ENABLED) && distance > m_Desc.maxDistance)
            excess = distance - m_Desc.maxDistance;
        else if ((m_Desc.flags & NX_DJF_MIN_DISTANCE_ENABLED) && distance < m_Desc.minDistance)
            excess = distance - m_Desc.minDistance;
        if (excess == 0)
            return;
        const btVector3 va = a.getVelocityInLocalPoint(pa - a.getCenterOfMassPosition());
        const btVector3 vb = b.getVelocityInLocalPoint(pb - b.getCenterOfMassPosition());
        // Positive while the anchors move apart, so the damper term resists the motion in both
        // directions.
        const NxReal separating = (vb - va).dot(d);
        NxReal spring = m_Desc.spring.spring, damper = m_Desc.spring.damper;
        if (!(m_Desc.flags & NX_DJF_SPRING_ENABLED))
        {
            // A hard range: a spring stiff enough to close the gap in a few steps.
            const NxReal inverseMass = a.getInvMass() + b.getInvMass();
            // This is the mass the pair shows along a line through both centres: two bodies of
            // mass 2 give 1. If neither body can move it becomes 0, and so does the pull.
            const NxReal mass = inverseMass > 0 ? 1 / inverseMass : 0;
            // The step must be longer than zero. For a mass of 1 and a step of 0.02 the spring is
            // 500 and the damper 25. A gap of 0.1 then gets a force of 50, which adds a speed of 1
            // and closes 0.02, a fifth of the gap, in one step.
            spring = mass * 0.2f / (dt * dt);
            damper = mass * 0.5f / dt;
        }
        const NxReal pull = spring * excess + damper * separating;
        m_Pull = std::fabs(pull);
        // The direction runs from the first anchor to the second, so a positive pull draws the
        // first body towards the second and a negative one pushes them apart.
        const btVector3 force = d * pull;
        a.applyForce(force, pa - a.getCenterOfMassPosition());
        b.applyForce(-force, pb - b.getCenterOfMassPosition());
        if (pull != 0)
        {
            a.activate();
            b.activate();
        }
    }
    NxReal ForceOutsideSolver() const override { return m_Pull; }

protected:
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                      const btTransform& frameB) override
    {
        // The frames are relative to the centres of mass, like the world transforms that
        // BeforeStep multiplies these anchors with.
        m_AnchorA = frameA.getOrigin();
        m_AnchorB = frameB.getOrigin();
        return std::make_unique<ForceOnlyConstraint>(a, b);
    }

private:
    btVector3 m_AnchorA, m_AnchorB;
    NxReal m_Pull = 0;
};

}

JointImpl::JointImpl(SceneImpl& scene, const NxJointDesc& desc)
    : m_Scene(scene), m_MaxForce(desc.maxForce), m_MaxTorque(desc.maxTorque),
      m_SolverExtrapolationFactor(desc.solverExtrapolationFactor), m_UseAccelerationSpring(desc.useAccelerationSpring),
      m_JointFlags(desc.jointFlags), m_Name(desc.name)
{
    m_Actors[0] = desc.actor[0];
    m_Actors[1] = desc.actor[1];
}

JointImpl::~JointImpl()
{
    // Bullet's world keeps a bare pointer to the constraint, so it has to be taken out before the
    // member is destroyed.
    if (m_Constraint != nullptr)
        m_Scene.World().removeConstraint(m_Constraint.get());
}

bool JointImpl::Build(const NxJointDesc& desc)
{
    // Build also serves loadFromDesc on a live joint, so the earlier constraint leaves the world
    // before it is freed.
    if (m_Constraint != nullptr)
    {
        m_Scene.World().removeConstraint(m_Constraint.get());
        m_Constraint.reset();
    }
    for (int i = 0; i < 2; ++i)
    {
        m_LocalAnchor[i] = desc.localAnchor[i];
        m_LocalAxis[i] = desc.localAxis[i];
        m_LocalNormal[i] = desc.localNormal[i];
    }
    // Loading a descriptor thus replaces limits set earlier through setBreakable.
    m_MaxForce = desc.maxForce;
    m_MaxTorque = desc.maxTorque;
    m_JointFlags = desc.jointFlags;
    // The constraint's first body is an actor; the world stands in for a missing one.
    m_Swapped = m_Actors[0] == nullptr;
    // m_Swapped must be settled before MakeConstraint runs, because the revolute joint's Apply
    // reads it there. One of the two actors is always present, since isValid refuses two null
    // ones.
    const int first = m_Swapped ? 1 : 0;
    ActorImpl* a = static_cast<ActorImpl*>(m_Actors[first]);
    ActorImpl* b = static_cast<ActorImpl*>(m_Actors[1 - first]);
    btRigidBody& bodyA = a->Body();
    btRigidBody& bodyB = b != nullptr ? b->Body() : btTypedConstraint::getFixedBody();
    // Frames in Bullet's body frames (the centres of mass).
    const btTransform frameA = ToBt(a->MassFrame().inverseRT()) *
                               JointFrame(m_LocalAnchor[first], m_LocalAxis[first], m_LocalNormal[first]);
    btTransform frameB = JointFrame(m_LocalAnchor[1 - first], m_LocalAxis[1 - first], m_LocalNormal[1 - first]);
    // The mass frame's inverse leads from the actor's own frame to Bullet's. The world has no such
    // frame, so its anchor and axes are used as global values.
    if (b != nullptr)
        frameB = ToBt(b->MassFrame().inverseRT()) * frameB;
    m_Constraint = MakeConstraint(bodyA, bodyB, frameA, frameB);
    if (m_Constraint == nullptr)
        return false;
    // Kept for CheckBreak, which needs the lever from the first body's centre of mass to the
    // anchor.
    m_AnchorInA = frameA.getOrigin();
    // Bullet writes to this member through a pointer, so the constraint must not outlive the
    // joint.
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    // The second argument switches off collisions between the linked bodies, which is the case
    // unless the descriptor asks for them.
    m_Scene.World().addConstraint(m_Constraint.get(), (m_JointFlags & NX_JF_COLLISION_ENABLED) == 0);
    m_State = NX_JS_SIMULATING;
    a->wakeUp(0.4f);
    if (b != nullptr)
        b->wakeUp(0.4f);
    return true;
}

void JointImpl::FillCommonDesc(NxJointDesc& desc) const
{
    for (int i = 0; i < 2; ++i)
    {
        desc.actor[i] = m_Actors[i];
        desc.localAnchor[i] = m_LocalAnchor[i];
        desc.localAxis[i] = m_LocalAxis[i];
        desc.localNormal[i] = m_LocalNormal[i];
    }
    desc.maxForce = m_MaxForce;
    desc.maxTorque = m_MaxTorque;
    desc.solverExtrapolationFactor = m_SolverExtrapolationFactor;
    desc.useAccelerationSpring = m_UseAccelerationSpring;
    desc.jointFlags = m_JointFlags;
    // Self is not const, and the cast is there only to read the user's pointer through it.
    desc.userData = const_cast<JointImpl*>(this)->Self().userData;
    desc.name = m_Name;
}

void JointImpl::Detach()
{
    if (m_Constraint != nullptr)
    {
        m_Scene.World().removeConstraint(m_Constraint.get());
        m_Constraint.reset();
    }
    // Both actors are forgotten even if only one is being released, as half a joint can't act.
    // Later calls find no constraint and do nothing to the bodies.
    m_Actors[0] = m_Actors[1] = nullptr;
    // A joint that was already broken keeps that state.
    if (m_State == NX_JS_SIMULATING)
        m_State = NX_JS_UNBOUND;
}

void JointImpl::SetBreakable(NxReal maxForce, NxReal maxTorque)
{
    // The negated comparisons refuse NaN as well as zero and negative limits.
    if (!(maxForce > 0) || !(maxTorque > 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxJoint::setBreakable: the limits must be positive");
        return;
    }
    m_MaxForce = maxForce;
    m_MaxTorque = maxTorque;
}

void JointImpl::GetBreakable(NxReal& maxForce, NxReal& maxTorque) const
{
    maxForce = m_MaxForce;
    maxTorque = m_MaxTorque;
}

// Overrides call this first, so the feedback is cleared even in a step where they return early.
void JointImpl::BeforeStep(NxReal)
{
    // Bullet adds to the feedback: it starts from zero in every step.
    m_Feedback.m_appliedForceBodyA.setZero();
    m_Feedback.m_appliedTorqueBodyA.setZero();
    m_Feedback.m_appliedForceBodyB.setZero();
    m_Feedback.m_appliedTorqueBodyB.setZero();
}

bool JointImpl::CheckBreak(NxReal dt, NxReal& impulse)
{
    if (m_State != NX_JS_SIMULATING || m_Constraint == nullptr)
        return false;
    // Bullet gives the torque about the body's centre of mass, the lever of the joint's
    // force included; the joint's own torque is taken about its anchor.
    const btRigidBody& body = m_Constraint->getRigidBodyA();
    // The arm from the first body's centre of mass to the anchor, both in world space.
    const btVector3 lever = body.getWorldTransform() * m_AnchorInA - body.getCenterOfMassPosition();
    const btVector3& appliedForce = m_Feedback.m_appliedForceBodyA;
    // The distance joint pulls outside the solver and leaves the feedback at zero, so the larger
    // of the two forces counts.
    const NxReal force = std::max(appliedForce.length(), ForceOutsideSolver());
    // A force of (0,10,0) at a lever of (2,0,0) makes a torque of (0,0,20) by itself. If the
    // feedback holds just that, the joint's own torque is 0 and can't break it.
    const NxReal torque = (m_Feedback.m_appliedTorqueBodyA - lever.cross(appliedForce)).length();
    // Passing either limit breaks the joint; a value equal to its limit still holds.
    if (force <= m_MaxForce && torque <= m_MaxTorque)
        return false;
    m_State = NX_JS_BROKEN;
    // The constraint is only disabled here and stays in the world until the joint is detached or
    // destroyed.
    m_Constraint->setEnabled(false);
    // Force times the step length gives the impulse for the notification: a force of 600 over 0.02
    // gives 12.
    impulse = std::max(force, torque) * dt;
    return true;
}

NxJoint* SceneImpl::createJoint(const NxJointDesc& desc)
{
    if (!desc.isValid())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createJoint: the joint descriptor is invalid");
        return nullptr;
    }
    // A joint links bodies within one Bullet world, so both actors must live in this scene.
    for (NxActor* actor : desc.actor)
        if (actor != nullptr && &actor->getScene() != this)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "createJoint: the actors belong to another scene");
            return nullptr;
        }
    std::unique_ptr<JointImpl> joint;
    // The casts below are unchecked, so the type member must match the class of the descriptor
    // that was passed.
    switch (desc.type)
    {
        case NX_JOINT_FIXED: joint = std::make_unique<PlainJoint>(*this, desc); break;
        case NX_JOINT_REVOLUTE:
            joint = std::make_unique<RevoluteJointImpl>(*this, static_cast<const NxRevoluteJointDesc&>(desc));
            break;
        case NX_JOINT_D6: joint = std::make_unique<D6JointImpl>(*this, static_cast<const NxD6JointDesc&>(desc)); break;
        case NX_JOINT_DISTANCE:
            joint = std::make_unique<DistanceJointImpl>(*this, static_cast<const NxDistanceJointDesc&>(desc));
            break;
        default: NX_REPORT(NXE_INVALID_PARAMETER, "createJoint: this joint type is not supported"); return nullptr;
    }
    // On failure the unique_ptr destroys the joint, which has not entered the scene's list yet.
    if (!joint->Build(desc))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "createJoint: this joint type is not supported");
        return nullptr;
    }
    // The list holds bare pointers. After release() below nothing frees the joint by itself;
    // releaseJoint is what deletes it.
    m_Joints.push_back(joint.get());
    return &joint.release()->Self();
}

void SceneImpl::releaseJoint(NxJoint& joint)
{
    // The caller's NxJoint and the listed JointImpl are different bases of one object, so the
    // addresses are compared through Self.
    auto it = std::find_if(m_Joints.begin(), m_Joints.end(), [&](JointImpl* j) { return &j->Self() == &joint; });
    if (it == m_Joints.end())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "releaseJoint: the joint is not this scene's");
        return;
    }
    JointImpl* impl = *it;
    // Taken off the list before deletion, so no loop over the joints meets a freed one; the
    // destructor removes the constraint from the world.
    m_Joints.erase(it);
    delete impl;
}

void SceneImpl::ReleaseJointsOf(ActorImpl& actor)
{
    // The joint object stays valid for its owner's release; it no longer acts.
    for (JointImpl* joint : m_Joints)
        if (joint->Joins(actor))
            joint->Detach();
}

void SceneImpl::BreakJoints(NxReal dt)
{
    // Broken joints are gathered first and reported afterwards, because releaseJoint erases from
    // m_Joints and would upset a loop running over it.
    std::vector<std::pair<JointImpl*, NxReal>> broken;
    for (JointImpl* joint : m_Joints)
    {
        NxReal impulse = 0;
        if (joint->CheckBreak(dt, impulse))
            broken.emplace_back(joint, impulse);
    }
    // A true answer from the callback asks for the joint to be released. Otherwise, or without a
    // callback, it stays listed as broken, and CheckBreak skips it from then on, so it is reported
    // once.
    for (auto& [joint, impulse] : broken)
        if (m_Notify != nullptr && m_Notify->onJointBreak(impulse, joint->Self()))
            releaseJoint(joint->Self());
}
}

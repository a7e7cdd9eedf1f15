#include "Kits/Physics/NxBulletShapes.h"

#include <algorithm>
#include <cmath>

// --- Descriptors ------------------------------------------------------------------------

void NxJointDesc::setToDefault()
{
    for (int i = 0; i < 2; ++i)
    {
        actor[i] = nullptr;
        localNormal[i].set(1, 0, 0);
        localAxis[i].set(0, 0, 1);
        localAnchor[i].set(0, 0, 0);
    }
    maxForce = maxTorque = NX_MAX_REAL;
    jointFlags = NX_JF_COLLISION_ENABLED;
    userData = nullptr;
    name = nullptr;
}

void NxJointDesc::setGlobalAnchor(const NxVec3& anchor)
{
    for (int i = 0; i < 2; ++i)
        localAnchor[i] = actor[i] != nullptr ? actor[i]->getGlobalPose().inverseRT() * anchor : anchor;
}

void NxJointDesc::setGlobalAxis(const NxVec3& axis)
{
    // A normal perpendicular to the axis, in world space first.
    NxVec3 normal = std::fabs(axis.x) < 0.9f ? NxVec3(1, 0, 0).cross(axis) : NxVec3(0, 1, 0).cross(axis);
    const NxReal length = normal.magnitude();
    if (length > 0)
        normal = normal * (1 / length);
    for (int i = 0; i < 2; ++i)
    {
        const NxMat33 toLocal = actor[i] != nullptr ? actor[i]->getGlobalOrientation().transposed() : NxMat33();
        localAxis[i] = toLocal * axis;
        localNormal[i] = toLocal * normal;
    }
}

bool NxJointDesc::isValid() const
{
    if (actor[0] == actor[1])
        return false;
    const bool dynamic = (actor[0] != nullptr && actor[0]->isDynamic()) || (actor[1] != nullptr && actor[1]->isDynamic());
    if (!dynamic)
        return false;
    for (int i = 0; i < 2; ++i)
        if (!localAnchor[i].isFinite() || !localAxis[i].isFinite() || !localNormal[i].isFinite() ||
            localAxis[i].magnitudeSquared() < 1e-12f)
            return false;
    return maxForce > 0 && maxTorque > 0;
}

namespace nxbullet
{
namespace
{
btVector3 Unit(const NxVec3& v)
{
    btVector3 b = ToBt(v);
    return b.length2() > 0 ? b.normalized() : btVector3(0, 0, 1);
}

// A frame at the anchor whose Z axis is the joint axis, in an actor's frame.
NxMat34 JointFrame(const NxVec3& anchor, const NxVec3& axis, const NxVec3& normal)
{
    const btVector3 z = Unit(axis);
    btVector3 x = ToBt(normal) - z * z.dot(ToBt(normal));
    if (x.length2() > 1e-12f)
    {
        x.normalize();
    }
    else
    {
        btVector3 unused;
        btPlaneSpace1(z, x, unused);
    }
    const btVector3 y = z.cross(x);
    NxMat34 frame;
    frame.M = ToNx(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()));
    frame.t = anchor;
    return frame;
}
}

JointImpl::JointImpl(SceneImpl& scene, const NxJointDesc& desc, std::unique_ptr<btTypedConstraint> constraint,
                     const btVector3& anchorInA)
    : m_Scene(scene), m_Type(desc.type), m_MaxForce(desc.maxForce), m_MaxTorque(desc.maxTorque),
      m_Constraint(std::move(constraint)), m_AnchorInA(anchorInA)
{
    userData = desc.userData;
    m_Actors[0] = desc.actor[0];
    m_Actors[1] = desc.actor[1];
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    m_Scene.World().addConstraint(m_Constraint.get(), (desc.jointFlags & NX_JF_COLLISION_ENABLED) == 0);
}

JointImpl::~JointImpl() { m_Scene.World().removeConstraint(m_Constraint.get()); }

NxScene& JointImpl::getScene() const { return m_Scene; }

void JointImpl::setBreakable(NxReal maxForce, NxReal maxTorque)
{
    if (!(maxForce > 0) || !(maxTorque > 0))
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "NxJoint::setBreakable: the limits must be positive");
        return;
    }
    m_MaxForce = maxForce;
    m_MaxTorque = maxTorque;
}

void JointImpl::getBreakable(NxReal& maxForce, NxReal& maxTorque) const
{
    maxForce = m_MaxForce;
    maxTorque = m_MaxTorque;
}

void JointImpl::BeforeStep()
{
    // Bullet adds to the feedback: it starts from zero in every step.
    m_Feedback.m_appliedForceBodyA.setZero();
    m_Feedback.m_appliedTorqueBodyA.setZero();
    m_Feedback.m_appliedForceBodyB.setZero();
    m_Feedback.m_appliedTorqueBodyB.setZero();
}

bool JointImpl::CheckBreak(NxReal dt, NxReal& impulse)
{
    if (m_State != NX_JS_SIMULATING)
        return false;
    // Bullet gives the torque about the body's centre of mass, the lever of the joint's
    // force included; the joint's own torque is taken about its anchor.
    const btRigidBody& body = m_Constraint->getRigidBodyA();
    const btVector3 lever = body.getWorldTransform() * m_AnchorInA - body.getCenterOfMassPosition();
    const btVector3& appliedForce = m_Feedback.m_appliedForceBodyA;
    const NxReal force = appliedForce.length();
    const NxReal torque = (m_Feedback.m_appliedTorqueBodyA - lever.cross(appliedForce)).length();
    if (force <= m_MaxForce && torque <= m_MaxTorque)
        return false;
    m_State = NX_JS_BROKEN;
    m_Constraint->setEnabled(false);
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
    for (NxActor* actor : desc.actor)
        if (actor != nullptr && &actor->getScene() != this)
        {
            NX_REPORT(NXE_INVALID_PARAMETER, "createJoint: the actors belong to another scene");
            return nullptr;
        }
    // The constraint's first body is an actor; the world stands in for a missing one.
    NxJointDesc placed = desc;
    if (placed.actor[0] == nullptr)
    {
        std::swap(placed.actor[0], placed.actor[1]);
        std::swap(placed.localAnchor[0], placed.localAnchor[1]);
        std::swap(placed.localAxis[0], placed.localAxis[1]);
        std::swap(placed.localNormal[0], placed.localNormal[1]);
    }
    ActorImpl* a = static_cast<ActorImpl*>(placed.actor[0]);
    ActorImpl* b = static_cast<ActorImpl*>(placed.actor[1]);
    btRigidBody& bodyA = a->Body();
    btRigidBody& bodyB = b != nullptr ? b->Body() : btTypedConstraint::getFixedBody();
    // Frames in Bullet's body frames (the centres of mass).
    const NxMat34 frameA = a->MassFrame().inverseRT() *
                           JointFrame(placed.localAnchor[0], placed.localAxis[0], placed.localNormal[0]);
    NxMat34 frameB = JointFrame(placed.localAnchor[1], placed.localAxis[1], placed.localNormal[1]);
    if (b != nullptr)
        frameB = b->MassFrame().inverseRT() * frameB;
    std::unique_ptr<btTypedConstraint> constraint;
    switch (desc.type)
    {
        case NX_JOINT_FIXED:
        {
            // Holds the pose the two have now.
            const NxMat34 world = a->getGlobalPose() * a->MassFrame() * frameA;
            const NxMat34 bodyPoseB = b != nullptr ? b->getGlobalPose() * b->MassFrame() : NxMat34();
            frameB = bodyPoseB.inverseRT() * world;
            constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, ToBt(frameA), ToBt(frameB));
            break;
        }
        case NX_JOINT_REVOLUTE:
            constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, ToBt(frameA), ToBt(frameB));
            break;
        default: NX_REPORT(NXE_INVALID_PARAMETER, "createJoint: this joint type is not supported"); return nullptr;
    }
    JointImpl* joint = new JointImpl(*this, desc, std::move(constraint), ToBt(frameA.t));
    m_Joints.push_back(joint);
    a->wakeUp(0.4f);
    if (b != nullptr)
        b->wakeUp(0.4f);
    return joint;
}

void SceneImpl::releaseJoint(NxJoint& joint)
{
    auto it = std::find(m_Joints.begin(), m_Joints.end(), &joint);
    if (it == m_Joints.end())
    {
        NX_REPORT(NXE_INVALID_PARAMETER, "releaseJoint: the joint is not this scene's");
        return;
    }
    m_Joints.erase(it);
    delete static_cast<JointImpl*>(&joint);
}

void SceneImpl::ReleaseJointsOf(ActorImpl& actor)
{
    for (size_t i = 0; i < m_Joints.size();)
        if (m_Joints[i]->Joins(actor))
        {
            delete m_Joints[i];
            m_Joints.erase(m_Joints.begin() + i);
        }
        else
        {
            ++i;
        }
}

void SceneImpl::BreakJoints(NxReal dt)
{
    std::vector<std::pair<JointImpl*, NxReal>> broken;
    for (JointImpl* joint : m_Joints)
    {
        NxReal impulse = 0;
        if (joint->CheckBreak(dt, impulse))
            broken.emplace_back(joint, impulse);
    }
    for (auto& [joint, impulse] : broken)
        if (m_Notify != nullptr && m_Notify->onJointBreak(impulse, *joint))
            releaseJoint(*joint);
}
}

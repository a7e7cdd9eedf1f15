#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/NxConversions.h"

#include <cmath>
#include <limits>

namespace
{
NxRevoluteJointDesc KitDesc(const HingeJoint& hinge)
{
    NxRevoluteJointDesc desc;
    EXPECT_NE(hinge.GetKitJoint(), nullptr);
    if (hinge.GetKitJoint() != nullptr)
        hinge.GetKitJoint()->isRevoluteJoint()->saveToDesc(desc);
    return desc;
}

template<class Desc, class Component>
Desc KitDescOf(const Component& joint)
{
    Desc desc;
    NxJoint* kit = joint.GetKitJoint();
    EXPECT_NE(kit, nullptr);
    if (kit != nullptr)
    {
        if constexpr (std::is_same_v<Desc, NxDistanceJointDesc>)
            kit->isDistanceJoint()->saveToDesc(desc);
        else
            kit->isD6Joint()->saveToDesc(desc);
    }
    return desc;
}

void ExpectVec(const NxVec3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5) << what;
    EXPECT_NEAR(v.y, y, 1e-5) << what;
    EXPECT_NEAR(v.z, z, 1e-5) << what;
}

class JointTest : public PhysicsTest
{
protected:
    // A body of 2 x 0.2 x 0.2 whose hinge sits at its left end, turning about z.
    HingeJoint& Plank(GameObject*& plank)
    {
        plank = &Make("Plank", Vector3f(1, 5, 0));
        TransformOf(*plank).SetLocalScale(Vector3f(2, 0.2f, 0.2f));
        Add<BoxCollider>(*plank);
        HingeJoint& hinge = Add<HingeJoint>(*plank);
        hinge.SetAnchor(Vector3f(-0.5f, 0, 0));
        hinge.SetAxis(Vector3f(0, 0, 1));
        return hinge;
    }
};
}

// The default joint on an unrotated body at (2, 3, 4) held to the world: its own frame at
// the body's origin, the world's at (2, 3, 4), both with axis x and normal y.
TEST_F(JointTest, TheDefaultFramesHoldTheBodyAtItsOriginWithAxisXAndNormalY)
{
    GameObject& body = Make("Body", Vector3f(2, 3, 4));
    HingeJoint& hinge = Add<HingeJoint>(body);
    ASSERT_NE(body.QueryComponent<Rigidbody>(), nullptr) << "a joint brings its rigidbody";
    const NxRevoluteJointDesc desc = KitDesc(hinge);
    ExpectVec(desc.localAnchor[0], 0, 0, 0, "own anchor");
    ExpectVec(desc.localAxis[0], 1, 0, 0, "own axis");
    ExpectVec(desc.localNormal[0], 0, 1, 0, "own normal");
    ExpectVec(desc.localAnchor[1], 2, 3, 4, "world anchor");
    ExpectVec(desc.localAxis[1], 1, 0, 0, "world axis");
    ExpectVec(desc.localNormal[1], 0, 1, 0, "world normal");
    EXPECT_EQ(desc.actor[0], body.QueryComponent<Rigidbody>()->GetActor());
    EXPECT_EQ(desc.actor[1], nullptr);
    EXPECT_EQ(desc.maxForce, NX_MAX_REAL) << "an endless break force";
    EXPECT_EQ(desc.userData, &hinge);
    EXPECT_EQ(desc.jointFlags & NX_JF_COLLISION_ENABLED, 0u) << "jointed bodies do not collide";

    // An anchor of (0, 2, 0) under a y scale of 0.5 lies one unit up; an empty axis is x.
    TransformOf(body).SetLocalScale(Vector3f(1, 0.5f, 1));
    hinge.SetAnchor(Vector3f(0, 2, 0));
    hinge.SetAxis(Vector3f(0, 0, 0));
    const NxRevoluteJointDesc moved = KitDesc(hinge);
    ExpectVec(moved.localAnchor[0], 0, 1, 0, "scaled anchor");
    ExpectVec(moved.localAxis[0], 1, 0, 0, "empty axis");
}

// Degrees become radians as (x / 360) 2 pi in single precision: 90 -> 1.5707964,
// -30 -> -0.52359879 (the pair reordered, each with its own bounce), 180 -> 3.1415927,
// 45 -> 0.78539819.
TEST_F(JointTest, HingeValuesReachTheKitInRadiansWithTheLimitsOrdered)
{
    GameObject& body = Make("Body");
    HingeJoint& hinge = Add<HingeJoint>(body);
    JointLimits limits;
    limits.min = 90;
    limits.minBounce = 0.25f;
    limits.max = -30;
    limits.maxBounce = 0.75f;
    hinge.SetLimits(limits);
    JointMotor motor;
    motor.targetVelocity = 180;
    motor.force = 10;
    hinge.SetMotor(motor);
    JointSpring spring;
    spring.spring = 3;
    spring.damper = 0.5f;
    spring.targetPosition = 45;
    hinge.SetSpring(spring);
    hinge.SetUseMotor(true);
    hinge.SetUseLimits(true);

    const NxRevoluteJointDesc desc = KitDesc(hinge);
    EXPECT_FLOAT_EQ(desc.limit.low.value, -0.52359879f);
    EXPECT_FLOAT_EQ(desc.limit.low.restitution, 0.75f);
    EXPECT_FLOAT_EQ(desc.limit.high.value, 1.5707964f);
    EXPECT_FLOAT_EQ(desc.limit.high.restitution, 0.25f);
    EXPECT_FLOAT_EQ(desc.motor.velTarget, 3.1415927f);
    EXPECT_FLOAT_EQ(desc.motor.maxForce, 10);
    EXPECT_FLOAT_EQ(desc.spring.targetValue, 0.78539819f);
    EXPECT_EQ(desc.flags, unsigned(NX_RJF_MOTOR_ENABLED | NX_RJF_LIMIT_ENABLED));
    hinge.SetUseLimits(false);
    EXPECT_EQ(KitDesc(hinge).flags, unsigned(NX_RJF_MOTOR_ENABLED)) << "the other bits stay";
}

// Values the kit refuses leave the component without a kit joint: a bounce of 1.5, a break
// force of 0. The getters still answer what was set.
TEST_F(JointTest, AnInvalidBounceOrABreakForceOfZeroMakesNoJoint)
{
    const struct
    {
        const char* what;
        float minBounce, breakForce;
    } cases[] = {{"bounce 1.5", 1.5f, std::numeric_limits<float>::infinity()}, {"break force 0", 0, 0}};
    for (const auto& c : cases)
    {
        GameObject& body = Make("Body");
        HingeJoint& hinge = Add<HingeJoint>(body);
        body.Deactivate(kNormalDeactivate);
        EXPECT_EQ(hinge.GetKitJoint(), nullptr) << c.what << ": released when deactivated";
        JointLimits limits;
        limits.minBounce = c.minBounce;
        hinge.SetLimits(limits);
        hinge.SetBreakForce(c.breakForce);
        LogCapture log;
        body.Activate();
        EXPECT_EQ(hinge.GetKitJoint(), nullptr) << c.what;
        EXPECT_TRUE(log.Contains("createJoint: the joint descriptor is invalid")) << c.what;
        EXPECT_EQ(hinge.GetLimits().minBounce, c.minBounce);
        EXPECT_EQ(hinge.GetAngle(), 0);
        EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 0u);
    }
}

// The plank swings down from level about its left end: its angle reaches a quarter turn,
// where the limit at 90 degrees stops it, and the velocity read back is the angle's rate.
TEST_F(JointTest, AHingedPlankSwingsAQuarterTurnAndReadsItsAngleAndVelocity)
{
    GameObject* plank = nullptr;
    HingeJoint& hinge = Plank(plank);
    JointLimits limits;
    limits.min = -90;
    limits.max = 90;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    EXPECT_NEAR(hinge.GetAngle(), 0, 0.01f);
    float previous = hinge.GetAngle();
    for (int n = 0; n < 15; ++n)
    {
        m_Manager->Simulate(0.02f);
        const float angle = hinge.GetAngle();
        // The rate over the step lies between the velocities at its ends (a falling plank
        // speeds up); the one at the end is at least the mean.
        EXPECT_GE(std::fabs(hinge.GetVelocity()) + 1, std::fabs(angle - previous) / 0.02f) << n;
        previous = angle;
    }
    for (int n = 0; n < 200; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_NEAR(std::fabs(hinge.GetAngle()), 90, 3);
    EXPECT_NEAR(hinge.GetVelocity(), 0, 5);
    // Hanging down from the hinge at (0, 5, 0): the plank's centre is 1 below it.
    const Vector3f centre = TransformOf(*plank).GetPosition();
    EXPECT_NEAR(centre.x, 0, 0.05f);
    EXPECT_NEAR(centre.y, 4, 0.05f);
}

TEST_F(JointTest, AMotorTurnsThePlankAtItsSetSpeed)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject* plank = nullptr;
    HingeJoint& hinge = Plank(plank);
    JointMotor motor;
    motor.targetVelocity = 90;
    motor.force = 100;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    for (int n = 0; n < 25; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_NEAR(std::fabs(hinge.GetVelocity()), 90, 2);
    const float before = hinge.GetAngle();
    for (int n = 0; n < 25; ++n)
        m_Manager->Simulate(0.02f);
    // Half a second at 90 degrees per second.
    EXPECT_NEAR(std::fabs(hinge.GetAngle() - before), 45, 2);
}

// A body of mass 1 held against gravity: the joint bears 9.81 N at the body's centre and
// no torque; hung from a point 1 m aside, 9.81 N m. Each limit breaks it alone, and the
// component goes in the step that breaks it.
TEST_F(JointTest, AFixedJointBreaksOnItsForceOrItsTorqueLimitAndItsComponentGoes)
{
    const struct
    {
        float side, force, torque;
        bool breaks;
    } cases[] = {
        {0, 5, std::numeric_limits<float>::infinity(), true},
        {0, 20, 0.5f, false},
        {1, 20, 5, true},
        {1, 20, 20, false},
    };
    for (const auto& c : cases)
    {
        GameObject& box = Make("Box", Vector3f(0, 5, 0));
        Add<BoxCollider>(box);
        FixedJoint& joint = Add<FixedJoint>(box);
        const int jointID = joint.GetInstanceID();
        joint.SetAnchor(Vector3f(c.side, 0, 0));
        joint.SetBreakForce(c.force);
        joint.SetBreakTorque(c.torque);
        bool gone = false;
        for (int n = 0; n < 10 && !gone; ++n)
        {
            m_Manager->Simulate(0.02f);
            gone = Object::IDToPointerUnlocked(jointID) == nullptr;
        }
        EXPECT_EQ(gone, c.breaks) << c.side << " " << c.force << " " << c.torque;
        if (!c.breaks)
            EXPECT_NEAR(TransformOf(box).GetPosition().y, 5, 0.02f) << "held in place";
        DestroyObjectImmediateChecked(&box);
        EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 0u);
    }
}

// Mend: the connected body is destroyed under a hinge. The kit detaches the joint, which
// stays valid and unbound; the steps go on, and the joint is made anew to the world when
// asked, then released with its component.
TEST_F(JointTest, DestroyingTheConnectedBodyLeavesTheJointDetachedAndSafe)
{
    GameObject& a = Make("A", Vector3f(0, 5, 0));
    HingeJoint& hinge = Add<HingeJoint>(a);
    GameObject& b = Make("B", Vector3f(1, 5, 0));
    Rigidbody& bodyB = Add<Rigidbody>(b);
    hinge.SetConnectedBody(bodyB.GetInstanceID());
    NxJoint* kitJoint = hinge.GetKitJoint();
    ASSERT_NE(kitJoint, nullptr);
    EXPECT_EQ(kitJoint->getActor(1), bodyB.GetActor());
    DestroyObjectImmediateChecked(&b);
    EXPECT_EQ(hinge.GetKitJoint(), kitJoint);
    EXPECT_EQ(kitJoint->getState(), NX_JS_UNBOUND);
    for (int n = 0; n < 5; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_EQ(hinge.GetConnectedBody(), nullptr);
    hinge.SetConnectedBody(0);
    ASSERT_NE(hinge.GetKitJoint(), nullptr);
    EXPECT_EQ(hinge.GetKitJoint()->getState(), NX_JS_SIMULATING);
    EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 1u) << "the detached one was released";
    DestroyObjectImmediateChecked(&hinge);
    EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 0u);
}

// Mend: the bodies of a hinge go away in other orders. Whatever actor the kit releases, it
// detaches the joints on it; the steps go on, and the scene keeps no joint once the
// components are gone. A connected body deactivated and activated again gets a new actor,
// which the joint takes when its connected body is set again.
TEST_F(JointTest, BodiesLeavingInAnyOrderLeaveNoJointBehind)
{
    enum Order
    {
        kConnectedDeactivated,
        kOwnObjectDestroyed,
        kConnectedThenOwnDestroyed,
        kOwnBodyDestroyedFirst
    };
    const struct
    {
        const char* what;
        Order order;
    } cases[] = {{"connected body deactivated and back", kConnectedDeactivated},
                 {"own object destroyed", kOwnObjectDestroyed},
                 {"connected, then own object destroyed", kConnectedThenOwnDestroyed},
                 {"own body destroyed before its joint", kOwnBodyDestroyedFirst}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& a = Make("A", Vector3f(0, 5, 0));
        HingeJoint& hinge = Add<HingeJoint>(a);
        const int hingeID = hinge.GetInstanceID();
        GameObject& b = Make("B", Vector3f(1, 5, 0));
        const int bID = b.GetInstanceID();
        Rigidbody& bodyB = Add<Rigidbody>(b);
        hinge.SetConnectedBody(bodyB.GetInstanceID());
        ASSERT_NE(hinge.GetKitJoint(), nullptr);
        auto steps = [&] {
            for (int n = 0; n < 3; ++n)
                m_Manager->Simulate(0.02f);
        };
        switch (c.order)
        {
        case kConnectedDeactivated:
            b.Deactivate(kNormalDeactivate);
            EXPECT_EQ(hinge.GetKitJoint()->getState(), NX_JS_UNBOUND);
            steps();
            b.Activate();
            hinge.SetConnectedBody(bodyB.GetInstanceID());
            ASSERT_NE(hinge.GetKitJoint(), nullptr);
            EXPECT_EQ(hinge.GetKitJoint()->getState(), NX_JS_SIMULATING);
            EXPECT_EQ(hinge.GetKitJoint()->getActor(1), bodyB.GetActor());
            EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 1u);
            steps();
            DestroyObjectImmediateChecked(&a);
            break;
        case kOwnObjectDestroyed:
            DestroyObjectImmediateChecked(&a);
            break;
        case kConnectedThenOwnDestroyed:
            DestroyObjectImmediateChecked(&b);
            steps();
            DestroyObjectImmediateChecked(&a);
            break;
        case kOwnBodyDestroyedFirst:
            DestroyObjectImmediateChecked(a.QueryComponent<Rigidbody>());
            steps();
            DestroyObjectImmediateChecked(&a);
            break;
        }
        steps();
        EXPECT_EQ(Object::IDToPointerUnlocked(hingeID), nullptr);
        EXPECT_EQ(GetPhysicsScene()->getNbJoints(), 0u);
        if (Object* rest = Object::IDToPointerUnlocked(bID))
            DestroyObjectImmediateChecked(rest);
    }
}

// Held to the world at the pose it had when the joint was made.
TEST_F(JointTest, AFixedJointHoldsItsBodyWhereItWas)
{
    GameObject& box = Make("Box", Vector3f(3, 7, -2));
    Add<BoxCollider>(box);
    Add<FixedJoint>(box);
    for (int n = 0; n < 50; ++n)
        m_Manager->Simulate(0.02f);
    const Vector3f position = TransformOf(box).GetPosition();
    EXPECT_NEAR(position.x, 3, 0.01f);
    EXPECT_NEAR(position.y, 7, 0.01f);
    EXPECT_NEAR(position.z, -2, 0.01f);
}

// A spring joint added at run time: 0, 0.5, 2, 0.2, reaching the kit as the range [0, 0.5]
// with the max, min and spring flags. The pair goes crosswise when the descriptor's minimum
// (0 for a new one) is not below the maximum; negative distances make no joint.
TEST_F(JointTest, SpringJointDefaultsAndTheCrosswiseDistanceRule)
{
    GameObject& body = Make("Body");
    SpringJoint& spring = Add<SpringJoint>(body);
    EXPECT_EQ(spring.GetMinDistance(), 0);
    EXPECT_EQ(spring.GetMaxDistance(), 0.5f);
    EXPECT_EQ(spring.GetSpring(), 2);
    EXPECT_EQ(spring.GetDamper(), 0.2f);
    const NxDistanceJointDesc desc = KitDescOf<NxDistanceJointDesc>(spring);
    EXPECT_EQ(desc.maxDistance, 0.5f);
    EXPECT_EQ(desc.minDistance, 0);
    EXPECT_EQ(desc.flags, 7u);
    EXPECT_EQ(desc.spring.spring, 2);
    EXPECT_EQ(desc.spring.damper, 0.2f);
    DestroyObjectImmediateChecked(&body);

    const struct
    {
        float min, max;
        bool made;
        float kitMax, kitMin;
    } cases[] = {
        {2, 1, true, 1, 2},     // 0 < 1: as set, the inverted pair accepted under flags 7
        {0.3f, 0, true, 0.3f, 0}, // 0 < 0 fails: crosswise
        {-1, 1, false, 0, 0},
        {0, -1, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        GameObject& other = Make("Other");
        SpringJoint& joint = Add<SpringJoint>(other);
        other.Deactivate(kNormalDeactivate);
        joint.SetMinDistance(c.min);
        joint.SetMaxDistance(c.max);
        LogCapture log;
        other.Activate();
        ASSERT_EQ(joint.GetKitJoint() != nullptr, c.made) << c.min << " " << c.max;
        if (c.made)
        {
            const NxDistanceJointDesc made = KitDescOf<NxDistanceJointDesc>(joint);
            EXPECT_EQ(made.maxDistance, c.kitMax) << c.min << " " << c.max;
            EXPECT_EQ(made.minDistance, c.kitMin) << c.min << " " << c.max;
        }
        DestroyObjectImmediateChecked(&other);
    }
}

// A body hung from the world by a stiff spring joint: the distance from its anchor's start
// stays within the range (the spring gives a little beyond the maximum).
TEST_F(JointTest, ASpringJointKeepsTheDistanceWithinItsRange)
{
    GameObject& body = Make("Body", Vector3f(0, 5, 0));
    SpringJoint& spring = Add<SpringJoint>(body);
    spring.SetSpring(2000);
    spring.SetDamper(60);
    spring.SetMaxDistance(1);
    spring.SetMinDistance(0.5f);
    float lowest = 5;
    for (int n = 0; n < 200; ++n)
    {
        m_Manager->Simulate(0.02f);
        lowest = std::min(lowest, TransformOf(body).GetPosition().y);
    }
    // At rest 9.81 N stretches a spring of 2000 N/m by 0.005 beyond the maximum.
    EXPECT_NEAR(TransformOf(body).GetPosition().y, 4 - 0.005f, 0.01f);
    // Reaching the maximum at sqrt(2 g 1) = 4.43 m/s, an undamped spring of 2000 N/m on
    // 1 kg would overshoot by 4.43 / sqrt(2000) = 0.099; the damper keeps it below.
    EXPECT_GT(lowest, 4 - 0.099f) << "never far out of the range";
}

// Twist -20 / 70 and swings 40 / 0 degrees reach the kit as -0.34906587, 1.22173059,
// 0.69813174 and 0 radians with the rotations limited, translations locked and the slerp
// drive chosen; a low twist above the high one is ordered; a stored swing of 200 is
// clamped to 180 on load, and one set at run time is refused by the kit.
TEST_F(JointTest, CharacterJointLimitsReachTheKitInRadiansOrderedAndClamped)
{
    GameObject& body = Make("Body");
    TransformOf(body).SetRotation(Quaternionf(0, 0.38268343f, 0, 0.92387953f));
    CharacterJoint& joint = Add<CharacterJoint>(body);
    NxD6JointDesc desc = KitDescOf<NxD6JointDesc>(joint);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, -0.34906587f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, 1.22173059f);
    EXPECT_FLOAT_EQ(desc.swing1Limit.value, 0.69813174f);
    EXPECT_FLOAT_EQ(desc.swing2Limit.value, 0);
    EXPECT_EQ(desc.xMotion, unsigned(NX_D6JOINT_MOTION_LOCKED));
    EXPECT_EQ(desc.zMotion, unsigned(NX_D6JOINT_MOTION_LOCKED));
    EXPECT_EQ(desc.twistMotion, unsigned(NX_D6JOINT_MOTION_LIMITED));
    EXPECT_EQ(desc.swing1Motion, unsigned(NX_D6JOINT_MOTION_LIMITED));
    EXPECT_EQ(desc.flags, unsigned(NX_D6JOINT_SLERP_DRIVE));
    EXPECT_EQ(desc.slerpDrive.driveType, 0u) << "the drive never acts";
    EXPECT_EQ(desc.slerpDrive.spring, 50);
    const Quaternionf target = joint.GetTargetRotation();
    EXPECT_NEAR(target.y, 0.38268343f, 1e-5) << "the body's rotation is the target";
    EXPECT_NEAR(target.w, 0.92387953f, 1e-5);

    SoftJointLimit low, high;
    low.limit = 50;
    low.bounciness = 0.5f;
    high.limit = 10;
    high.spring = 3;
    joint.SetLowTwistLimit(low);
    joint.SetHighTwistLimit(high);
    desc = KitDescOf<NxD6JointDesc>(joint);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, 0.17453294f);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.spring, 3);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, 0.87266469f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.restitution, 0.5f);

    SoftJointLimit wide;
    wide.limit = 200;
    {
        LogCapture log;
        joint.SetSwing1Limit(wide);
        EXPECT_TRUE(log.Contains("NxD6Joint::loadFromDesc: the joint descriptor is invalid"));
    }
    EXPECT_FLOAT_EQ(KitDescOf<NxD6JointDesc>(joint).swing1Limit.value, 0.69813174f) << "unchanged";
    EXPECT_EQ(joint.GetSwing1Limit().limit, 200) << "stored as set";
    joint.CheckConsistency();
    EXPECT_EQ(joint.GetSwing1Limit().limit, 180);
}

// The map from the component's degrees to the kit: a projection angle of 5 degrees is
// 0.08726647 rad, each limit's angle converted and the twist pair ordered, drives field by
// field, the slerp flag from the rotation drive mode.
TEST_F(JointTest, ConfigurableJointMapsItsValuesOntoTheKitDescriptor)
{
    GameObject& body = Make("Body");
    ConfigurableJoint& joint = Add<ConfigurableJoint>(body);
    joint.SetMotion(ConfigurableJoint::kX, 0);
    joint.SetMotion(ConfigurableJoint::kAngularX, 1);
    joint.SetMotion(ConfigurableJoint::kAngularY, 1);
    SoftJointLimit low, high, swing, linear;
    low.limit = 30;
    low.bounciness = 0.5f;
    high.limit = -60;
    swing.limit = 45;
    linear.limit = 2;
    joint.SetLimit(ConfigurableJoint::kLowAngularXLimit, low);
    joint.SetLimit(ConfigurableJoint::kHighAngularXLimit, high);
    joint.SetLimit(ConfigurableJoint::kAngularYLimit, swing);
    joint.SetLimit(ConfigurableJoint::kLinearLimit, linear);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 10;
    drive.positionDamper = 1;
    drive.maximumForce = 7;
    joint.SetDrive(ConfigurableJoint::kAngularYZDrive, drive);
    joint.SetRotationDriveMode(1);

    const NxD6JointDesc desc = KitDescOf<NxD6JointDesc>(joint);
    EXPECT_FLOAT_EQ(desc.projectionAngle, 0.08726647f);
    EXPECT_FLOAT_EQ(desc.projectionDistance, 0.1f);
    EXPECT_EQ(desc.xMotion, 0u);
    EXPECT_EQ(desc.yMotion, 2u);
    EXPECT_EQ(desc.twistMotion, 1u);
    EXPECT_EQ(desc.swing1Motion, 1u);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.value, -1.0471976f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.value, 0.52359879f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.restitution, 0.5f);
    EXPECT_FLOAT_EQ(desc.swing1Limit.value, 0.78539819f);
    EXPECT_FLOAT_EQ(desc.linearLimit.value, 2) << "a distance, not converted";
    EXPECT_EQ(desc.swingDrive.driveType, 3u);
    EXPECT_FLOAT_EQ(desc.swingDrive.forceLimit, 7);
    EXPECT_EQ(desc.twistDrive.forceLimit, NX_MAX_REAL) << "the reset's endless force";
    EXPECT_EQ(desc.flags, unsigned(NX_D6JOINT_SLERP_DRIVE));
    EXPECT_EQ(desc.actor[0], body.QueryComponent<Rigidbody>()->GetActor());
}

// Combinations the kit refuses make no new joint: the slerp drive with the twist locked, a
// limited swing of 200 degrees, one of 100 with the other swing free (100 is fine when the
// other is limited).
TEST_F(JointTest, InvalidConfigurableCombinationsMakeNoJoint)
{
    const struct
    {
        const char* what;
        int angularX, angularY, angularZ, rotationDriveMode;
        float swing;
        bool made;
    } cases[] = {
        {"slerp with the twist locked", 0, 2, 2, 1, 0, false},
        {"slerp with all free", 2, 2, 2, 1, 0, true},
        {"swing of 200", 2, 1, 1, 0, 200, false},
        {"swing of 100, other free", 2, 1, 2, 0, 100, false},
        {"swing of 100, other limited", 2, 1, 1, 0, 100, true},
    };
    for (const auto& c : cases)
    {
        GameObject& body = Make("Body");
        ConfigurableJoint& joint = Add<ConfigurableJoint>(body);
        body.Deactivate(kNormalDeactivate);
        joint.SetMotion(ConfigurableJoint::kAngularX, c.angularX);
        joint.SetMotion(ConfigurableJoint::kAngularY, c.angularY);
        joint.SetMotion(ConfigurableJoint::kAngularZ, c.angularZ);
        joint.SetRotationDriveMode(c.rotationDriveMode);
        SoftJointLimit swing;
        swing.limit = c.swing;
        joint.SetLimit(ConfigurableJoint::kAngularYLimit, swing);
        joint.SetLimit(ConfigurableJoint::kAngularZLimit, swing);
        LogCapture log;
        body.Activate();
        EXPECT_EQ(joint.GetKitJoint() != nullptr, c.made) << c.what;
        DestroyObjectImmediateChecked(&body);
    }
}

// Configured in world space without a connected body, the bodies change places: actor 0
// is the world (null), actor 1 the own body, and each frame stays with its body.
TEST_F(JointTest, ConfiguredInWorldSpaceTheOwnBodyBecomesActorOne)
{
    GameObject& body = Make("Body", Vector3f(2, 3, 4));
    ConfigurableJoint& joint = Add<ConfigurableJoint>(body);
    joint.SetConfiguredInWorldSpace(true);
    const NxD6JointDesc desc = KitDescOf<NxD6JointDesc>(joint);
    EXPECT_EQ(desc.actor[0], nullptr);
    EXPECT_EQ(desc.actor[1], body.QueryComponent<Rigidbody>()->GetActor());
    ExpectVec(desc.localAnchor[0], 2, 3, 4, "the world's frame");
    ExpectVec(desc.localAnchor[1], 0, 0, 0, "the body's frame");
}

// A position drive with a force limit of 0 does nothing; with force it moves the body.
TEST_F(JointTest, AConfigurableDriveWithoutForceDoesNothing)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    for (float force : {0.0f, 1000.0f})
    {
        GameObject& body = Make("Body", Vector3f(0, 0, 0));
        ConfigurableJoint& joint = Add<ConfigurableJoint>(body);
        JointDrive drive;
        drive.mode = 1;
        drive.positionSpring = 100;
        drive.positionDamper = 10;
        drive.maximumForce = force;
        joint.SetDrive(ConfigurableJoint::kXDrive, drive);
        joint.SetTargetPosition(Vector3f(1, 0, 0));
        for (int n = 0; n < 50; ++n)
            m_Manager->Simulate(0.02f);
        const float moved = Magnitude(TransformOf(body).GetPosition());
        if (force == 0)
            EXPECT_NEAR(moved, 0, 1e-4);
        else
            EXPECT_GT(moved, 0.5f);
        DestroyObjectImmediateChecked(&body);
    }
}

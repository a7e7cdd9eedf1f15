// Joints as the bodies feel them: frames that stay with their bodies, limits as soft or hard
// as they are set, swings as wide as they are allowed and projection.
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
class JointBehaviourTest : public PhysicsTest
{
protected:
    Rigidbody& Body(const char* name, const Vector3f& position, const Quaternionf& rotation)
    {
        GameObject& object = Make(name, position);
        TransformOf(object).SetRotation(rotation);
        Add<BoxCollider>(object);
        Rigidbody& body = Add<Rigidbody>(object);
        body.SetDrag(0);
        body.SetAngularDrag(0);
        return body;
    }

    void Steps(int count)
    {
        for (int n = 0; n < count; ++n)
            m_Manager->Simulate(0.02f);
    }

    static void ExpectAt(const Rigidbody& body, const Vector3f& position, const Quaternionf& rotation,
                         const std::string& what)
    {
        const Vector3f at = body.GetPosition();
        EXPECT_NEAR(at.x, position.x, 1e-3) << what << " " << body.GetGameObject().GetName();
        EXPECT_NEAR(at.y, position.y, 1e-3) << what << " " << body.GetGameObject().GetName();
        EXPECT_NEAR(at.z, position.z, 1e-3) << what << " " << body.GetGameObject().GetName();
        EXPECT_NEAR(std::fabs(Dot(body.GetRotation(), rotation)), 1, 1e-5) << what << " " << body.GetGameObject().GetName();
    }
};

// A configurable joint with every motion locked holds its two bodies (apart, turned) in the
// poses they had when its frames were computed, however it was set up: in the bodies' own
// space or in world space, to a body or to the world, and after the same connected body is
// given again, a new anchor, axis or secondary axis, or a switch to world space. Without
// gravity nothing else moves them.
TEST_F(JointBehaviourTest, ALockedConfigurableJointHoldsItsBodiesWhereverItsFramesWereSetUp)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    const Vector3f positionA(2, 3, 4), positionB(10, 0, 0);
    const Quaternionf rotationA = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f);
    const Quaternionf rotationB = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.8f);
    struct Case
    {
        const char* what;
        bool worldSpace, connected;
        void (*change)(ConfigurableJoint&, Rigidbody& connectedBody);
    };
    const Case cases[] = {
        {"own space", false, true, nullptr},
        {"world space", true, true, nullptr},
        {"world space, to the world", true, false, nullptr},
        {"world space, the same body again", true, true,
         [](ConfigurableJoint& j, Rigidbody& b) { j.SetConnectedBody(b.GetInstanceID()); }},
        {"own space, the same body again", false, true,
         [](ConfigurableJoint& j, Rigidbody& b) { j.SetConnectedBody(b.GetInstanceID()); }},
        {"world space, a new anchor", true, true,
         [](ConfigurableJoint& j, Rigidbody&) { j.SetAnchor(Vector3f(0.5f, -1, 2)); }},
        {"world space, a new axis", true, true, [](ConfigurableJoint& j, Rigidbody&) { j.SetAxis(Vector3f(0, 1, 1)); }},
        {"world space, a new secondary axis", true, true,
         [](ConfigurableJoint& j, Rigidbody&) { j.SetSecondaryAxis(Vector3f(0, 0, 1)); }},
        {"world space to the world, a new anchor", true, false,
         [](ConfigurableJoint& j, Rigidbody&) { j.SetAnchor(Vector3f(0.5f, -1, 2)); }},
        {"own space, a new anchor and axis", false, true,
         [](ConfigurableJoint& j, Rigidbody&) {
             j.SetAnchor(Vector3f(0.5f, -1, 2));
             j.SetAxis(Vector3f(0, 1, 1));
         }},
        {"switched to world space", false, true,
         [](ConfigurableJoint& j, Rigidbody&) { j.SetConfiguredInWorldSpace(true); }},
    };
    for (const Case& c : cases)
    {
        Rigidbody& a = Body("A", positionA, rotationA);
        Rigidbody& b = Body("B", positionB, rotationB);
        ConfigurableJoint& joint = Add<ConfigurableJoint>(a.GetGameObject());
        for (int motion = 0; motion < ConfigurableJoint::kMotionCount; ++motion)
            joint.SetMotion(ConfigurableJoint::Motion(motion), 0);
        joint.SetConfiguredInWorldSpace(c.worldSpace);
        if (c.connected)
            joint.SetConnectedBody(b.GetInstanceID());
        ASSERT_NE(joint.GetKitJoint(), nullptr) << c.what;
        Steps(5);
        if (c.change != nullptr)
            c.change(joint, b);
        ASSERT_NE(joint.GetKitJoint(), nullptr) << c.what;
        Steps(50);
        ExpectAt(a, positionA, rotationA, c.what);
        ExpectAt(b, positionB, rotationB, c.what);
        DestroyGameObjects();
    }
}

// Soft limits of a configurable joint give like springs beyond the limit, hard ones do not.
// A unit box (mass 1) held by a joint to the world, free to turn about x only within +-30
// degrees with a spring of 50 and a damper of 5, is turned by a steady torque of 10: it
// settles where the spring balances the torque, 10 / 50 = 0.2 rad beyond the limit, at
// 0.5236 + 0.2 = 0.7236 rad. With a hard limit it stays at 0.5236. Along x, limited to 0.5
// with a spring of 100 and a damper of 10, a steady force of 20 holds it at 0.5 + 0.2.
TEST_F(JointBehaviourTest, SoftLimitsGiveBeyondTheLimitLikeSpringsAndHardOnesHold)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        const char* what;
        bool angular;
        float spring, damper, push, expected;
    };
    const Case cases[] = {{"soft twist", true, 50, 5, 10, 0.7236f},
                          {"hard twist", true, 0, 0, 10, 0.5236f},
                          {"soft linear", false, 100, 10, 20, 0.7f},
                          {"hard linear", false, 0, 0, 20, 0.5f}};
    for (const Case& c : cases)
    {
        Rigidbody& body = Body("Box", Vector3f(0, 5, 0), Quaternionf(0, 0, 0, 1));
        ConfigurableJoint& joint = Add<ConfigurableJoint>(body.GetGameObject());
        for (int motion = 0; motion < ConfigurableJoint::kMotionCount; ++motion)
            joint.SetMotion(ConfigurableJoint::Motion(motion), 0);
        SoftJointLimit limit;
        limit.spring = c.spring;
        limit.damper = c.damper;
        if (c.angular)
        {
            joint.SetMotion(ConfigurableJoint::kAngularX, 1);
            limit.limit = -30;
            joint.SetLimit(ConfigurableJoint::kLowAngularXLimit, limit);
            limit.limit = 30;
            joint.SetLimit(ConfigurableJoint::kHighAngularXLimit, limit);
        }
        else
        {
            joint.SetMotion(ConfigurableJoint::kX, 1);
            limit.limit = 0.5f;
            joint.SetLimit(ConfigurableJoint::kLinearLimit, limit);
        }
        ASSERT_NE(joint.GetKitJoint(), nullptr) << c.what;
        for (int n = 0; n < 150; ++n)
        {
            if (c.angular)
                body.AddTorque(Vector3f(c.push, 0, 0), kForceModeForce);
            else
                body.AddForce(Vector3f(c.push, 0, 0), kForceModeForce);
            m_Manager->Simulate(0.02f);
        }
        const Quaternionf q = body.GetRotation();
        const float reached = c.angular ? 2 * std::atan2(q.x, q.w) : body.GetPosition().x;
        EXPECT_NEAR(reached, c.expected, 0.01f) << c.what;
        DestroyGameObjects();
    }
}

// A character joint's first swing may reach half a turn (Bullet's middle angle only a
// quarter): a box on a character joint to the world with a swing limit of 150 degrees about
// its swing axis y, the second swing and the twist held at 0, turned at 1.5 rad/s about y,
// turns freely through 1.2 s (1.8 rad, past a quarter turn) and is stopped at 150 degrees
// (2.618 rad).
TEST_F(JointBehaviourTest, ACharacterJointsFirstSwingReachesBeyondAQuarterTurn)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    Rigidbody& body = Body("Limb", Vector3f(0, 5, 0), Quaternionf(0, 0, 0, 1));
    CharacterJoint& joint = Add<CharacterJoint>(body.GetGameObject());
    joint.SetAnchor(Vector3f(0, 0, 0));
    SoftJointLimit limit;
    limit.limit = 150;
    joint.SetSwing1Limit(limit);
    limit.limit = 0;
    joint.SetSwing2Limit(limit);
    joint.SetLowTwistLimit(limit);
    joint.SetHighTwistLimit(limit);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    body.SetAngularVelocity(Vector3f(0, 1.5f, 0));
    const auto swing = [&] {
        const Quaternionf q = body.GetRotation();
        return 2 * std::atan2(q.y, q.w);
    };
    Steps(60);
    EXPECT_NEAR(std::fabs(swing()), 1.8f, 0.02f);
    Steps(90);
    EXPECT_NEAR(std::fabs(swing()), 2.618f, 0.05f);
}

// Projection puts a body that has come off its joint back: a unit box on a configurable
// joint to the world, every motion locked, is moved 1 away or turned 30 degrees. Bullet
// takes back its share (0.2) of that per step, so without projection it is still 0.8 away
// (24 degrees turned) after one step; with projection (distance 0.1, angle 5 degrees) it
// is back within those.
TEST_F(JointBehaviourTest, ProjectionPutsABodyThatCameOffItsJointBack)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        const char* what;
        int mode;
        bool turn;
        float low, high;
    };
    const Case cases[] = {{"moved, projected", 1, false, 0, 0.1f},
                          {"moved, not projected", 0, false, 0.5f, 1},
                          {"turned, projected", 2, true, 0, 5},
                          {"turned, not projected", 0, true, 15, 30}};
    for (const Case& c : cases)
    {
        Rigidbody& body = Body("Box", Vector3f(0, 5, 0), Quaternionf(0, 0, 0, 1));
        ConfigurableJoint& joint = Add<ConfigurableJoint>(body.GetGameObject());
        for (int motion = 0; motion < ConfigurableJoint::kMotionCount; ++motion)
            joint.SetMotion(ConfigurableJoint::Motion(motion), 0);
        joint.SetProjectionMode(c.mode);
        joint.SetProjectionDistance(0.1f);
        joint.SetProjectionAngle(5);
        ASSERT_NE(joint.GetKitJoint(), nullptr) << c.what;
        if (c.turn)
            body.SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 30 * float(M_PI) / 180));
        else
            body.SetPosition(Vector3f(1, 5, 0));
        Steps(1);
        const Quaternionf q = body.GetRotation();
        const float off = c.turn ? 2 * std::atan2(std::fabs(q.z), q.w) * 180 / float(M_PI)
                                 : Magnitude(body.GetPosition() - Vector3f(0, 5, 0));
        EXPECT_GE(off, c.low) << c.what;
        EXPECT_LE(off, c.high) << c.what;
        DestroyGameObjects();
    }
}

// A hinge's limits hold whatever hardness they carry: every hinge the engine makes carries 0
// (a new record, a loaded one, one from a script), and its limits must still stop it. A unit
// box on a hinge to the world about x, limited to +-30 degrees, is turned by a steady torque
// of 10 either way: it stops at the limit, 0.5236 rad, for hardness 0, 0.25 and 1.
TEST_F(JointBehaviourTest, AHingesLimitsHoldWhateverTheirHardness)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        float hardness, push;
    };
    const Case cases[] = {{0, 10}, {0, -10}, {0.25f, 10}, {0.25f, -10}, {1, 10}, {1, -10}};
    for (const Case& c : cases)
    {
        const std::string what = "hardness " + std::to_string(c.hardness) + ", torque " + std::to_string(c.push);
        Rigidbody& body = Body("Box", Vector3f(0, 5, 0), Quaternionf(0, 0, 0, 1));
        HingeJoint& hinge = Add<HingeJoint>(body.GetGameObject());
        hinge.SetAxis(Vector3f(1, 0, 0));
        JointLimits limits;
        limits.min = -30;
        limits.max = 30;
        limits.minHardness = limits.maxHardness = c.hardness;
        hinge.SetLimits(limits);
        hinge.SetUseLimits(true);
        ASSERT_NE(hinge.GetKitJoint(), nullptr) << what;
        for (int n = 0; n < 150; ++n)
        {
            body.AddTorque(Vector3f(c.push, 0, 0), kForceModeForce);
            m_Manager->Simulate(0.02f);
        }
        const Quaternionf q = body.GetRotation();
        EXPECT_NEAR(2 * std::atan2(q.x, q.w), std::copysign(0.5236f, c.push), 0.01f) << what;
        DestroyGameObjects();
    }
}
} // namespace

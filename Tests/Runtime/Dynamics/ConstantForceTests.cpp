/*
 * Checks that a constant force component brings a rigid body with it, clears its vectors on reset,
 * and moves or spins that body by hand-computed amounts. Each motion test sets the vectors, calls
 * FixedUpdate itself and then runs one 0.02 s simulation step, in that order, so the push is
 * handed over before the step that integrates it. Velocities are then read back from the body.
 */
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
}

TEST_F(PhysicsTest, AConstantForceBringsItsBodyAndStartsAtZero)
{
    GameObject& object = Make("Pushed");
    ConstantForce& push = Add<ConstantForce>(object);
    // The test adds no Rigidbody itself, so finding one shows that adding the force created it.
    EXPECT_NE(object.QueryComponent<Rigidbody>(), nullptr);
    push.m_Force = Vector3f(1, 2, 3);
    push.Reset();
    EXPECT_EQ(push.m_Force, Vector3f(0, 0, 0));
    EXPECT_EQ(push.m_RelativeTorque, Vector3f(0, 0, 0));
    EXPECT_TRUE(push.IsAddedToManager());
}

// 10 N up on 1 kg against 9.81 of gravity: one step of 0.02 s gains 0.19 * 0.02 = 0.0038 m/s.
TEST_F(PhysicsTest, AnUpwardConstantForceBeatsGravity)
{
    GameObject& object = Make("Lifted", Vector3f(0, 5, 0));
    Add<BoxCollider>(object);
    ConstantForce& push = Add<ConstantForce>(object);
    Rigidbody& body = *object.QueryComponent<Rigidbody>();
    push.m_Force = Vector3f(0, 10, 0);
    push.FixedUpdate();
    m_Manager->Simulate(0.02f);
    // Gravity alone would give -9.81 * 0.02 = -0.196 m/s, far outside the tolerance.
    EXPECT_NEAR(body.GetVelocity().y, 0.0038f, 2e-4f);
    EXPECT_GT(TransformOf(object).GetPosition().y, 5.0f);
}

// A unit box of 1 kg, turned 90 degrees about z (its x points along world y). Its inertia
// about any axis is (1 + 1) / 12 = 1/6, so a torque of 1 for 0.02 s spins it at 0.12 rad/s.
TEST_F(PhysicsTest, RelativeForcesAndTorquesActInTheBodysFrame)
{
    // Gravity would add -0.196 m/s along y, as large as the 0.2 expected from the forces.
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    // Each case sets one vector. The turn maps local x to world y, so the relative force gives 10
    // * 0.02 = 0.2 along y; it maps local y to world -x, hence -0.12.
    const struct
    {
        Vector3f force, relativeForce, torque, relativeTorque;
        Vector3f velocity, angularVelocity;
    } cases[] = {
        {Vector3f(10, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0.2f, 0, 0),
         Vector3f(0, 0, 0)},
        {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0.2f, 0),
         Vector3f(0, 0, 0)},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0),
         Vector3f(0, 0, 0.12f)},
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0),
         Vector3f(-0.12f, 0, 0)},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        GameObject& object = Make("Turned", Vector3f(float(index++) * 10, 0, 0));
        TransformOf(object).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPI / 2));
        Add<BoxCollider>(object);
        ConstantForce& push = Add<ConstantForce>(object);
        Rigidbody& body = *object.QueryComponent<Rigidbody>();
        push.m_Force = c.force;
        push.m_RelativeForce = c.relativeForce;
        push.m_Torque = c.torque;
        push.m_RelativeTorque = c.relativeTorque;
        push.FixedUpdate();
        m_Manager->Simulate(0.02f);
        // The index was already incremented, so the first case is traced as 1.
        SCOPED_TRACE(index);
        ExpectNear(body.GetVelocity(), c.velocity, 1e-3f);
        // The default angular drag takes off a few thousandths.
        ExpectNear(body.GetAngularVelocity(), c.angularVelocity, 2e-3f);
        DestroyObjectImmediateChecked(&object);
    }
}

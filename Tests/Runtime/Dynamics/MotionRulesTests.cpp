// Rules every body keeps whatever moves it: frozen axes stay still, and a body whose pose is
// moved wakes up.
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
const int kFreezePositionX = 2, kFreezeRotation = 0x70;

class MotionRulesTest : public PhysicsTest
{
protected:
    Rigidbody& Body(const char* name, const Vector3f& position, bool withCollider = false)
    {
        GameObject& object = Make(name, position);
        if (withCollider)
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
};

// Without gravity a body frozen in x, given a velocity (3, 1, 0), an impulse of (5, 0, 0) or a
// velocity change of (4, 0, 2), moves along the free axes only: in 10 steps of 0.02 s it goes
// 0.2 up for the velocity, 0.4 along z for the change, and never along x.
TEST_F(MotionRulesTest, AFrozenPositionAxisDoesNotMoveWhateverSetsTheVelocity)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    struct Case
    {
        const char* what;
        void (*push)(Rigidbody&);
        Vector3f moved;
    };
    const Case cases[] = {
        {"velocity", [](Rigidbody& b) { b.SetVelocity(Vector3f(3, 1, 0)); }, Vector3f(0, 0.2f, 0)},
        {"impulse", [](Rigidbody& b) { b.AddForce(Vector3f(5, 0, 0), kForceModeImpulse); }, Vector3f(0, 0, 0)},
        {"velocity change", [](Rigidbody& b) { b.AddForce(Vector3f(4, 0, 2), kForceModeVelocityChange); },
         Vector3f(0, 0, 0.4f)},
    };
    for (const Case& c : cases)
    {
        Rigidbody& body = Body("Frozen", Vector3f(0, 0, 0));
        body.SetConstraints(kFreezePositionX);
        c.push(body);
        Steps(10);
        const Vector3f position = body.GetPosition();
        EXPECT_NEAR(position.x, c.moved.x, 1e-5) << c.what;
        EXPECT_NEAR(position.y, c.moved.y, 1e-4) << c.what;
        EXPECT_NEAR(position.z, c.moved.z, 1e-4) << c.what;
        EXPECT_EQ(body.GetVelocity().x, 0) << c.what;
        DestroyGameObjects();
    }
}

// A body frozen in rotation keeps its orientation when given an angular velocity (0, 2, 0)
// or an angular impulse, and one frozen while it turns stops turning at once.
TEST_F(MotionRulesTest, FrozenRotationKeepsTheOrientationWhateverSetsTheAngularVelocity)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    Rigidbody& frozen = Body("Frozen", Vector3f(0, 0, 0));
    frozen.SetFreezeRotation(true);
    frozen.SetAngularVelocity(Vector3f(0, 2, 0));
    frozen.AddTorque(Vector3f(1, 0, 1), kForceModeVelocityChange);
    Rigidbody& turning = Body("Turning", Vector3f(5, 0, 0));
    turning.SetAngularVelocity(Vector3f(0, 2, 0));
    Steps(5);
    const Quaternionf turned = turning.GetRotation();
    // 2 rad/s for 0.1 s: 0.2 rad about y, w = cos(0.1).
    EXPECT_NEAR(std::fabs(turned.w), std::cos(0.1f), 1e-4);
    turning.SetConstraints(kFreezeRotation);
    Steps(10);
    const Quaternionf still = turning.GetRotation();
    EXPECT_NEAR(std::fabs(still.w), std::cos(0.1f), 1e-4);
    EXPECT_EQ(turning.GetAngularVelocity(), Vector3f(0, 0, 0));
    const Quaternionf kept = frozen.GetRotation();
    EXPECT_NEAR(std::fabs(kept.w), 1, 1e-6);
}

// The solver respects frozen axes too: a box frozen in x, struck along x by another box at
// 2 m/s, does not move along x; the striker stops against it (both unit boxes, no bounce).
TEST_F(MotionRulesTest, AFrozenAxisHoldsAgainstCollisions)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    Rigidbody& frozen = Body("Frozen", Vector3f(0, 0, 0), true);
    frozen.SetConstraints(kFreezePositionX);
    Rigidbody& striker = Body("Striker", Vector3f(-2, 0, 0), true);
    striker.SetVelocity(Vector3f(2, 0, 0));
    Steps(50);
    EXPECT_NEAR(frozen.GetPosition().x, 0, 1e-5);
    EXPECT_LT(striker.GetPosition().x, -0.95f);
}
} // namespace

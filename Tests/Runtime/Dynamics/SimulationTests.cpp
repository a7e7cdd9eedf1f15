#include "Common/LogCapture.h"
#include "PhysicsTestSupport.h"

#include "Runtime/Dynamics/NxConversions.h"

#include <cmath>
#include <limits>

namespace
{
void ExpectTransformAtActorPose(Rigidbody& body, const char* what)
{
    const Vector3f actorPosition = ToVector3(body.GetActor()->getGlobalPosition());
    const Vector3f position = body.GetComponentTransform().GetPosition();
    EXPECT_NEAR(position.x, actorPosition.x, 1e-5) << what;
    EXPECT_NEAR(position.y, actorPosition.y, 1e-5) << what;
    EXPECT_NEAR(position.z, actorPosition.z, 1e-5) << what;
}
}

// 50 fixed steps of 0.02 s from rest: g dt^2 n (n + 1) / 2 = 9.81 x 0.0004 x 1275 = 5.0031 m.
TEST_F(PhysicsTest, ADroppedBodyFallsAsTheStepsIntegrateAndItsTransformFollows)
{
    GameObject& box = Make("Box", Vector3f(0, 20, 0));
    Rigidbody& body = Add<Rigidbody>(box);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_TRUE(body.IsInMainScene());
    for (int n = 1; n <= 50; ++n)
    {
        m_Manager->Simulate(0.02f);
        ExpectTransformAtActorPose(body, "after a step");
        ASSERT_NEAR(20 - TransformOf(box).GetPosition().y, 9.81 * 0.0004 * n * (n + 1) / 2, 1e-3) << n;
    }
    EXPECT_NEAR(20 - TransformOf(box).GetPosition().y, 5.003, 1e-3);
}

// Parents are written first: a child body written before its parent would be carried
// along by the parent's move and end up away from its own actor's pose.
TEST_F(PhysicsTest, NestedBodiesAreWrittenBackParentsFirst)
{
    GameObject& parent = Make("Parent", Vector3f(0, 10, 0));
    GameObject& child = Make("Child", Vector3f(1, 0, 0), &TransformOf(parent));
    GameObject& grandchild = Make("Grandchild", Vector3f(0, 0, 1), &TransformOf(child));
    // Made deepest first, so that list order alone would write the children first.
    Rigidbody& grandchildBody = Add<Rigidbody>(grandchild);
    Rigidbody& childBody = Add<Rigidbody>(child);
    Rigidbody& parentBody = Add<Rigidbody>(parent);
    childBody.SetVelocity(Vector3f(3, 0, 0));
    grandchildBody.SetVelocity(Vector3f(0, 0, -2));
    for (int n = 0; n < 10; ++n)
    {
        m_Manager->Simulate(0.02f);
        ExpectTransformAtActorPose(parentBody, "parent");
        ExpectTransformAtActorPose(childBody, "child");
        ExpectTransformAtActorPose(grandchildBody, "grandchild");
    }
    EXPECT_NEAR(TransformOf(child).GetPosition().x, 1 + 3 * 0.2f, 1e-4);
}

TEST_F(PhysicsTest, ABodyRestsOnABoxColliderFloor)
{
    GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
    TransformOf(floor).SetLocalScale(Vector3f(20, 1, 20));
    Add<BoxCollider>(floor);
    GameObject& box = Make("Box", Vector3f(0, 3, 0));
    Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    for (int n = 0; n < 150; ++n)
        m_Manager->Simulate(0.02f);
    EXPECT_NEAR(TransformOf(box).GetPosition().y, 0.5f, 0.02f);
    EXPECT_TRUE(body.IsSleeping());
}

// With t = 0.25 of a step gone since the last one, an interpolated body is a quarter of
// the way from its pose before that step to its pose after it; an extrapolated body at
// (1, 0, 0) per second is shown 0.01 ahead 0.01 s after the step.
TEST_F(PhysicsTest, InterpolationAndExtrapolationPlaceTheBodiesBetweenSteps)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& a = Make("Interpolated");
    Rigidbody& interpolated = Add<Rigidbody>(a);
    interpolated.SetInterpolation(kInterpolate);
    interpolated.SetVelocity(Vector3f(2, 0, 0));
    interpolated.SetAngularDrag(0);
    GameObject& b = Make("Extrapolated", Vector3f(0, 5, 0));
    Rigidbody& extrapolated = Add<Rigidbody>(b);
    extrapolated.SetInterpolation(kExtrapolate);
    extrapolated.SetVelocity(Vector3f(1, 0, 0));

    // A body made this frame is not placed until a step has run.
    m_Manager->Interpolate(0.005f, 0.0f, 0.02f);
    EXPECT_EQ(TransformOf(a).GetPosition(), Vector3f(0, 0, 0));

    m_Manager->Simulate(0.02f);  // x: 0 -> 0.04
    m_Manager->Simulate(0.02f);  // x: 0.04 -> 0.08
    m_Manager->Interpolate(0.045f, 0.04f, 0.02f);
    EXPECT_NEAR(TransformOf(a).GetPosition().x, 0.04f + 0.25f * 0.04f, 1e-5);
    m_Manager->Interpolate(0.05f, 0.04f, 0.02f);
    EXPECT_NEAR(TransformOf(b).GetPosition().x, 0.04f + 0.01f, 1e-5);
    // Past the next step's time the interpolation stops at the physics pose; the
    // extrapolation goes on.
    m_Manager->Interpolate(0.1f, 0.04f, 0.02f);
    EXPECT_NEAR(TransformOf(a).GetPosition().x, 0.08f, 1e-5);
    EXPECT_NEAR(TransformOf(b).GetPosition().x, 0.04f + 0.06f, 1e-5);

    // Before the next frame's first step the physics poses are put back.
    m_Manager->PhysicsBeforeFirstStep();
    EXPECT_NEAR(TransformOf(a).GetPosition().x, 0.08f, 1e-5);
    EXPECT_NEAR(TransformOf(b).GetPosition().x, 0.04f, 1e-5);

    // A teleport skips interpolation until the next step.
    interpolated.SetPosition(Vector3f(7, 0, 0));
    m_Manager->Interpolate(0.045f, 0.04f, 0.02f);
    EXPECT_NEAR(TransformOf(a).GetPosition().x, 0.08f, 1e-5);
}

// An extrapolated body turning at w about Y is shown turned by |w| dt further.
TEST_F(PhysicsTest, ExtrapolationTurnsByTheAngularVelocity)
{
    m_Manager->SetGravity(Vector3f(0, 0, 0));
    GameObject& spinner = Make("Spinner");
    Rigidbody& body = Add<Rigidbody>(spinner);
    body.SetAngularDrag(0);
    body.SetInterpolation(kExtrapolate);
    body.SetAngularVelocity(Vector3f(0, 2, 0));
    m_Manager->Simulate(0.02f);
    const Quaternionf atStep = TransformOf(spinner).GetRotation();
    m_Manager->Interpolate(0.03f, 0.02f, 0.02f);
    const Quaternionf shown = TransformOf(spinner).GetRotation();
    // The turn between them: 2 rad/s x 0.01 s = 0.02 rad, so its w = cos(0.01).
    const Quaternionf turn = shown * Conjugate(atStep);
    EXPECT_NEAR(std::fabs(turn.w), std::cos(0.01f), 1e-5);
    EXPECT_NEAR(std::fabs(turn.y), std::sin(0.01f), 1e-5);
}

TEST_F(PhysicsTest, AZeroTimeScaleFrameMovesNothing)
{
    GameObject& box = Make("Box", Vector3f(0, 1, 0));
    Rigidbody& body = Add<Rigidbody>(box);
    m_Manager->PhysicsTimeFrozen();
    EXPECT_EQ(body.GetPosition(), Vector3f(0, 1, 0));
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
}

// Other modules ask through the manager's virtual hook, by layer mask.
TEST_F(PhysicsTest, TheRaycastHookAnswersByLayerMask)
{
    GameObject& wall = Make("Wall", Vector3f(0, 0, 5));
    Add<BoxCollider>(wall);
    wall.SetLayer(4);
    GameManager& manager = *m_Manager;
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    EXPECT_TRUE(manager.PhysicsRaycast(ray, std::numeric_limits<float>::infinity(), 1 << 4));
    EXPECT_FALSE(manager.PhysicsRaycast(ray, std::numeric_limits<float>::infinity(), ~(1 << 4)));
    EXPECT_FALSE(manager.PhysicsRaycast(ray, 4, 1 << 4));
    EXPECT_TRUE(manager.PhysicsRaycast(ray, 4.6f, 1 << 4));
}
